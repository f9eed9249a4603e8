/*
 * Turns instants into wall-clock fields and back through ICU's Gregorian calendar. Each
 * calculation works on its own clone of a per-thread prototype, so fields or options changed in
 * one call don't reach the next. Seconds become ICU's milliseconds on the way in and seconds again
 * on the way out. An ICU call given a status that already holds an error does nothing, so a run of
 * reads is checked once, at its end.
 */
#include "Platform/LocalDays.h"

#include <cmath>
#include <limits>
#include <memory>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace talvor::LocalDays {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool fitsInt32(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

// A copy of one calendar made per thread (ICU calendars are not to be shared between threads),
// set to `zone`: making a calendar looks up the locale's week data, which a planner's whole list
// of reminders would repeat per item.
std::unique_ptr<icu::GregorianCalendar> calendarIn(const icu::TimeZone& zone) {
    thread_local const std::unique_ptr<icu::GregorianCalendar> prototype = [] {
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::GregorianCalendar>(status);
        if (U_FAILURE(status)) return std::unique_ptr<icu::GregorianCalendar>();
        // Clones carry both options. Where clocks jump from 02:00 to 03:00, 02:30 becomes 03:00;
        // where an hour repeats, its first pass is taken.
        made->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
        made->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
        return made;
    }();
    if (!prototype) return nullptr;
    std::unique_ptr<icu::GregorianCalendar> calendar(prototype->clone());
    if (calendar) calendar->setTimeZone(zone);
    return calendar;
}

std::unique_ptr<icu::GregorianCalendar> calendarAt(double seconds, const icu::TimeZone& zone) {
    if (std::isnan(seconds)) return nullptr;
    auto calendar = calendarIn(zone);
    if (!calendar) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(seconds * 1000, status);
    return U_SUCCESS(status) ? std::move(calendar) : nullptr;
}

// ICU resolves fields set earlier only here, in getTime, so a field out of its range carries at
// this point.
double secondsOf(icu::GregorianCalendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    const UDate millis = calendar.getTime(status);
    return U_SUCCESS(status) ? millis / 1000 : kNaN;
}

// The date stays as the calendar has it. Seconds and milliseconds are zeroed because they would
// otherwise remain from the original instant.
double wallTimeOf(icu::GregorianCalendar& calendar, std::int64_t hour, std::int64_t minute) {
    if (!fitsInt32(hour) || !fitsInt32(minute)) return kNaN;
    calendar.set(UCAL_HOUR_OF_DAY, static_cast<std::int32_t>(hour));
    calendar.set(UCAL_MINUTE, static_cast<std::int32_t>(minute));
    calendar.set(UCAL_SECOND, 0);
    calendar.set(UCAL_MILLISECOND, 0);
    return secondsOf(calendar);
}

}  // namespace

double startOfDay(double seconds, const icu::TimeZone& zone) {
    auto calendar = calendarAt(seconds, zone);
    return calendar ? wallTimeOf(*calendar, 0, 0) : kNaN;
}

// Composed again from the wall fields, not by the calendar's add(): that keeps the offset it
// started with, so a day before 23:30 after a clock goes back lands on the later of two 23:30s.
double addingDays(double seconds, std::int64_t days, const icu::TimeZone& zone) {
    auto calendar = calendarAt(seconds, zone);
    if (!calendar || !fitsInt32(days)) return kNaN;
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t year = calendar->get(UCAL_EXTENDED_YEAR, status), month = calendar->get(UCAL_MONTH, status);
    // Added in 64 bits so the sum can't overflow before its range check. The month is left alone:
    // 30 January plus 3 days is set as 33 January, which resolves to 2 February.
    const std::int64_t day = std::int64_t{calendar->get(UCAL_DATE, status)} + days;
    const std::int32_t hour = calendar->get(UCAL_HOUR_OF_DAY, status), minute = calendar->get(UCAL_MINUTE, status);
    const std::int32_t second = calendar->get(UCAL_SECOND, status), millis = calendar->get(UCAL_MILLISECOND, status);
    if (U_FAILURE(status) || !fitsInt32(day)) return kNaN;
    // Drops the old instant and its offset but keeps the zone, so the fields set below alone
    // decide the result.
    calendar->clear();
    calendar->set(UCAL_EXTENDED_YEAR, year);
    calendar->set(UCAL_MONTH, month);
    calendar->set(UCAL_DATE, static_cast<std::int32_t>(day));
    calendar->set(UCAL_HOUR_OF_DAY, hour);
    calendar->set(UCAL_MINUTE, minute);
    calendar->set(UCAL_SECOND, second);
    calendar->set(UCAL_MILLISECOND, millis);
    return secondsOf(*calendar);
}

double startOfDayAfter(double seconds, std::int64_t days, const icu::TimeZone& zone) {
    // If the first day starts at 01:00, adding days gives 01:00 on the target day; the outer call
    // brings that back to 00:00.
    return startOfDay(addingDays(startOfDay(seconds, zone), days, zone), zone);
}

double atWallTime(double seconds, std::int64_t hour, std::int64_t minute, const icu::TimeZone& zone) {
    auto calendar = calendarAt(seconds, zone);
    return calendar ? wallTimeOf(*calendar, hour, minute) : kNaN;
}

double onDate(Date date, int hour, int minute, const icu::TimeZone& zone, bool later) {
    auto calendar = calendarIn(zone);
    if (!calendar) return kNaN;
    // Changes this clone only; the prototype keeps taking the first occurrence.
    if (later) calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_LAST);
    calendar->clear();
    // ICU counts months from 0, so May goes in as 4.
    calendar->set(date.year, date.month - 1, date.day, hour, minute, 0);
    return secondsOf(*calendar);
}

Date date(double seconds, const icu::TimeZone& zone) {
    return wallTime(seconds, zone).date;
}

WallTime wallTime(double seconds, const icu::TimeZone& zone) {
    auto calendar = calendarAt(seconds, zone);
    if (!calendar) return {};
    UErrorCode status = U_ZERO_ERROR;
    // ICU numbers Sunday 1 to Saturday 7, so subtracting UCAL_SUNDAY gives 0 to 6.
    WallTime out{{calendar->get(UCAL_EXTENDED_YEAR, status), calendar->get(UCAL_MONTH, status) + 1,
                  calendar->get(UCAL_DATE, status)},
                 calendar->get(UCAL_HOUR_OF_DAY, status),
                 calendar->get(UCAL_MINUTE, status),
                 calendar->get(UCAL_DAY_OF_WEEK, status) - UCAL_SUNDAY};
    return U_SUCCESS(status) ? out : WallTime{};
}

bool sameDay(double a, double b, const icu::TimeZone& zone) {
    // Without this check two NaNs would both give the all-zero date and compare as the same day.
    if (std::isnan(a) || std::isnan(b)) return false;
    return date(a, zone) == date(b, zone);
}

}  // namespace talvor::LocalDays
