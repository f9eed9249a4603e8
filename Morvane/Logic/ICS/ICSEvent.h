#pragma once

#include <optional>
#include <string>
#include <vector>

namespace morvane::ICS {

// One event of a calendar feed, as the planner reads it. Times are milliseconds since 1970; two
// events are equal when every field is (a NaN time equals nothing).
struct Event {
    std::optional<double> start;
    std::optional<double> end;
    std::optional<bool> allDay;
    std::optional<std::string> title;
    std::optional<std::string> rrule;  // as the feed gives it
    std::vector<double> exdates;
    bool cancelled = false;
    std::optional<std::string> uid;
    std::optional<double> recurrenceId;

    friend bool operator==(const Event&, const Event&) = default;
};

}  // namespace morvane::ICS
