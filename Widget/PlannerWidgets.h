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

// The bundle, in order: the four widgets, then the control where the host offers controls.
[[nodiscard]] inline std::vector<std::string_view> kinds(bool offersControls) {
    std::vector<std::string_view> out{kDueToday, kSchedule, kStudyTimer, kStreak};
    if (offersControls) out.push_back(kStudyTimerControl);
    return out;
}

}  // namespace talvor::PlannerWidgets
