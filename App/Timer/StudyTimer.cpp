/*
 * Turns the timer commands into script calls on the planner's page. Each command first asks
 * `readySnapshot` and gives up with no outcome where that is null. `toggle` and `start` word their
 * outcome from the snapshot before the call, without waiting for the page, while
 * `startNextSession` suspends for the page's reply and decodes it.
 */
#include "App/Timer/StudyTimer.h"

#include <unicode/regex.h>

#include <cinttypes>
#include <cstdio>

#include "App/Web/WebController.h"
#include "Morvane/ICUSupport.h"
#include "Morvane/JSON/JSONParseError.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Model/RecordReading.h"

namespace talvor::StudyTimer {

// The pointer leads into the value `web.snapshot` holds: use it before the page posts anew, and do
// not keep it across a `co_await`.
const PlannerSnapshot* readySnapshot(const WebController& web) {
    if (web.state.get().kind != LoadState::Kind::ready) return nullptr;
    const std::optional<PlannerSnapshot>& snapshot = web.snapshot.get();
    if (!snapshot || !snapshot->signedIn || snapshot->locked || snapshot->booting) return nullptr;
    return &*snapshot;
}

std::optional<TimerOutcome> toggle(WebController& web, PlannerSnapshot::Instant now) {
    const PlannerSnapshot* snapshot = readySnapshot(web);
    if (!snapshot) return std::nullopt;
    const PlannerSnapshot::Timer timer = snapshot->timer;  // the page may post anew while we act
    // Ringing is tested before the state, so this press only silences the alarm and sends no
    // toggle.
    if (timer.ringing) {
        web.callIfReady("timerStopAlarm()");
        return TimerOutcome{"alarm", "Alarm stopped", std::nullopt};
    }
    const std::string left = clockText(snapshot->secondsLeft(now)) + " left";
    const std::optional<std::string> className = snapshot->className(timer.classId);
    web.callIfReady("timerToggle()");
    // The state is the one before the toggle, so "running" means the timer has now been told to
    // pause.
    if (std::string_view(timer.state) == "running") return TimerOutcome{"pause.fill", "Paused", left};
    if (std::string_view(timer.state) == "paused") return TimerOutcome{"play.fill", "Resumed", left};
    // Any other state counts as a start: a total of 1500 with the class Biology gives "25:00 ·
    // Biology".
    std::string detail = clockText(morvane::record::saturatedWholeNumber(timer.total));
    if (className) detail += " \u00B7 " + *className;
    return TimerOutcome{"play.fill", std::string_view(timer.kind) == "break" ? "Break started" : "Timer started",
                        detail};
}

std::optional<TimerOutcome> start(WebController& web, std::int64_t minutes) {
    const PlannerSnapshot* snapshot = readySnapshot(web);
    if (!snapshot || snapshot->timer.ringing || std::string_view(snapshot->timer.state) != "ready") return std::nullopt;
    if (minutes < 1 || minutes > 180) return std::nullopt;
    // The script ends in a toggle, which starts the timer only because the state was checked to be
    // "ready" above; a running one would pause.
    web.callIfReady(presetScript(minutes, snapshot->presets));
    return TimerOutcome{"play.fill", "Timer started", clockText(minutes * 60)};
}

morvane::Task<std::optional<NextSessionStart>> startNextSession(WebController& web) {
    co_await web.waitUntilReady(WebController::kReadyWaitSeconds);
    // Checked after the wait, whose end alone does not tell that the planner is signed in and
    // unlocked.
    if (!readySnapshot(web)) co_return std::nullopt;
    const std::optional<WebView::Result> answer =
        co_await web.askIfReady("return JSON.stringify(window.__plannerStartNextSession())", {});
    if (!answer || answer->error || !answer->value || !answer->value->stringValue()) co_return std::nullopt;
    co_return NextSessionStart::decode(*answer->value->stringValue());
}

std::string presetKind(std::int64_t mins, const std::vector<PlannerSnapshot::Preset>& presets) {
    static const std::unique_ptr<icu::RegexPattern> pattern =
        morvane::icusupport::compiledPattern("break|rest|pause", UREGEX_CASE_INSENSITIVE, "the break preset pattern");
    for (const PlannerSnapshot::Preset& preset : presets) {
        // A preset of the right length without a matching label does not end the search: with
        // "Quick" and "Short break" both at 5 minutes, the kind is "break".
        if (preset.mins == mins &&
            morvane::icusupport::finds(*pattern, morvane::icusupport::unicodeString(preset.label)))
            return "break";
    }
    return "focus";
}

std::string presetScript(std::int64_t mins, const std::vector<PlannerSnapshot::Preset>& presets) {
    return "timerSet(" + std::to_string(mins) + ", '" + presetKind(mins, presets) + "'); timerToggle()";
}

std::string clockText(std::int64_t seconds) {
    char text[48];
    std::snprintf(text, sizeof text, "%02" PRId64 ":%02" PRId64, seconds / 60, seconds % 60);
    return text;
}

}  // namespace talvor::StudyTimer
