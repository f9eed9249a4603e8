/*
 * Does calendar arithmetic on instants in the system's default zone, going through ICU's
 * millisecond dates and back. Day steps and field reads work on a fresh calendar cloned from a
 * per-thread prototype, while minute steps are plain arithmetic on elapsed time. The zone is
 * looked up on each call, so a change of the default is followed. When no calendar can be made,
 * each caller has its own fallback: none, false, an empty trigger or the instant unchanged.
 */
#include "App/Services/LocalTime.h"

#include <cmath>
#include <limits>
#include <memory>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "Shared/TimeTexts.h"

namespace talvor::LocalTime {

namespace {

// Instants count nanoseconds in 64 bits: about 292 years either side of 1970. The planners
// take nothing beyond 290.
constexpr double kLimit = 9.15e12;

UDate udate(Instant instant) {
    return static_cast<UDate>(
        std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch()).count());
}

Instant instant(UDate millis) {
    return Instant(std::chrono::milliseconds(static_cast<std::int64_t>(millis)));
}

// A copy of one calendar made per thread, in the zone of the moment: making a calendar looks up
// the locale's week data, which a planner's whole list of reminders would repeat per item.
std::unique_ptr<icu::GregorianCalendar> calendarAt(Instant at) {
    // Built on a thread's first use. A failure is kept too, so that thread gets null from then on.
    thread_local const std::unique_ptr<icu::GregorianCalendar> prototype = [] {
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::GregorianCalendar>(status);
        if (U_FAILURE(status)) return std::unique_ptr<icu::GregorianCalendar>();
        // A time inside a clock change's gap becomes the first valid one after it: 02:30 in a gap
        // from 02:00 to 03:00 gives 03:00. A repeated time means its earlier occurrence.
        made->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
        made->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
        return made;
    }();
    if (!prototype) return nullptr;
    std::unique_ptr<icu::GregorianCalendar> calendar(prototype->clone());
    if (!calendar) return nullptr;
    // The calendar takes ownership of the zone.
    calendar->adoptTimeZone(icu::TimeZone::createDefault());
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(udate(at), status);
    return U_SUCCESS(status) ? std::move(calendar) : nullptr;
}

// ICU's calendar fields are 32-bit, so a wider value would be cut to an unrelated number by the
// casts.
bool fitsInt32(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

std::optional<Instant> dayAt(Instant day, std::int64_t dayShift, std::int64_t hour, std::int64_t minute) {
    if (!fitsInt32(dayShift) || !fitsInt32(hour) || !fitsInt32(minute)) return std::nullopt;
    auto calendar = calendarAt(day);
    if (!calendar) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const int year = calendar->get(UCAL_EXTENDED_YEAR, status);
    const int month = calendar->get(UCAL_MONTH, status);
    const int date = calendar->get(UCAL_DATE, status);
    // Clearing drops the time of day down to the milliseconds, so the result falls exactly on a
    // minute.
    calendar->clear();
    calendar->set(UCAL_EXTENDED_YEAR, year);
    calendar->set(UCAL_MONTH, month);
    calendar->set(UCAL_DATE, date);
    // The day moves while the time is still midnight, and the hour is set after, so a clock change
    // is resolved on the target day. The calendar is lenient: hour 24 rolls on to the next
    // midnight.
    calendar->add(UCAL_DATE, static_cast<std::int32_t>(dayShift), status);
    calendar->set(UCAL_HOUR_OF_DAY, static_cast<std::int32_t>(hour));
    calendar->set(UCAL_MINUTE, static_cast<std::int32_t>(minute));
    const UDate made = calendar->getTime(status);
    // One check is enough, as ICU calls do nothing once the status holds a failure.
    if (U_FAILURE(status) || !std::isfinite(made) || std::fabs(made) > kLimit) return std::nullopt;
    return instant(made);
}

bool sameDay(Instant a, Instant b) {
    auto first = calendarAt(a);
    auto second = calendarAt(b);
    if (!first || !second) return false;
    UErrorCode status = U_ZERO_ERROR;
    // The year is compared as well, because day 40 comes round every year.
    return first->get(UCAL_EXTENDED_YEAR, status) == second->get(UCAL_EXTENDED_YEAR, status) &&
           first->get(UCAL_DAY_OF_YEAR, status) == second->get(UCAL_DAY_OF_YEAR, status) && U_SUCCESS(status);
}

Instant addDays(Instant at, int days) {
    auto calendar = calendarAt(at);
    if (!calendar) return at;
    UErrorCode status = U_ZERO_ERROR;
    // Adding to the date field keeps the wall-clock time, so a step over a 23-hour day moves the
    // instant by 23 hours.
    calendar->add(UCAL_DATE, days, status);
    const UDate made = calendar->getTime(status);
    return U_SUCCESS(status) ? instant(made) : at;
}

std::optional<Instant> addMinutes(Instant at, std::int64_t minutes) {
    // These are elapsed minutes, whatever the clocks do. The sum is made in doubles, so a huge
    // count fails the limit below instead of overflowing an integer.
    const double made = udate(at) + static_cast<double>(minutes) * 60'000.0;
    if (std::fabs(udate(at)) > kLimit || std::fabs(made) > kLimit) return std::nullopt;
    return instant(made);
}

Notifications::CalendarTrigger minuteOf(Instant at) {
    auto calendar = calendarAt(at);
    if (!calendar) return {};
    UErrorCode status = U_ZERO_ERROR;
    // ICU counts months from 0, so January's 0 becomes 1.
    return {calendar->get(UCAL_EXTENDED_YEAR, status), calendar->get(UCAL_MONTH, status) + 1,
            calendar->get(UCAL_DATE, status), calendar->get(UCAL_HOUR_OF_DAY, status),
            calendar->get(UCAL_MINUTE, status)};
}

std::string shortTime(Instant at) {
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    return TimeTexts::shortTime(udate(at), icu::Locale::getDefault(), *zone);
}

std::string weekdayMonthDay(Instant at) {
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    return TimeTexts::skeleton(udate(at), "EEEEMMMd", icu::Locale::getDefault(), *zone);
}

std::optional<Instant> fromMilliseconds(double milliseconds) {
    // NaN needs its own test, since comparing it with the limit gives false.
    if (!std::isfinite(milliseconds) || std::fabs(milliseconds) > kLimit) return std::nullopt;
    return instant(milliseconds);
}

}  // namespace talvor::LocalTime
