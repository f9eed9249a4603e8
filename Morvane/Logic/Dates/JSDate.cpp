/*
 * Converts between instants, held as doubles of milliseconds since 1970, and calendar fields in
 * one time zone or in UTC. fields() adds the zone's offset to an instant and splits the sum;
 * local() builds a wall time from fields and subtracts the offset found for it. Day operations go
 * through both, so they follow the calendar across clock changes instead of adding fixed 24-hour
 * steps. Input that is not finite or lies out of range gives no fields, and from there NaN or a
 * text made of NaN parts.
 */
#include "Morvane/Logic/Dates/JSDate.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include <unicode/timezone.h>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSNumber.h"
#include "Morvane/Logic/Dates/GregorianDays.h"

namespace morvane {
namespace {

using gregorian::kMsPerDay;
using Int128 = __int128;

constexpr std::int64_t kMsPerHour = 3600000;
constexpr std::int64_t kMsPerMinute = 60000;
constexpr std::int64_t kMsPerSecond = 1000;
// Years the calendar can hold; wall times are checked against ZoneOffsets::kLimitMs as well.
constexpr Int128 kMaxYear = 6'000'000;

// Milliseconds from 1970 of lenient fields by the proleptic Gregorian day count: values beyond
// their range carry into the next larger unit, values below it borrow. No value when the year
// after carrying lies beyond ±maxYear. No product overflows: |days| stays below 2^64 and every
// factor below 2^27.
std::optional<Int128> civilMs(Int128 year, Int128 month, Int128 day, Int128 hour, Int128 minute, Int128 second,
                              Int128 maxYear) {
    // Counting months from 0 lets floor division carry both ways: month 14 of 2025 is index 13, so
    // February 2026, and month 0 is index -1, so December of the year before.
    const Int128 monthIndex = month - 1;
    const Int128 yearCarried = year + gregorian::floorDiv(monthIndex, 12);
    // Must come before the narrowing cast below, which relies on the year fitting in 64 bits.
    if (yearCarried > maxYear || yearCarried < -maxYear) return std::nullopt;
    const auto monthOfYear = static_cast<std::int64_t>(gregorian::floorMod(monthIndex, 12)) + 1;
    // The day is added as an offset from the first of the month, so day 0 is the last day of the
    // month before and day 32 of January is 1 February.
    const Int128 days = gregorian::daysFromCivil(static_cast<std::int64_t>(yearCarried), monthOfYear, 1) + (day - 1);
    return days * kMsPerDay + hour * kMsPerHour + minute * kMsPerMinute + second * kMsPerSecond;
}

// The wall time of local fields, or no value beyond the calendar's range.
std::optional<double> wallTime(Int128 year, Int128 month, Int128 day, Int128 hour, Int128 minute, Int128 second) {
    const auto wall = civilMs(year, month, day, hour, minute, second, kMaxYear);
    // The year check alone is not enough, since large day or hour fields can still push the total
    // past the limit. The comparison is made in 128 bits, before any rounding to double.
    if (!wall || *wall > Int128(ZoneOffsets::kLimitMs) || *wall < -Int128(ZoneOffsets::kLimitMs)) return std::nullopt;
    return static_cast<double>(*wall);
}

// t minus floor(t / 1000) times 1000, rounded half away from zero, modulo 1000; t is finite and
// within the calendar's range.
std::int64_t millisecondOf(double t) {
    const auto whole = static_cast<std::int64_t>(t);
    // Whole values take this exact path; the floored remainder maps -1 to 999, not -1.
    if (static_cast<double>(whole) == t) return gregorian::floorMod(whole, 1000);
    // 1234.5 gives 234.5 and then 235. Rounding can reach 1000, which the next line folds to 0:
    // 1999.6 gives 999.6, 1000, 0.
    const double rounded = std::round(t - std::floor(t / 1000) * 1000);
    return gregorian::floorMod(static_cast<std::int64_t>(rounded), 1000);
}

// What snprintf wrote into `buffer`: each format stays a literal at its call, where the
// locale check reads it.
std::string written(const char* buffer, int length) {
    // The length must come from an snprintf call whose text fitted, because it is used unchecked
    // as the number of characters to copy.
    return std::string(buffer, static_cast<std::size_t>(length));
}

using Whole = long long;

}  // namespace

JSDate::JSDate(const icu::TimeZone& timeZone) : zone_(ZoneOffsets::of(timeZone)) {}

// Shifts the instant by the zone's offset and then reads the sum as if it were UTC, so the day
// split needs no further zone knowledge.
std::optional<JSDate::Fields> JSDate::fields(double t) const {
    if (!std::isfinite(t) || std::fabs(t) > ZoneOffsets::kLimitMs) return std::nullopt;
    // Floor, not truncation: -0.5 belongs to millisecond -1, still in 1969 in UTC.
    const double floored = std::floor(t);
    const auto local = static_cast<std::int64_t>(floored) + zone_->atInstant(floored);
    // Floor division keeps msOfDay between 0 and 86399999 before 1970 too: a local value of -1 is
    // day -1 at 23:59:59.
    const std::int64_t days = gregorian::floorDiv(local, kMsPerDay);
    const std::int64_t msOfDay = local - days * kMsPerDay;
    const gregorian::CivilDate date = gregorian::civilFromDays(days);
    return Fields{date.year,
                  date.month,
                  date.day,
                  msOfDay / kMsPerHour,
                  msOfDay / kMsPerMinute % 60,
                  msOfDay / kMsPerSecond % 60,
                  millisecondOf(t),
                  gregorian::weekdayFromDays(days)};
}

// Compares calendar dates in the zone, not the distance between the instants. An invalid time is
// on no day, so NaN does not match even itself.
bool JSDate::isSameDay(double a, double b) const {
    const auto fa = fields(a), fb = fields(b);
    return fa && fb && fa->year == fb->year && fa->month == fb->month && fa->day == fb->day;
}

// Four digits are a minimum width that includes a minus sign, so longer years widen the key, and
// text order matches date order just for years 0 to 9999.
std::string JSDate::dayKey(double t) const {
    const auto f = fields(t);
    if (!f) return "NaN-NaN-NaN";
    char buffer[64];
    return written(buffer, std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld", Whole(f->year), Whole(f->month),
                                         Whole(f->day)));
}

// Carries neither offset nor milliseconds, so two instants an hour apart can give the same stamp
// when clocks are set back.
std::string JSDate::localStamp(double t) const {
    const auto f = fields(t);
    if (!f) return "NaN-NaN-NaNTNaN:NaN:NaN";
    char buffer[96];
    return written(buffer,
                   std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld", Whole(f->year),
                                 Whole(f->month), Whole(f->day), Whole(f->hour), Whole(f->minute), Whole(f->second)));
}

double JSDate::local(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour, std::int64_t minute,
                     std::int64_t second, std::int64_t millisecond) const {
    const auto wall = wallTime(year, month, day, hour, minute, second);
    if (!wall) return kNaN;
    // Wall time minus offset is the instant: one hour ahead of UTC, wall 3600000 gives 0.
    // Milliseconds are added afterwards, so they take no part in the range check or the offset
    // lookup.
    return (*wall - zone_->forWallTime(*wall)) + static_cast<double>(millisecond);
}

double JSDate::startOfDay(double t) const {
    const auto f = fields(t);
    if (!f) return kNaN;
    // Midnight is rebuilt from the date because a day with a clock change is not 24 hours long,
    // and subtracting the time of day could miss it. Adding 0.0 turns -0.0 into 0 and changes no
    // other value.
    return local(f->year, f->month, f->day, 0, 0, 0, 0) + 0.0;
}

// Moves the day field and keeps the time of day, so one day can span 23 or 25 hours. The day may
// leave its month: 31 January plus 1 is day 32, which carries to 1 February. A sum beyond 64 bits
// gives NaN.
double JSDate::addDays(double t, std::int64_t n) const {
    const auto f = fields(t);
    std::int64_t day = 0;
    if (!f || __builtin_add_overflow(f->day, n, &day)) return kNaN;
    return local(f->year, f->month, day, f->hour, f->minute, f->second, f->millisecond);
}

double JSDate::keyToDate(std::string_view key) const {
    std::int64_t numbers[3] = {};
    std::size_t start = 0;
    for (std::int64_t& number : numbers) {
        // After the last piece, start is one past the size, while a key ending in '-' leaves it
        // equal to the size and still has an empty piece to read. Text after a third '-' is
        // ignored.
        if (start > key.size()) return kNaN;  // fewer than three pieces
        // find gives npos when no '-' is left; the minimum turns that into the end of the key.
        const std::size_t end = std::min(key.find('-', start), key.size());
        const double value = JS::stringToNumber(key.substr(start, end - start));
        // Written as a negated comparison so that NaN fails it too. The check must precede the
        // cast, which is undefined for values that do not fit.
        if (!(std::fabs(value) < 9223372036854775808.0)) return kNaN;  // NaN, infinite or beyond 64 bits
        number = static_cast<std::int64_t>(value);
        start = end + 1;
    }
    return local(numbers[0], numbers[1], numbers[2], 0, 0, 0, 0) + 0.0;
}

double JSDate::utc(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour, std::int64_t minute,
                   std::int64_t second, std::int64_t millisecond) {
    // Years this large already overflow 64-bit milliseconds; the bound keeps the day count exact.
    constexpr Int128 kMaxUTCYear = 1'000'000'000'000;
    const auto ms = civilMs(year, month, day, hour, minute, second, kMaxUTCYear);
    if (!ms) return kNaN;
    // Added in 128 bits, so the range check sees the true total before it is narrowed to a double,
    // which is exact up to 2^53.
    const Int128 total = *ms + millisecond;
    if (total > std::numeric_limits<std::int64_t>::max() || total < std::numeric_limits<std::int64_t>::min()) {
        return kNaN;
    }
    return static_cast<double>(total);
}

std::string JSDate::isoString(double t) {
    constexpr double kTwoTo63 = 9223372036854775808.0;
    // NaN fails both comparisons and is rejected here. The upper bound is exclusive because 2^63
    // itself does not fit the cast below.
    if (!(t >= -kTwoTo63 && t < kTwoTo63)) return "Invalid Date";
    const auto ms = static_cast<std::int64_t>(std::floor(t));
    const std::int64_t days = gregorian::floorDiv(ms, kMsPerDay);
    const std::int64_t msOfDay = ms - days * kMsPerDay;
    const gregorian::CivilDate date = gregorian::civilFromDays(days);
    const Whole year = date.year;
    char buffer[128];
    // Years outside 0 to 9999 get a sign and six digits: 10000 becomes "+010000" and -1 becomes
    // "-000001".
    const int length = year >= 0 && year <= 9999 ? std::snprintf(buffer, sizeof buffer, "%04lld", year)
                       : year < 0                ? std::snprintf(buffer, sizeof buffer, "-%06lld", -year)
                                                 : std::snprintf(buffer, sizeof buffer, "+%06lld", year);
    // The second call writes from the end of the year, over the first one's terminator, so the two
    // lengths add up to the whole text.
    return written(
        buffer,
        length + std::snprintf(buffer + length, sizeof buffer - std::size_t(length),
                               "-%02lld-%02lldT%02lld:%02lld:%02lld.%03lldZ", Whole(date.month), Whole(date.day),
                               Whole(msOfDay / kMsPerHour), Whole(msOfDay % kMsPerHour / kMsPerMinute),
                               Whole(msOfDay % kMsPerMinute / kMsPerSecond), Whole(msOfDay % kMsPerSecond)));
}

// Reads a stored value much as JavaScript's Date constructor does: a missing value is NaN, null is
// 0 and true is 1. Arrays and objects are turned into text first and then parsed like a string.
double JSDate::timeOf(JS::Operand value) const {
    const JSONValue* v = value.get();
    if (!v) return kNaN;
    switch (v->kind()) {
        case JSONValue::Kind::null:
            return 0;
        case JSONValue::Kind::boolean:
            return *v->boolValue() ? 1 : 0;
        case JSONValue::Kind::number: {
            const auto number = v->numberValue();  // no value for NaN and the infinities
            if (!number || std::fabs(*number) > 8.64e15) return kNaN;
            // Drops the fraction toward zero, so -1.9 becomes -1, unlike the floor used in
            // fields().
            return std::trunc(*number);
        }
        case JSONValue::Kind::string:
            return parse(*v->stringValue());
        case JSONValue::Kind::array:
        case JSONValue::Kind::object:
            return parse(JS::toString(value));
    }
    return kNaN;
}

// Rounds down to the millisecond, also for times before 1970.
double JSDate::nowMillis(std::chrono::system_clock::time_point now) {
    return static_cast<double>(std::chrono::floor<std::chrono::milliseconds>(now.time_since_epoch()).count());
}

double JSDate::localToUTC(double t) const {
    if (!std::isfinite(t) || std::fabs(t) > ZoneOffsets::kLimitMs) return kNaN;
    // The UTC fields of t without their milliseconds are the wall time in whole seconds.
    const auto wall = static_cast<double>(gregorian::floorDiv(static_cast<std::int64_t>(std::floor(t)), 1000) * 1000);
    // Gives the instant at which the zone's clocks show what t shows in UTC. One hour ahead of
    // UTC, 3600500 has wall 3600000, which gives 0, and the milliseconds bring it to 500.
    return (wall - zone_->forWallTime(wall)) + static_cast<double>(millisecondOf(t));
}

}  // namespace morvane
