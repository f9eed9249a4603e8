#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unicode/timezone.h>

#include "Platform/CalendarStore.h"
#include "Platform/Linux/SignalConnection.h"

typedef struct _GCancellable GCancellable;
typedef struct _ESourceRegistry ESourceRegistry;
typedef struct _ICalComponent ICalComponent;

namespace talvor {

// The desktop's calendars and task lists in evolution-data-server, which GNOME Calendar, the
// clock's menu, Evolution and GNOME's task apps read. Access is the source registry opening;
// where none runs, access is refused with the headless store's text. A source that cannot be
// opened makes its reads errors; only one the registry no longer holds has lost its items.
// Item identifiers are the source's UID, "/", then the component's UID. Each source in use is
// opened once, with a view that keeps its components in memory: reads wait only for that, and
// every save or removal is one call to the calendar factory, so nothing is left for the
// commit. A change to a task list that this store did not write calls the change handler.
// Main loop only.
class EdsCalendarStore final : public CalendarStore {
public:
    explicit EdsCalendarStore(std::shared_ptr<const icu::TimeZone> zone);
    ~EdsCalendarStore() override;
    EdsCalendarStore(const EdsCalendarStore&) = delete;
    EdsCalendarStore& operator=(const EdsCalendarStore&) = delete;

    morvane::Task<AccessAnswer> requestFullAccess(Entity entity) override;
    [[nodiscard]] bool hasFullAccess(Entity entity) const override;
    [[nodiscard]] std::vector<Calendar> calendars(Entity entity) const override;
    morvane::Task<Found<Event>> event(std::string id) override;
    morvane::Task<Found<Reminder>> reminder(std::string id) override;
    morvane::Task<Saved> saveEvent(Event event) override;
    morvane::Task<bool> removeEvent(std::string id) override;
    morvane::Task<Saved> saveReminder(Reminder reminder) override;
    morvane::Task<bool> removeReminder(std::string id) override;
    bool commit() override { return true; }
    void setChangeHandler(std::function<void()> handler) override { changed_ = std::move(handler); }

    struct Source;

private:
    using Key = std::pair<Entity, std::string>;
    // The source, opened and filled; none when the registry holds no such source (what it
    // held is gone); else why it could not be opened.
    struct Opened {
        std::shared_ptr<Source> source;
        std::string error;
        bool gone = false;
    };
    morvane::Task<void> openRegistry();
    morvane::Task<Opened> open(Entity entity, std::string uid);
    // Writes the component (new, or replacing the one of that UID) into the source.
    morvane::Task<Saved> write(Entity entity, std::string sourceUid, std::string oldId, ICalComponent* component);
    morvane::Task<bool> remove(Entity entity, std::string id);
    void forget(const Key& key);
    void noteChange();

    std::shared_ptr<const icu::TimeZone> zone_;
    GCancellable* cancellable_;
    ESourceRegistry* registry_ = nullptr;
    std::optional<morvane::TaskHandle<void>> opening_;
    std::map<Key, std::shared_ptr<Source>> sources_;
    std::function<void()> changed_;
    unsigned idle_ = 0;
    SignalConnection removed_;
};

}  // namespace talvor
