#pragma once

#include "Morvane/Logic/Dates/ICUTimeZone.h"

// Local calendar days of the Gregorian calendar in a given zone, for instants in seconds since
// 1970. A day lasts 23 or 25 hours across a daylight-saving change; a wall time that a change
// skips moves to the first valid moment after it, and one that occurs twice is its first.
namespace talvor::LocalDays {

struct Date {
    int year = 0, month = 0, day = 0;  // month 1...12
};

// The first moment of the local day of `seconds` (01:00 where midnight is skipped).
[[nodiscard]] double startOfDay(double seconds, const icu::TimeZone& zone);
// The calendar's addition of whole days: the same wall time `days` days later.
[[nodiscard]] double addingDays(double seconds, int days, const icu::TimeZone& zone);
// The start of the local day `days` days after the day of `seconds`. Unlike adding days to a
// day's start, it stays a day's start when one of the days begins after a skipped midnight.
[[nodiscard]] double startOfDayAfter(double seconds, int days, const icu::TimeZone& zone);
// The wall time hour:minute on the local day of `seconds`.
[[nodiscard]] double atWallTime(double seconds, int hour, int minute, const icu::TimeZone& zone);
[[nodiscard]] Date date(double seconds, const icu::TimeZone& zone);

}  // namespace talvor::LocalDays
