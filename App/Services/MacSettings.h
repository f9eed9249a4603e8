#pragma once

#include <cstdint>

#include "Platform/Defaults.h"

namespace talvor {

// The shell's typed preferences, read afresh on every call; a missing value or one of another
// kind gives the default.
namespace MacSettings {

// "dueNotifications", default true.
[[nodiscard]] inline bool dueNotifications(const Defaults& defaults) {
    return defaults.boolValue("dueNotifications").value_or(true);
}
// "dueLeadMinutes", default 1440 (a day).
[[nodiscard]] inline std::int64_t dueLeadMinutes(const Defaults& defaults) {
    return defaults.integer("dueLeadMinutes").value_or(1440);
}
// "untimedMinuteOfDay", default 1020 (17:00).
[[nodiscard]] inline std::int64_t untimedMinuteOfDay(const Defaults& defaults) {
    return defaults.integer("untimedMinuteOfDay").value_or(1020);
}
// "classReminderMinutes", default 0 (off).
[[nodiscard]] inline std::int64_t classReminderMinutes(const Defaults& defaults) {
    return defaults.integer("classReminderMinutes").value_or(0);
}

}  // namespace MacSettings

}  // namespace talvor
