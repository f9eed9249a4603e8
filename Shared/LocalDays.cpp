/*
 * Answers questions about local days by loading an instant into a fresh ICU calendar for the zone,
 * changing or reading its fields, and turning the result back into an instant. Callers deal in
 * seconds and ICU in milliseconds, so the conversion happens in calendarAt and secondsOf alone.
 * When ICU reports a failure, the instants come out as NaN and the date as all zeros.
 */
#include "Shared/LocalDays.h"

#include <cmath>
#include <limits>
#include <memory>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace talvor::LocalDays {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A fresh calendar per call: ICU calendars are not to be shared between threads.
std::unique_ptr<icu::GregorianCalendar> calendarAt(double seconds, const icu::TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone, status);
    if (U_FAILURE(status)) return nullptr;
    // These options govern how changed fields become an instant: where clocks jump from 02:00 to
    // 03:00, 02:30 resolves to 03:00.
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    calendar->setTime(seconds * 1000, status);
    return U_SUCCESS(status) ? std::move(calendar) : nullptr;
}

double secondsOf(icu::GregorianCalendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    const UDate millis = calendar.getTime(status);
    return U_SUCCESS(status) ? millis / 1000 : kNaN;
}

double wallTime(icu::GregorianCalendar& calendar, int hour, int minute) {
    calendar.set(UCAL_HOUR_OF_DAY, hour);
    calendar.set(UCAL_MINUTE, minute);
    // Seconds and milliseconds would otherwise keep the values of the loaded instant.
    calendar.set(UCAL_SECOND, 0);
    calendar.set(UCAL_MILLISECOND, 0);
    return secondsOf(calendar);
}

}  // namespace

double startOfDay(double seconds, const icu::TimeZone& zone) {
    auto calendar = calendarAt(seconds, zone);
    return calendar ? wallTime(*calendar, 0, 0) : kNaN;
}

double addingDays(double seconds, int days, const icu::TimeZone& zone) {
    auto calendar = calendarAt(seconds, zone);
    if (!calendar) return kNaN;
    UErrorCode status = U_ZERO_ERROR;
    calendar->add(UCAL_DATE, days, status);
    return U_SUCCESS(status) ? secondsOf(*calendar) : kNaN;
}

// Where midnight is skipped, the first day starts at 01:00 and adding one day gives 01:00 on the
// next; the outer call brings that back to 00:00.
double startOfDayAfter(double seconds, int days, const icu::TimeZone& zone) {
    return startOfDay(addingDays(startOfDay(seconds, zone), days, zone), zone);
}

double atWallTime(double seconds, int hour, int minute, const icu::TimeZone& zone) {
    auto calendar = calendarAt(seconds, zone);
    return calendar ? wallTime(*calendar, hour, minute) : kNaN;
}

Date date(double seconds, const icu::TimeZone& zone) {
    auto calendar = calendarAt(seconds, zone);
    if (!calendar) return {};
    UErrorCode status = U_ZERO_ERROR;
    // ICU counts months from 0, hence the + 1. The reads share one status, so a failure in one
    // discards the whole date.
    Date out{calendar->get(UCAL_EXTENDED_YEAR, status), calendar->get(UCAL_MONTH, status) + 1,
             calendar->get(UCAL_DATE, status)};
    return U_SUCCESS(status) ? out : Date{};
}

}  // namespace talvor::LocalDays
