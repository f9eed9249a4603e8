#pragma once

#include <array>
#include <cstdint>
#include <limits>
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

// How a stored number with a fraction reads where a feature acts on an integer key: as no
// integer, or cut towards zero (past what an integer holds, the nearest one it holds).
enum class Fraction { none, cut };

// `least`: the least value a feature acts on; `inRange` reads any value below it as the default.
struct IntKey {
    std::string_view name;
    std::int64_t fallback;
    std::int64_t least = std::numeric_limits<std::int64_t>::min();

    [[nodiscard]] std::int64_t operator()(const Defaults& defaults) const;
    [[nodiscard]] std::int64_t inRange(const Defaults& defaults, Fraction fraction) const;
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
