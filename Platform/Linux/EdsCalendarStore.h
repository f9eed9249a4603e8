#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unicode/timezone.h>

#include "Platform/CalendarStore.h"
#include "Platform/Linux/GObjectHandle.h"
#include "Platform/Linux/GSourceHandle.h"
#include "Platform/Linux/SignalConnection.h"

typedef struct _ECalClient ECalClient;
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
// saves and removals are calls to the calendar factory of many items each (the local backend
// writes its whole file once a call), so nothing is left for the commit. A call that fails (an
// item another client removed meanwhile) is sorted by one read of which of its items the source
// holds: saves go again as one call of replacements and one of new items, removals as one call
// of those still there (BatchHalves.h). A change to a task
// list that this store did not write calls the change handler; any change it did not write
// moves the revision on. The source registry is started at the first call that needs it.
// Main loop only.
class EdsCalendarStore final : public CalendarStore {
public:
    // The local backend writes its whole file once a call, so a calendar of n items written k at
    // a time costs n^2/k: as many a call as the bus carries well (10,000 items of the mirror, at
    // 5,000 a call, took half the factory's time of 500 a call).
    static constexpr std::size_t kChunkItems = 5000;
    // A bound on the text one call carries over the bus, well below the bus's limit of a message.
    static constexpr std::size_t kChunkBytes = 8 * 1024 * 1024;

    explicit EdsCalendarStore(std::shared_ptr<const icu::TimeZone> zone, std::size_t chunkItems = kChunkItems);
    ~EdsCalendarStore() override;
    EdsCalendarStore(const EdsCalendarStore&) = delete;
    EdsCalendarStore& operator=(const EdsCalendarStore&) = delete;

    morvane::Task<void> prepare() override;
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
    morvane::Task<std::vector<Found<Event>>> events(std::vector<std::string> ids) override;
    morvane::Task<std::vector<Found<Reminder>>> reminders(std::vector<std::string> ids) override;
    morvane::Task<std::vector<Saved>> saveEvents(std::vector<Event> items) override;
    morvane::Task<std::vector<bool>> removeEvents(std::vector<std::string> ids) override;
    morvane::Task<std::vector<Saved>> saveReminders(std::vector<Reminder> items) override;
    morvane::Task<std::vector<bool>> removeReminders(std::vector<std::string> ids) override;
    [[nodiscard]] std::optional<std::uint64_t> revision() const override { return revision_; }
    // The calls made to the calendar factory so far, what a pass costs.
    [[nodiscard]] std::uint64_t calls() const { return calls_; }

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
    // An item looked up: its component, none when gone, or why its source could not be opened.
    struct Lookup {
        GObjectHandle<ICalComponent> component;
        std::string sourceUid;
        std::optional<std::string> error;
    };
    // A component to write into a source, new or replacing the one of its UID there; `oldId`
    // the item it was, which goes once the component is written into another source.
    struct Draft {
        std::string sourceUid, uid, oldId;
        GObjectHandle<ICalComponent> component;
        std::optional<std::string> error;
    };
    enum class Call { create, modify, remove, fetch };

    morvane::Task<void> openRegistry();
    morvane::Task<Opened> open(Entity entity, std::string uid);
    // Its parts: the source forgotten when its factory dies, and kept in step with its view.
    void watchBackend(const Key& key, const std::shared_ptr<Source>& source);
    void watchView(Source& source);
    morvane::Task<std::vector<Lookup>> lookUp(Entity entity, std::vector<std::string> ids);
    template <class Item, class Apply>
    morvane::Task<std::vector<Draft>> drafts(Entity entity, std::vector<Item> items, Apply apply);
    morvane::Task<std::vector<Saved>> writeAll(Entity entity, std::vector<Draft> drafts);
    // The drafts of `chunk`, all new or all replacing, into the source: in one call, sorted by
    // what the source holds where it fails (BatchHalves.h); their answers into `out`.
    morvane::Task<void> writeChunk(std::shared_ptr<Source> source, Call kind, const std::vector<Draft>& drafts,
                                   std::vector<std::size_t> chunk, std::vector<Saved>& out);
    // Which of the components of `uids` the source holds, in one read; none when it cannot say.
    morvane::Task<std::optional<std::vector<bool>>> holds(ECalClient* client, std::vector<std::string> uids);
    // One component on its own after a call of it failed; its failure text, none when written.
    morvane::Task<std::optional<std::string>> writeAgain(ECalClient* client, Call kind, ICalComponent* component,
                                                         std::string uid);
    morvane::Task<std::vector<bool>> removeAll(Entity entity, std::vector<std::string> ids);
    // One call to the factory: the components to create or modify, or the UIDs to remove or
    // fetch (one); its failure text, none when it succeeded.
    morvane::Task<std::optional<std::string>> call(ECalClient* client, Call kind,
                                                   std::vector<ICalComponent*> components,
                                                   std::vector<std::string> uids);
    void forget(const Key& key);
    void noteChange();

    std::shared_ptr<const icu::TimeZone> zone_;
    std::size_t chunkItems_;
    GCancellable* cancellable_;
    ESourceRegistry* registry_ = nullptr;
    std::optional<morvane::TaskHandle<void>> opening_;
    std::map<Key, std::shared_ptr<Source>> sources_;
    std::function<void()> changed_;
    GSourceHandle idle_;
    std::uint64_t revision_ = 0;
    std::uint64_t calls_ = 0;
    SignalConnection removed_;
};

}  // namespace talvor
