#pragma once

#include <cstdint>

#include "Morvane/Logic/Dates/ICUTimeZone.h"

// Local calendar days of the Gregorian calendar in a zone the caller hands in (never the
// process's zone of the moment), for instants in seconds since 1970: every part of the shell
// that asks which day, hour or minute an instant falls on, or when a day starts, asks here. A day
// lasts 23 or 25 hours across a daylight-saving change; a wall time that a change skips moves to
// the first valid moment after it, and one that occurs twice is its first occurrence. NaN in
// gives NaN out, as does a count or a field beyond 32 bits.
namespace talvor::LocalDays {

struct Date {
    int year = 0, month = 0, day = 0;  // month 1...12
    friend bool operator==(const Date&, const Date&) = default;
};

// The local wall-clock fields of an instant, seconds left out.
struct WallTime {
    Date date;
    int hour = 0, minute = 0;
    int weekday = 0;  // 0 Sunday ... 6 Saturday
};

// The first moment of the local day of `seconds` (01:00 where midnight is skipped).
[[nodiscard]] double startOfDay(double seconds, const icu::TimeZone& zone);
// The calendar's addition of whole days: the same wall time `days` days later.
[[nodiscard]] double addingDays(double seconds, std::int64_t days, const icu::TimeZone& zone);
// The start of the local day `days` days after the day of `seconds`. Unlike adding days to a
// day's start, it stays a day's start when one of the days begins after a skipped midnight.
[[nodiscard]] double startOfDayAfter(double seconds, std::int64_t days, const icu::TimeZone& zone);
// The wall time hour:minute:00 on the local day of `seconds`; an hour or minute beyond the day
// carries into the next (hour 25 is 01:00 the day after).
[[nodiscard]] double atWallTime(double seconds, std::int64_t hour, std::int64_t minute, const icu::TimeZone& zone);
// The instant of hour:minute:00 on `date`, whose fields carry as above. `later` takes the second
// occurrence of a time that occurs twice.
[[nodiscard]] double onDate(Date date, int hour, int minute, const icu::TimeZone& zone, bool later = false);
// All zero for NaN.
[[nodiscard]] Date date(double seconds, const icu::TimeZone& zone);
[[nodiscard]] WallTime wallTime(double seconds, const icu::TimeZone& zone);
// False when either is NaN.
[[nodiscard]] bool sameDay(double a, double b, const icu::TimeZone& zone);

}  // namespace talvor::LocalDays
