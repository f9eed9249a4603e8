#pragma once

#include <unicode/timezone.h>

namespace morvane {

class JSDate;
class ZoneOffsets;

// ECMAScript's abstract date operations on time values (milliseconds since 1970 UTC, NaN for
// the invalid time), with their own day arithmetic and local-to-UTC rule rather than the
// calendar composition of JSDate. Every result is a whole number of milliseconds or NaN.
namespace JSTime {

// MakeDay: days since 1970-01-01 of the date-th day of the month (0-based, carried into the
// year); NaN when an argument is not finite or the carried year reaches ±400000.
//   makeDay(2026, 0, 1) == 20454, makeDay(2026, 0, 0) is 31 December 2025
[[nodiscard]] double makeDay(double year, double month, double date);

// Date.UTC with all seven arguments: years 0 to 99 mean 1900 to 1999; clipped.
[[nodiscard]] double makeUTC(double year, double month, double date, double hours, double minutes, double seconds,
                             double ms);

// new Date(year, month, date, hours, minutes, seconds, ms).getTime() in the zone of `dates`.
[[nodiscard]] double makeLocal(const JSDate& dates, double year, double month, double date, double hours,
                               double minutes, double seconds, double ms);

// ECMAScript UTC(t): the instant of the local wall time t in the zone. Inside a gap the offset
// before the transition applies (the time moves forward); inside an overlap the earlier instant wins.
[[nodiscard]] double utcFromLocal(double t, const icu::TimeZone& zone);
[[nodiscard]] double utcFromLocal(double t, const ZoneOffsets& zone);

// d.setDate(day) on a date d holding t: the wall-clock time stays, the day carries.
[[nodiscard]] double setDate(const JSDate& dates, double t, double day);

// TimeClip: NaN beyond ±8.64e15, else truncated toward zero, never -0.
[[nodiscard]] double clip(double t);

// Local midnight of the first day of the week holding t, weeks starting on `weekStart`
// (0 Sunday to 6 Saturday).
[[nodiscard]] double startOfWeek(double t, double weekStart, const JSDate& dates);

}  // namespace JSTime
}  // namespace morvane
