#include "App/Services/NearDays.h"

#include <memory>

#include <unicode/gregocal.h>

namespace talvor {

std::optional<std::string> nearDueWords(std::chrono::system_clock::time_point due,
                                        std::chrono::system_clock::time_point now, const icu::TimeZone& zone) {
    const auto ms = [](std::chrono::system_clock::time_point at) {
        return static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count());
    };
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar local(zone, status);
    local.setTime(ms(now), status);
    local.set(UCAL_HOUR_OF_DAY, 0);
    local.set(UCAL_MINUTE, 0);
    local.set(UCAL_SECOND, 0);
    local.set(UCAL_MILLISECOND, 0);
    const UDate today = local.getTime(status);
    local.add(UCAL_DATE, 1, status);
    const UDate tomorrow = local.getTime(status);
    local.add(UCAL_DATE, 1, status);
    const UDate after = local.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    const UDate at = ms(due);
    if (today <= at && at < tomorrow) return "Due today";
    if (tomorrow <= at && at < after) return "Due tomorrow";
    return std::nullopt;
}

}  // namespace talvor
