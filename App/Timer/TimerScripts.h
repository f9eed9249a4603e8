#pragma once

namespace talvor {

// The page calls behind the timer's buttons, as the panel's timer section, the floating timer
// and the dock's menu send them.
namespace TimerScripts {

inline constexpr const char* kMore =
    "typeof timerAddAfterEnd === 'function' && typeof _timerMore !== 'undefined' && _timerMore && timerAddAfterEnd()";
inline constexpr const char* kEnd = "timerEnd()";
inline constexpr const char* kDiscard = "timerDiscard()";
inline constexpr const char* kStopAlarm = "timerStopAlarm()";
inline constexpr const char* kToggle = "timerToggle()";

}  // namespace TimerScripts

}  // namespace talvor
