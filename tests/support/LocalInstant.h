#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace testsupport {

// A wall-clock time in the process's default zone, as an instant; a repeated time is its first
// occurrence.
inline std::chrono::system_clock::time_point localInstant(int year, int month, int day, int hour, int minute,
                                                          int second = 0) {
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(status);
    calendar.setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    calendar.clear();
    calendar.set(year, month - 1, day, hour, minute, second);
    return std::chrono::system_clock::time_point(
        std::chrono::milliseconds(static_cast<std::int64_t>(calendar.getTime(status))));
}

}  // namespace testsupport
