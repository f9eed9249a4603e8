#pragma once

// Timer/: the page's study timer as the features share it: its commands (this header), the
// next session's start (NextSessionStart), the page calls behind its buttons (TimerScripts) and
// its class and assignment pickers (TimerPickers).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Services/PlannerSnapshot.h"
#include "App/Timer/NextSessionStart.h"
#include "App/Web/WebController.h"
#include "Morvane/Runtime/Task.h"

namespace talvor {

// What one timer command did, for the on-screen display.
struct TimerOutcome {
    std::string icon;  // a symbol name: "alarm", "pause.fill", "play.fill"
    std::string title;
    std::optional<std::string> detail;
    friend bool operator==(const TimerOutcome&, const TimerOutcome&) = default;
};

// The program's commands for the page's study timer (not the core's timer), shared by the hot
// key, the URL router, the Dock menu and the intents. Each reads the snapshot as the page last
// posted it, so an outcome tells the state before the command. Main loop only.
namespace StudyTimer {

// The snapshot while the page is ready with a signed-in, unlocked, booted planner.
[[nodiscard]] const PlannerSnapshot* readySnapshot(const WebController& web);

// Stops a ringing alarm, else starts, pauses or resumes the timer.
std::optional<TimerOutcome> toggle(WebController& web, PlannerSnapshot::Instant now);
// Starts a ready timer of 1 to 180 minutes, a break when a preset of that length says so.
std::optional<TimerOutcome> start(WebController& web, std::int64_t minutes);
// Waits up to 20 s for the page, then starts its next planned session.
morvane::Task<std::optional<NextSessionStart>> startNextSession(WebController& web);

// "break" when a preset of `mins` minutes has "break", "rest" or "pause" in its label (any
// case), else "focus".
[[nodiscard]] std::string presetKind(std::int64_t mins, const std::vector<PlannerSnapshot::Preset>& presets);
// "timerSet(MINS, 'KIND'); timerToggle()", the kind by `presetKind`.
[[nodiscard]] std::string presetScript(std::int64_t mins, const std::vector<PlannerSnapshot::Preset>& presets);
// Minutes and seconds, the minutes unbounded: 1499 -> "24:59", 10800 -> "180:00".
[[nodiscard]] std::string clockText(std::int64_t seconds);

}  // namespace StudyTimer

}  // namespace talvor
