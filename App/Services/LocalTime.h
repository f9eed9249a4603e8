#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Notifications.h"

namespace talvor {

// Wall-clock arithmetic in the process's current zone and calendar, as the notification
// planners and the dock's menu use it. A time a clock change skips gives the first valid time
// after the gap; one that occurs twice gives its first occurrence.
namespace LocalTime {

using Instant = std::chrono::system_clock::time_point;

// The day of `day` moved by `dayShift` calendar days, at `hour`:`minute`:00; none when the
// calendar cannot form it (fields far outside their range).
[[nodiscard]] std::optional<Instant> dayAt(Instant day, std::int64_t dayShift, std::int64_t hour, std::int64_t minute);
[[nodiscard]] bool sameDay(Instant a, Instant b);
[[nodiscard]] Instant addDays(Instant instant, int days);
// `instant` moved by `minutes`; none when the sum leaves the calendar's range.
[[nodiscard]] std::optional<Instant> addMinutes(Instant instant, std::int64_t minutes);
// The local minute of `instant`, seconds dropped.
[[nodiscard]] Notifications::CalendarTrigger minuteOf(Instant instant);
// The current locale's short time: "9:00 AM", "09:00".
[[nodiscard]] std::string shortTime(Instant instant);
// The full weekday, abbreviated month and day, in the current locale's order: "Thursday, Mar 13".
[[nodiscard]] std::string weekdayMonthDay(Instant instant);
// Milliseconds since 1970 as an instant; none beyond the range an instant holds.
[[nodiscard]] std::optional<Instant> fromMilliseconds(double milliseconds);

}  // namespace LocalTime

}  // namespace talvor
