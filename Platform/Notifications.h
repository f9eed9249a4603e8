#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Morvane/Runtime/Task.h"
#include "Platform/Clock.h"
#include "Platform/LocalDays.h"

namespace talvor {

// The desktop's notification centre, as the shell's features use it: categories of buttons
// registered once, requests delivered at once or held pending until their trigger, the
// responses of the user. Main loop only.
class Notifications {
public:
    enum class Authorization { authorized, denied, notDetermined };

    struct Action {
        std::string identifier, title;
        friend bool operator==(const Action&, const Action&) = default;
    };
    // The buttons a request of this category offers, in order.
    struct Category {
        std::string identifier;
        std::vector<Action> actions;
        friend bool operator==(const Category&, const Category&) = default;
    };

    struct Content {
        std::string title, subtitle, body;
        bool sound = true;     // the desktop's default sound, or none
        std::string category;  // empty: no category, no buttons
        std::map<std::string, std::string> userInfo;
        friend bool operator==(const Content&, const Content&) = default;
    };

    // Delivered at the start of the first local minute (wall clock, in the program's zone, which
    // the features and the centre share) matching these fields, counted from the minute the
    // request was added; not repeating.
    struct CalendarTrigger {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0;
        friend bool operator==(const CalendarTrigger&, const CalendarTrigger&) = default;

        // The minute of `instant` in `zone`, seconds dropped.
        [[nodiscard]] static CalendarTrigger minuteOf(Clock::Instant instant, const icu::TimeZone& zone) {
            const LocalDays::WallTime wall = LocalDays::wallTime(since1970::seconds(instant), zone);
            return {wall.date.year, wall.date.month, wall.date.day, wall.hour, wall.minute};
        }
    };
    // Delivered this many seconds after it was added; not repeating.
    struct IntervalTrigger {
        double seconds = 0;
        friend bool operator==(const IntervalTrigger&, const IntervalTrigger&) = default;
    };
    // monostate: delivered at once.
    using Trigger = std::variant<std::monostate, CalendarTrigger, IntervalTrigger>;

    struct Request {
        std::string identifier;
        Content content;
        Trigger trigger;
        friend bool operator==(const Request&, const Request&) = default;
    };

    // What the user chose on a delivered notification: one of its category's action
    // identifiers, or `kDefaultAction` for a click on the notification itself.
    struct Response {
        std::string action;
        std::string identifier;
        Content content;
    };
    static constexpr std::string_view kDefaultAction = "default";

    using ResponseHandler = std::function<morvane::Task<void>(Response response)>;

    virtual ~Notifications() = default;

    [[nodiscard]] virtual morvane::Task<Authorization> authorization() = 0;
    // Asks the user to allow alerts, sounds and badges; where the desktop does not ask (a
    // notification server shows what it is sent), nothing changes.
    virtual morvane::Task<void> requestAuthorization() = 0;
    // Replaces every category registered before.
    virtual void setCategories(std::vector<Category> categories) = 0;
    // A request with the identifier of a pending one takes its place.
    virtual morvane::Task<void> add(Request request) = 0;
    // The requests whose trigger has not fired yet, in the order they were added.
    [[nodiscard]] virtual morvane::Task<std::vector<Request>> pending() = 0;
    // Identifiers that name no pending request are passed over.
    virtual void removePending(std::vector<std::string> identifiers) = 0;
    // The identifiers of delivered notifications still on show, oldest first.
    [[nodiscard]] virtual std::vector<std::string> delivered() const = 0;
    // Each response is handed to `handler` on the main loop; its task is awaited.
    virtual void setResponseHandler(ResponseHandler handler) = 0;
};

}  // namespace talvor
