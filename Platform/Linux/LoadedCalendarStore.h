#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glib.h>

#include <unicode/timezone.h>

#include "Platform/CalendarStore.h"
#include "Platform/Linux/GSourceHandle.h"

namespace talvor {

// What the calendar module gives: a new evolution-data-server store in the zone, the caller's.
extern "C" {
using CalendarStoreFactory = CalendarStore* (*)(const std::shared_ptr<const icu::TimeZone>* zone);
}
inline constexpr const char* kCalendarStoreFactory = "talvor_calendar_store_new";

// The desktop's calendars and task lists through the calendar module, which holds
// evolution-data-server's store and its client libraries (a dozen, with NSS, that would
// otherwise all be loaded before the program's `main`). The module is loaded, and its store
// made, at the first call that needs the store, or `kLoadSeconds` after this is made when
// `preload` then says a mirror is on, so that the module is in by the mirror's first pass. The
// store starts the source registry only when asked for something the registry answers. A
// module that cannot be loaded leaves `HeadlessCalendarStore`'s answers (access refused, reads
// that are errors), and the reason in the log.
// Main loop only.
class LoadedCalendarStore final : public CalendarStore {
public:
    static constexpr guint kLoadSeconds = 2;

    LoadedCalendarStore(std::filesystem::path module, std::shared_ptr<const icu::TimeZone> zone,
                        std::function<void(const std::string&)> log, std::function<bool()> preload = nullptr);
    ~LoadedCalendarStore() override;
    LoadedCalendarStore(const LoadedCalendarStore&) = delete;
    LoadedCalendarStore& operator=(const LoadedCalendarStore&) = delete;

    // The module's folder beside the program's bin folder, in the build tree as once installed.
    [[nodiscard]] static std::filesystem::path moduleOf(const std::filesystem::path& executable);

    morvane::Task<void> prepare() override { return store().prepare(); }
    morvane::Task<AccessAnswer> requestFullAccess(Entity entity) override { return store().requestFullAccess(entity); }
    [[nodiscard]] bool hasFullAccess(Entity entity) const override { return store().hasFullAccess(entity); }
    [[nodiscard]] std::vector<Calendar> calendars(Entity entity) const override { return store().calendars(entity); }
    morvane::Task<Found<Event>> event(std::string id) override { return store().event(std::move(id)); }
    morvane::Task<Found<Reminder>> reminder(std::string id) override { return store().reminder(std::move(id)); }
    morvane::Task<Saved> saveEvent(Event event) override { return store().saveEvent(std::move(event)); }
    morvane::Task<bool> removeEvent(std::string id) override { return store().removeEvent(std::move(id)); }
    morvane::Task<Saved> saveReminder(Reminder reminder) override { return store().saveReminder(std::move(reminder)); }
    morvane::Task<bool> removeReminder(std::string id) override { return store().removeReminder(std::move(id)); }
    // Nothing written is nothing to commit: the module stays out.
    bool commit() override { return store_ ? store_->commit() : true; }
    void setChangeHandler(std::function<void()> handler) override;
    morvane::Task<std::vector<Found<Event>>> events(std::vector<std::string> ids) override {
        return store().events(std::move(ids));
    }
    morvane::Task<std::vector<Found<Reminder>>> reminders(std::vector<std::string> ids) override {
        return store().reminders(std::move(ids));
    }
    morvane::Task<std::vector<Saved>> saveEvents(std::vector<Event> items) override {
        return store().saveEvents(std::move(items));
    }
    morvane::Task<std::vector<bool>> removeEvents(std::vector<std::string> ids) override {
        return store().removeEvents(std::move(ids));
    }
    morvane::Task<std::vector<Saved>> saveReminders(std::vector<Reminder> items) override {
        return store().saveReminders(std::move(items));
    }
    morvane::Task<std::vector<bool>> removeReminders(std::vector<std::string> ids) override {
        return store().removeReminders(std::move(ids));
    }
    [[nodiscard]] std::optional<std::uint64_t> revision() const override {
        return store_ ? store_->revision() : std::nullopt;
    }

    // Whether the module's store is in use, once loaded.
    [[nodiscard]] bool loaded() const { return store_ != nullptr && !unreachable_; }

private:
    CalendarStore& store() const;

    std::filesystem::path module_;
    std::shared_ptr<const icu::TimeZone> zone_;
    std::function<void(const std::string&)> log_;
    std::function<bool()> preload_;
    std::function<void()> changed_;
    mutable std::unique_ptr<CalendarStore> store_;
    mutable bool unreachable_ = false;
    mutable GSourceHandle timer_;
};

}  // namespace talvor
