/*
 * Does JavaScript Date arithmetic on local day numbers and UTC instants, both held as doubles.
 * Setting hours and printing a stamp turn a wall time into an instant and split it again after
 * adding the zone's offset, so a time the zone skips comes out shifted. The setters for date,
 * month and year break a day into its civil parts, replace one and rebuild the day through makeDay
 * without consulting the zone. Invalid input travels on as NaN.
 */
#include "Morvane/Logic/QuickAdd/JSClock.h"

#include <cmath>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/Logic/Dates/GregorianDays.h"
#include "Morvane/Logic/Dates/JSTime.h"
#include "Morvane/Logic/Dates/ZoneOffsets.h"

namespace morvane {
namespace {

constexpr double kGetterRange = 1e9;

// Pads 0 to 9 with a zero; negative numbers and longer ones are printed as they are.
std::string twoDigits(double n) {
    const auto v = std::int64_t(n);
    return (v >= 0 && v <= 9 ? "0" : "") + std::to_string(v);
}

}  // namespace

JSClock::JSClock(const icu::TimeZone& tz) : tz_(ZoneOffsets::of(tz)) {}

double JSClock::offset(double t) const {
    return double(tz_->atInstant(t));
}

JSClock::LocalTime JSClock::localTime(double t) const {
    const double local = t + offset(t);
    // Flooring keeps the remainder non-negative before 1970: -1 ms gives day -1 and 86399999 ms,
    // which is 23:59.
    const double day = std::floor(local / gregorian::kMsPerDayDouble);
    const double rem = local - day * gregorian::kMsPerDayDouble;
    return {day, std::trunc(rem / 3600000), std::trunc(std::fmod(rem, 3600000) / 60000), local};
}

double JSClock::utcFromLocal(double local) const {
    return JSTime::utcFromLocal(local, *tz_);
}

JSClock::Wall JSClock::setHours(const Wall& w, double h, double m) const {
    const Wall invalid{kNaN, kNaN, kNaN};
    if (!std::isfinite(w.day) || !std::isfinite(h) || !std::isfinite(m)) return invalid;
    // Hours and minutes need no range check, because they are only added up: 25:00 becomes 01:00
    // of the next day once localTime splits the instant.
    const double t = utcFromLocal(w.day * gregorian::kMsPerDayDouble + std::trunc(h) * 3600000 + std::trunc(m) * 60000);
    if (!std::isfinite(t)) return invalid;
    const LocalTime lt = localTime(t);
    return {lt.day, lt.h, lt.min};
}

std::string JSClock::localStamp(const Wall& w) const {
    const double t =
        std::isfinite(w.day) && std::isfinite(w.h) && std::isfinite(w.min)
            ? utcFromLocal(w.day * gregorian::kMsPerDayDouble + std::trunc(w.h) * 3600000 + std::trunc(w.min) * 60000)
            : kNaN;
    // The offset is looked up only for a finite instant; a NaN runs through to day and is caught
    // by the check below.
    const double local = t + (std::isfinite(t) ? offset(t) : 0);
    const double day = std::floor(local / gregorian::kMsPerDayDouble);
    // Days far beyond any date JavaScript can hold would overflow the calendar arithmetic.
    if (!std::isfinite(day) || std::fabs(day) >= 1e15) return "NaN-NaN-NaNTNaN:NaN:NaN";
    const Civil c = civilFromDays(std::int64_t(day));
    const double rem = local - day * gregorian::kMsPerDayDouble;
    return std::to_string(c.year) + "-" + twoDigits(double(c.month)) + "-" + twoDigits(double(c.date)) + "T" +
           twoDigits(std::trunc(rem / 3600000)) + ":" + twoDigits(std::trunc(std::fmod(rem, 3600000) / 60000)) + ":" +
           twoDigits(std::trunc(std::fmod(rem, 60000) / 1000));
}

double JSClock::weekday(double day) const {
    if (!std::isfinite(day)) return kNaN;
    // Day 0 was a Thursday, hence the 4. fmod keeps the sign, so day -5 gives -1 and then 6, a
    // Saturday; adding 0.0 turns a negative zero into plain 0.
    const double w = std::fmod(std::trunc(day) + 4, 7);
    return w < 0 ? w + 7 : w + 0.0;
}

JSClock::Civil JSClock::civil(double day) const {
    if (!std::isfinite(day) || std::fabs(day) >= kGetterRange) return {0, 1, 1};
    return civilFromDays(std::int64_t(std::trunc(day)));
}

double JSClock::dateOfMonth(double day) const {
    if (!std::isfinite(day)) return kNaN;
    return double(civil(day).date);
}

double JSClock::setDate(double day, double date) const {
    if (!std::isfinite(day)) return kNaN;
    const Civil c = civil(day);
    // Civil months start at 1 and makeDay's at 0. A date outside the month rolls over: day 59 is 1
    // March 1970, and date 0 there gives 28 February.
    return makeDay(double(c.year), double(c.month - 1), date);
}

double JSClock::setMonth(double day, double month) const {
    if (!std::isfinite(day)) return kNaN;
    const Civil c = civil(day);
    // The date is kept, so 31 January moved to month 1 of a common year rolls over to 3 March.
    return makeDay(double(c.year), month, double(c.date));
}

double JSClock::setFullYear(double day, double year) const {
    if (!std::isfinite(day)) return kNaN;
    const Civil c = civil(day);
    // 29 February moved to a common year becomes 1 March.
    return makeDay(year, double(c.month - 1), double(c.date));
}

JSClock::Civil JSClock::civilFromDays(std::int64_t days) {
    const auto c = gregorian::civilFromDays(days);
    return {c.year, c.month, c.day};
}

std::int64_t JSClock::daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t date) {
    return gregorian::daysFromCivil(year, month, date);
}

double JSClock::makeDay(double year, double month, double date) {
    return JSTime::makeDay(year, month, date);
}

}  // namespace morvane
