/*
 * Composes time values from calendar fields and converts local wall time to UTC, with NaN passing
 * through every step as the failure result. Fields become a day number and a time within the day,
 * which are joined into one millisecond count. The UTC path clips that count directly, while the
 * local path first shifts it by the zone's offset. Moving a date or finding a week's start reads
 * local fields from JSDate and composes them again, so the offset is worked out afresh for the new
 * day.
 */
#include "Morvane/Logic/Dates/JSTime.h"

#include <cmath>

#include <unicode/timezone.h>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/Logic/Dates/GregorianDays.h"
#include "Morvane/Logic/Dates/JSDate.h"
#include "Morvane/Logic/Dates/ZoneOffsets.h"

namespace morvane::JSTime {
namespace {

constexpr double kMaxTime = 8.64e15;
// A local time may lie up to a day beyond the range of time values before its zone brings it back.
constexpr double kMaxLocalTime = kMaxTime + gregorian::kMsPerDayDouble;
// Years and months beyond this are not whole numbers a double can carry exactly; NaN is the answer.
constexpr double kMaxExact = 9007199254740992.0;  // 2^53

bool allFinite(std::initializer_list<double> values) {
    for (const double v : values) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

// ECMAScript MakeTime with the two-digit year rule of Date.UTC and the Date constructor applied
// first; shared by makeUTC and makeLocal. Returns (day, time), either possibly NaN.
std::pair<double, double> dayAndTime(double year, double month, double date, double hours, double minutes,
                                     double seconds, double ms) {
    if (!std::isfinite(year)) return {kNaN, kNaN};
    double y = std::trunc(year);
    if (y >= 0 && y <= 99) y += 1900;
    const double day = makeDay(y, month, date);
    const double time =
        allFinite({hours, minutes, seconds, ms})
            ? ((std::trunc(hours) * 3600000 + std::trunc(minutes) * 60000) + std::trunc(seconds) * 1000) +
                  std::trunc(ms)
            : kNaN;
    return {day, time};
}

}  // namespace

// The month is folded into 0 to 11 and its excess moved into the year: month -1 of 2026 gives year
// 2025, month 11. The magnitude check must precede the integer casts, which are undefined for
// doubles out of range. The date is added as a double, so a huge one cannot overflow an integer.
double makeDay(double year, double month, double date) {
    if (!allFinite({year, month, date})) return kNaN;
    const double y = std::trunc(year), m = std::trunc(month);
    if (std::fabs(y) >= kMaxExact || std::fabs(m) >= kMaxExact) return kNaN;
    const std::int64_t ym = static_cast<std::int64_t>(y) + gregorian::floorDiv(static_cast<std::int64_t>(m), 12);
    const std::int64_t mn = gregorian::floorMod(static_cast<std::int64_t>(m), 12);
    if (ym >= 400000 || ym <= -400000) return kNaN;
    const std::int64_t days = gregorian::daysFromCivil(ym, mn + 1, 1);
    return static_cast<double>(days) + std::trunc(date) - 1;
}

double makeUTC(double year, double month, double date, double hours, double minutes, double seconds, double ms) {
    const auto [day, time] = dayAndTime(year, month, date, hours, minutes, seconds, ms);
    return clip(day * gregorian::kMsPerDayDouble + time);
}

double makeLocal(const JSDate& dates, double year, double month, double date, double hours, double minutes,
                 double seconds, double ms) {
    const auto [day, time] = dayAndTime(year, month, date, hours, minutes, seconds, ms);
    const double local = day * gregorian::kMsPerDayDouble + time;
    if (!std::isfinite(local) || std::fabs(local) > kMaxLocalTime) return kNaN;
    return clip(utcFromLocal(local, dates.offsets()));
}

double utcFromLocal(double t, const icu::TimeZone& zone) {
    return utcFromLocal(t, *ZoneOffsets::of(zone));
}

// Offsets are probed a day either side of t, and a candidate holds if the zone has its offset at
// that instant. With offsets -5 h then -4 h, 02:30 in the gap yields 07:30 and 06:30 UTC; neither
// holds, so 07:30 is returned, which reads 03:30 locally.
double utcFromLocal(double t, const ZoneOffsets& zone) {
    if (!std::isfinite(t)) return kNaN;
    const double before = zone.atInstant(t - gregorian::kMsPerDayDouble);
    const double after = zone.atInstant(t + gregorian::kMsPerDayDouble);
    const double u1 = t - before;
    if (before == after) return u1;
    const double u2 = t - after;
    if (zone.atInstant(u1) == before) return u1;
    if (zone.atInstant(u2) == after) return u2;
    return u1;
}

double setDate(const JSDate& dates, double t, double day) {
    const auto f = dates.fields(t);
    if (!f) return kNaN;
    // Fields count months from 1, makeLocal from 0.
    return makeLocal(dates, double(f->year), double(f->month - 1), day, double(f->hour), double(f->minute),
                     double(f->second), double(f->millisecond));
}

double clip(double t) {
    if (!std::isfinite(t) || std::fabs(t) > kMaxTime) return kNaN;
    // Adding 0.0 turns the -0 that truncating -0.5 gives into +0.
    return std::trunc(t) + 0.0;
}

double startOfWeek(double t, double weekStart, const JSDate& dates) {
    const double start = dates.startOfDay(t);
    const auto f = dates.fields(start);
    if (!f) return kNaN;
    // Adding 7 keeps the dividend from going negative, as fmod keeps its sign: Sunday (0) with
    // weeks starting Monday (1) goes back 6 days.
    const double back = std::fmod((double(f->weekday) - weekStart) + 7, 7);
    return setDate(dates, start, double(f->day) - back);
}

}  // namespace morvane::JSTime
