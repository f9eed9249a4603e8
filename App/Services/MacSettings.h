#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Defaults.h"

namespace talvor {

// The shell's settings with a default of their own, read from the preferences at each call: an
// absent key, or a value of another type (a text under an integer key, true under an integer
// key), reads as the default; a stored value of the right type as stored, unchecked.
namespace MacSettings {

[[nodiscard]] std::int64_t classReminderMinutes(const Defaults& defaults);  // 0: off
[[nodiscard]] bool shieldOn(const Defaults& defaults);
[[nodiscard]] bool dockBadge(const Defaults& defaults);
[[nodiscard]] bool spotlight(const Defaults& defaults);
[[nodiscard]] bool dueNotifications(const Defaults& defaults);
[[nodiscard]] std::int64_t dueLeadMinutes(const Defaults& defaults);
[[nodiscard]] std::int64_t untimedMinuteOfDay(const Defaults& defaults);  // 1020 is 17:00
[[nodiscard]] std::int64_t idleMinutes(const Defaults& defaults);
// "header", "row" or "off"; any other text reads "header".
[[nodiscard]] std::string floatingMusic(const Defaults& defaults);

}  // namespace MacSettings

// The panes of the settings that the settings page shows, by their exact names.
enum class MacSettingsPane { general, notifications, keyboard, focus, shield, calendar };
[[nodiscard]] std::optional<MacSettingsPane> macSettingsPane(std::string_view rawValue);

}  // namespace talvor
