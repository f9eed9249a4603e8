#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "Platform/Defaults.h"

namespace talvor {

// The shell's settings, each declared once with its name, type and default, as a schema
// declares them: what the features read and the only keys the settings page may write. Each key
// reads itself from the preferences at each call (`MacSettings::dockBadge(defaults)`): an absent
// key, or a value of another type (a text under an integer key, true under an integer key),
// reads as the default; a stored value of the right type as stored, unchecked.
namespace MacSettings {

struct BoolKey {
    std::string_view name;
    bool fallback;

    [[nodiscard]] bool operator()(const Defaults& defaults) const;
};

struct IntKey {
    std::string_view name;
    std::int64_t fallback;

    [[nodiscard]] std::int64_t operator()(const Defaults& defaults) const;
};

// With `choices`, a stored text that is none of them, compared exactly, reads as the default.
struct TextKey {
    std::string_view name;
    std::string_view fallback;
    std::span<const std::string_view> choices = {};

    [[nodiscard]] std::string operator()(const Defaults& defaults) const;
};

inline constexpr IntKey classReminderMinutes{"classReminderMinutes", 0};  // 0: off
inline constexpr BoolKey shieldOn{"shieldOn", true};
inline constexpr BoolKey dockBadge{"dockBadge", true};
inline constexpr BoolKey spotlight{"spotlight", true};
inline constexpr BoolKey dueNotifications{"dueNotifications", true};
inline constexpr IntKey dueLeadMinutes{"dueLeadMinutes", 1440};
inline constexpr IntKey untimedMinuteOfDay{"untimedMinuteOfDay", 1020};  // 1020 is 17:00
inline constexpr IntKey idleMinutes{"idleMinutes", 5};
inline constexpr std::array<std::string_view, 3> kFloatingMusicChoices{"header", "row", "off"};
inline constexpr TextKey floatingMusic{"floatingMusic", "header", kFloatingMusicChoices};
inline constexpr BoolKey floatingTimerAutoShow{"floatingTimerAutoShow", false};
inline constexpr IntKey lateMinutes{"lateMinutes", 15};
inline constexpr TextKey startShortcut{"startShortcut", ""};
inline constexpr TextKey endShortcut{"endShortcut", ""};
inline constexpr BoolKey calendarSync{"calendarSync", false};
inline constexpr TextKey calendarId{"calendarId", ""};
inline constexpr BoolKey remindersSync{"remindersSync", false};
inline constexpr TextKey remindersListId{"remindersListId", ""};
inline constexpr BoolKey shieldStrict{"shieldStrict", false};

using Key = std::variant<const BoolKey*, const IntKey*, const TextKey*>;
inline constexpr std::array<Key, 18> kKeys{
    &classReminderMinutes, &shieldOn,           &dockBadge,    &spotlight,     &dueNotifications,
    &dueLeadMinutes,       &untimedMinuteOfDay, &idleMinutes,  &floatingMusic, &floatingTimerAutoShow,
    &lateMinutes,          &startShortcut,      &endShortcut,  &calendarSync,  &calendarId,
    &remindersSync,        &remindersListId,    &shieldStrict,
};

// The key of that exact name, or none.
[[nodiscard]] std::optional<Key> key(std::string_view name);

}  // namespace MacSettings

// The panes of the settings that the settings page shows, by their exact names.
enum class MacSettingsPane { general, notifications, keyboard, focus, shield, calendar };
[[nodiscard]] std::optional<MacSettingsPane> macSettingsPane(std::string_view rawValue);

}  // namespace talvor
