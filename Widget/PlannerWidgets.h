#pragma once

#include <string_view>
#include <vector>

// The widgets and the control the widget library offers, by kind.
namespace talvor::PlannerWidgets {

inline constexpr std::string_view kDueToday = "DueToday";
inline constexpr std::string_view kSchedule = "Schedule";
inline constexpr std::string_view kStudyTimer = "StudyTimer";
inline constexpr std::string_view kStreak = "Streak";
inline constexpr std::string_view kStudyTimerControl = "StudyTimerControl";

// A widget's name as the gallery and its window show it: "Due Today"; the kind itself for
// another.
[[nodiscard]] inline std::string_view displayName(std::string_view kind) {
    if (kind == kDueToday) return "Due Today";
    if (kind == kStudyTimer) return "Study Timer";
    return kind;
}

// The gallery's submenu, in the program's menu bar and in the status item's menu.
inline constexpr const char* kGalleryTitle = "Widgets";

// The bundle, in order: the four widgets, then the control where the host offers controls.
[[nodiscard]] inline std::vector<std::string_view> kinds(bool offersControls) {
    std::vector<std::string_view> out{kDueToday, kSchedule, kStudyTimer, kStreak};
    if (offersControls) out.push_back(kStudyTimerControl);
    return out;
}

}  // namespace talvor::PlannerWidgets
