#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <variant>

#include "Platform/DefaultsKey.h"

namespace talvor {

// The shell's settings, each declared once with its name, type and default (`DefaultsKey.h`):
// what the features read and the only keys the settings page may write. The shell's other
// preferences, which the page cannot write, are `ShellDefaults`.
namespace MacSettings {

using talvor::BoolKey;
using talvor::Fraction;
using talvor::IntKey;
using talvor::TextKey;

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
// The running-late action's minutes. The hot key reads the integer stored (`Fraction::none`);
// the URL route reads any number as an integer (`Fraction::cut`); the settings page is shown the
// integer stored, unchecked.
inline constexpr IntKey lateMinutes{"lateMinutes", 15, 1};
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
