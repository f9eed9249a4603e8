#pragma once

#include <array>
#include <string_view>

#include "Platform/HotKeys.h"

namespace talvor {

// One of the program's global hot keys: its name (the registrar's, the settings page's key and,
// after "hotKey.", the preference that keeps the student's keys), the keys it holds until the
// student records others, and its title, which the desktop's settings show and the settings
// page's conflict messages name.
struct HotKeyRow {
    const char* name;
    unsigned modifiers;
    const char* key;
    const char* title;

    [[nodiscard]] KeyCombination keys() const { return {modifiers, key}; }
};

// Each hot key written once, so that a renamed one keeps its keys and its title.
namespace hotKeyTable {

inline constexpr unsigned kSuperAlt = KeyCombination::super | KeyCombination::alt;
inline constexpr HotKeyRow quickAdd{"quickAdd", kSuperAlt, "Space", "Quick add"};
inline constexpr HotKeyRow quickAddSelection{"quickAddSelection", kSuperAlt, "Q", "Add highlighted text"};
inline constexpr HotKeyRow timerToggle{"timerToggle", kSuperAlt, "T", "Start or pause the timer"};
inline constexpr HotKeyRow runningLate{"runningLate", kSuperAlt, "L", "Running late"};

// The four, in the settings page's order.
inline constexpr std::array<HotKeyRow, 4> all{quickAdd, quickAddSelection, timerToggle, runningLate};

// The row of `name`, none for a name of no hot key.
[[nodiscard]] constexpr const HotKeyRow* find(std::string_view name) {
    for (const HotKeyRow& row : all)
        if (name == row.name) return &row;
    return nullptr;
}

}  // namespace hotKeyTable

}  // namespace talvor
