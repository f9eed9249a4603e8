/*
 * Words a due instant by comparing it, in seconds since 1970, with three local midnights in
 * `zone`.
 */
#include "App/Services/NearDays.h"

#include "Platform/Clock.h"
#include "Platform/LocalDays.h"

namespace talvor {

std::optional<std::string> nearDueWords(std::chrono::system_clock::time_point due,
                                        std::chrono::system_clock::time_point now, const icu::TimeZone& zone) {
    const double today = LocalDays::startOfDay(since1970::seconds(now), zone);
    const double tomorrow = LocalDays::startOfDayAfter(today, 1, zone);
    const double after = LocalDays::startOfDayAfter(today, 2, zone);
    const double at = since1970::seconds(due);
    // Each range leaves out its end, so a due time exactly at tomorrow's midnight is "Due
    // tomorrow".
    if (today <= at && at < tomorrow) return "Due today";
    if (tomorrow <= at && at < after) return "Due tomorrow";
    return std::nullopt;
}

}  // namespace talvor
