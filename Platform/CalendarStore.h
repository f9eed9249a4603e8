#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Morvane/Runtime/Task.h"

namespace talvor {

// The desktop's store of calendars and reminder lists, as the planner's mirror uses it. Items
// are read, saved and removed one at a time or many in one call (the answers in the order
// asked, each item's its own), each call of which may wait on the store without holding the
// loop; a store whose writes wait for one commit makes them there. Main loop only.
class CalendarStore {
public:
    enum class Entity { events, reminders };
    struct Calendar {
        std::string id, title;
        bool allowsContentModifications = true;
    };
    struct Event {
        std::string id;  // empty for a new event
        std::optional<std::string> calendarId, title, notes;
        bool allDay = false;
        std::optional<double> start, end;  // seconds since 1970
        friend bool operator==(const Event&, const Event&) = default;
    };
    // A reminder's due date as calendar fields; the hour and minute only for a due time.
    struct DueComponents {
        int year = 0, month = 0, day = 0;
        std::optional<int> hour, minute;
        friend bool operator==(const DueComponents&, const DueComponents&) = default;
    };
    struct Reminder {
        std::string id;  // empty for a new reminder
        std::optional<std::string> calendarId, title, notes;
        std::optional<DueComponents> due;
        bool completed = false;
        friend bool operator==(const Reminder&, const Reminder&) = default;
    };
    struct AccessAnswer {
        bool granted = false;
        std::optional<std::string> error;  // the store's description of why it could not ask
    };
    // An item looked up: none when the store holds no such item; the store's description of
    // the failure when it could not be asked, which never means the item is gone.
    template <class Item>
    struct Found {
        std::optional<Item> item;
        std::optional<std::string> error;
    };
    // The saved item's identifier, or the store's description of the failure.
    struct Saved {
        std::optional<std::string> id;
        std::optional<std::string> error;
    };

    virtual ~CalendarStore() = default;
    // Starts what the store needs and waits until it can answer; reads and writes wait for it
    // themselves. A store that needs nothing started answers at once.
    virtual morvane::Task<void> prepare() { co_return; }
    virtual morvane::Task<AccessAnswer> requestFullAccess(Entity entity) = 0;
    [[nodiscard]] virtual bool hasFullAccess(Entity entity) const = 0;
    [[nodiscard]] virtual std::vector<Calendar> calendars(Entity entity) const = 0;
    virtual morvane::Task<Found<Event>> event(std::string id) = 0;
    // None also for a calendar item that is no reminder.
    virtual morvane::Task<Found<Reminder>> reminder(std::string id) = 0;
    virtual morvane::Task<Saved> saveEvent(Event event) = 0;
    virtual morvane::Task<bool> removeEvent(std::string id) = 0;
    virtual morvane::Task<Saved> saveReminder(Reminder reminder) = 0;
    virtual morvane::Task<bool> removeReminder(std::string id) = 0;
    virtual bool commit() = 0;
    // Called on the main loop whenever the store changed.
    virtual void setChangeHandler(std::function<void()> handler) = 0;

    // Many at once; these ask one at a time unless the store does better.
    virtual morvane::Task<std::vector<Found<Event>>> events(std::vector<std::string> ids) {
        return oneAtATime<Found<Event>>(std::move(ids), [this](std::string id) { return event(std::move(id)); });
    }
    virtual morvane::Task<std::vector<Found<Reminder>>> reminders(std::vector<std::string> ids) {
        return oneAtATime<Found<Reminder>>(std::move(ids), [this](std::string id) { return reminder(std::move(id)); });
    }
    virtual morvane::Task<std::vector<Saved>> saveEvents(std::vector<Event> items) {
        return oneAtATime<Saved>(std::move(items), [this](Event item) { return saveEvent(std::move(item)); });
    }
    virtual morvane::Task<std::vector<bool>> removeEvents(std::vector<std::string> ids) {
        return oneAtATime<bool>(std::move(ids), [this](std::string id) { return removeEvent(std::move(id)); });
    }
    virtual morvane::Task<std::vector<Saved>> saveReminders(std::vector<Reminder> items) {
        return oneAtATime<Saved>(std::move(items), [this](Reminder item) { return saveReminder(std::move(item)); });
    }
    virtual morvane::Task<std::vector<bool>> removeReminders(std::vector<std::string> ids) {
        return oneAtATime<bool>(std::move(ids), [this](std::string id) { return removeReminder(std::move(id)); });
    }
    // A number that stays the same while nothing but this store's own writes changed what it
    // holds, so that what was compared before need not be read again; none when the store
    // cannot tell.
    [[nodiscard]] virtual std::optional<std::uint64_t> revision() const { return std::nullopt; }

private:
    // Each of `items` through `one`, in order, its answers in that order.
    template <class Out, class In, class One>
    static morvane::Task<std::vector<Out>> oneAtATime(std::vector<In> items, One one) {
        std::vector<Out> out;
        out.reserve(items.size());
        for (auto& item : items) {
            auto answer = co_await one(std::move(item));
            out.push_back(std::move(answer));
        }
        co_return out;
    }
};

// Where the desktop runs no store of calendars and reminders, or the calendar module is not
// reached: none to show, and every request for access, read and save ends with an error that
// says so. A read is an error, never "no such item", which would have the mirror forget its
// links and make every item again once a store is back.
class HeadlessCalendarStore final : public CalendarStore {
public:
    static constexpr const char* kUnavailable = "Calendars and reminders aren't available on this system.";

    morvane::Task<AccessAnswer> requestFullAccess(Entity) override { co_return AccessAnswer{false, kUnavailable}; }
    [[nodiscard]] bool hasFullAccess(Entity) const override { return false; }
    [[nodiscard]] std::vector<Calendar> calendars(Entity) const override { return {}; }
    morvane::Task<Found<Event>> event(std::string) override { co_return Found<Event>{std::nullopt, kUnavailable}; }
    morvane::Task<Found<Reminder>> reminder(std::string) override {
        co_return Found<Reminder>{std::nullopt, kUnavailable};
    }
    morvane::Task<Saved> saveEvent(Event) override { co_return Saved{std::nullopt, kUnavailable}; }
    morvane::Task<bool> removeEvent(std::string) override { co_return false; }
    morvane::Task<Saved> saveReminder(Reminder) override { co_return Saved{std::nullopt, kUnavailable}; }
    morvane::Task<bool> removeReminder(std::string) override { co_return false; }
    bool commit() override { return true; }
    void setChangeHandler(std::function<void()>) override {}
};

}  // namespace talvor
