#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "Platform/Clock.h"
#include "Shared/TimeTexts.h"

namespace testsupport {

// A wall-clock time in `zone`, as an instant; a repeated time is its first occurrence.
inline std::chrono::system_clock::time_point localInstant(const icu::TimeZone& zone, int year, int month, int day,
                                                          int hour, int minute, int second = 0) {
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(zone, status);
    calendar.setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    calendar.clear();
    calendar.set(year, month - 1, day, hour, minute, second);
    return std::chrono::system_clock::time_point(
        std::chrono::milliseconds(static_cast<std::int64_t>(calendar.getTime(status))));
}

// Seconds since 1970 in UTC, to the second, as the page may write a due date:
// "2025-03-10T09:46:40Z".
inline std::string isoUTC(double seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
    return text;
}

// The same in the process's default zone.
inline std::chrono::system_clock::time_point localInstant(int year, int month, int day, int hour, int minute,
                                                          int second = 0) {
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    return localInstant(*zone, year, month, day, hour, minute, second);
}

// The default locale's short time ("9:00 AM") and weekday, month and day ("Thursday, Mar 13")
// of an instant, as the notifications and the dock's menu write them in `zone`, or in the
// process's default zone.
inline std::string shortTime(std::chrono::system_clock::time_point at, const icu::TimeZone& zone) {
    return talvor::TimeTexts::shortTime(talvor::since1970::milliseconds(at), icu::Locale::getDefault(), zone);
}
inline std::string shortTime(std::chrono::system_clock::time_point at) {
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    return shortTime(at, *zone);
}
inline std::string weekdayMonthDay(std::chrono::system_clock::time_point at) {
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    return talvor::TimeTexts::skeleton(talvor::since1970::milliseconds(at), "EEEEMMMd", icu::Locale::getDefault(),
                                       *zone);
}

}  // namespace testsupport
