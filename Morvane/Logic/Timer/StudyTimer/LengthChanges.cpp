// Changing a run's length or link from outside the play button.
#include <cmath>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSNumber.h"
#include "Morvane/Logic/PlannerLogic.h"
#include "Morvane/Logic/Timer/StudyTimer/StudyTimer.h"

namespace morvane {

// Stops whatever is running and loads a new length: 25 gives 1500 seconds in both fields. Having
// secs equal to total marks the run as not yet begun, which makes toggle give it a new identifier.
void StudyTimer::set(double minutes) {
    unlinkSession();
    stopTicking();
    assign(run_.running, false, "running");
    cancelPush();
    // A ringing alarm keeps the display on; playAlarm's own timeout lets it go later.
    if (!alarm_.ringing) keepAwake(false);
    assign(run_.secs, minutes * 60, "secs");
    assign(run_.total, minutes * 60, "total");
    refreshChips();
    updateModal([](Modal& modal) {
        modal.customHidden = true;
        modal.saveRow.reset();
    });
    renderUI();
    updateModal([](Modal& modal) {
        modal.playLabel = "Start";
        modal.playIcon = "play";
    });
    pipSetLabel("Start");
}

// An id that matches no live session is ignored. A session that is already linked just opens the
// dialog, and another running timer is left alone, so the code further down can rely on toggle
// starting a run instead of pausing one.
void StudyTimer::startSession(std::string_view id) {
    std::optional<JSONObject> session;
    for (const JSONValue& candidate : PlannerLogic::livePlanSessions(host_.data())) {
        const auto object = candidate.objectValue();
        const auto candidateId = object ? (*object)["id"] : OptionalRef<const JSONValue>();
        if (candidateId && candidateId->stringValue() && JS::strictEquals(candidateId, JSONValue(id))) {
            session = *object;
            break;
        }
    }
    if (!session) return;
    if (run_.sessionId && JS::strictEquals(JSONValue(*run_.sessionId), JSONValue(id))) {
        openToolsModal();
        return;
    }
    if (run_.running) {
        openToolsModal();
        host_.toast("A timer is already running. End or discard it first to start this session.", "info");
        return;
    }
    // A session without a usable length runs for the start-up length, not for NaN minutes.
    const double minutes = JS::toNumber((*session)["minutes"]);
    set(std::isfinite(minutes) ? minutes : startupLength() / 60);
    // The link is made after set(), which drops the link it finds.
    assign(run_.sessionId, std::optional<std::string>(id), "sessionId");
    const auto classId = (*session)["classId"];
    if (classId && classId->stringValue() && host_.data().planClass(*classId->stringValue())) {
        assign(run_.classId, std::optional<std::string>(*classId->stringValue()), "classId");
    }
    openToolsModal();
    toggle();
    host_.perform(StudyTimerEffects::RenderPage{});
}

// In seconds, from a setting in minutes: 50 gives 3000. A missing, null, zero or empty setting
// gives 1500, which is 25 minutes.
double StudyTimer::startupLength() const {
    const std::optional<JSONValue> focus = setting("timerFocus");
    return JS::truthy(focus) ? JS::toNumber(focus) * 60 : 1500;
}

void StudyTimer::applyStartupLength() {
    const double length = startupLength();
    assign(run_.secs, length, "secs");
    assign(run_.total, length, "total");
}

void StudyTimer::addMinutes(double minutes) {
    // An idle timer at zero is first refilled, so the minutes are added to the full length.
    if (!run_.running && run_.secs <= 0) assign(run_.secs, run_.total, "secs");
    // While running, secs is only as fresh as the last tick, so the remainder is taken from the
    // clock.
    const double left = run_.running ? JS::max(0, std::ceil((run_.endAt - host_.context().now()) / 1000)) : run_.secs;
    // The addition is cut to the room left under maxSecs: with 600 seconds of room, 15 minutes add
    // 600 seconds, not 900.
    const double add = JS::min(minutes * 60, maxSecs - left);
    // NaN minutes are refused like a full timer, rather than turning the length into NaN.
    if (!(add > 0)) {
        host_.toast("The timer tops out at 3 hours", "info");
        return;
    }
    // Total and remainder grow by the same amount, so the time studied is unchanged: 900 left of
    // 1500 plus 300 gives 1200 left of 1800, still 600 studied.
    assign(run_.total, run_.total + add, "total");
    assign(run_.secs, left + add, "secs");
    if (run_.running) {
        assign(sharing_.by, JSONValue(sharing_.device), "by");
        assign(run_.endAt, run_.endAt + add * 1000, "endAt");
        // The old timeout was set for the earlier end. The slack places the new one just after the
        // end, because a tick that came slightly early would round the remainder up to one second
        // and not finish the run.
        host_.clearTimer(ticking_.endTimeout);
        if (ticking_.hasTick) armEndTimeout(run_.endAt - host_.context().now() + kEndSlack);
        schedulePush(run_.endAt, JS::round(run_.total / 60), kindOf(run_.total));
    }
    renderUI();
    refreshChips();
}

// Total, remainder, identifier and links are copied before reset(), which sets secs back to the
// full length and so loses how far the run had come.
void StudyTimer::discard() {
    if (uiState() == "ready") return;
    const double t = run_.total;
    const double left = run_.total - studiedSecs();
    const JSONValue run = run_.id;
    const std::optional<std::string> classId = run_.classId, sessionId = run_.sessionId;
    reset();
    // The difference is the time studied: 1500 - 1100 is 400 seconds, shown as 7 min. Below half a
    // minute the message names no minutes.
    const double m = JS::round((t - left) / 60);
    std::string message = "Timer discarded";
    if (m >= 1) (message = "Discarded ") += jsNumberString(m) + " min";
    // The undo brings the run back paused, unless another run started meanwhile.
    host_.toastAction(message, "Undo", weakly([t, left, run, classId, sessionId](StudyTimer& timer) {
                          if (timer.uiState() != "ready") return;
                          timer.assign(timer.run_.total, t, "total");
                          // At least one second is kept, since toggle treats a run with nothing
                          // left as one to start over.
                          timer.assign(timer.run_.secs, JS::max(1, left), "secs");
                          timer.assign(timer.run_.id, run, "run");
                          timer.assign(timer.sharing_.by, JSONValue(timer.sharing_.device), "by");
                          timer.assign(timer.run_.classId, classId, "classId");
                          const JSONValue linked = sessionId ? JSONValue(*sessionId) : JSONValue();
                          // The session is looked up again, as it may have been ticked off or
                          // removed since the discard; the run then comes back without a link.
                          timer.assign(
                              timer.run_.sessionId,
                              sessionId ? timer.openSession(OptionalRef<const JSONValue>(&linked)) : std::nullopt,
                              "sessionId");
                          timer.renderUI();
                          timer.syncControls();
                      }));
}

// Closes just a pop-out that appHidden opened; one opened by hand has `automatic` false and stays.
void StudyTimer::appVisible() {
    if (!views_.popOut || !views_.popOut->automatic) return;
    assign(views_.popOut, std::optional<PopOut>(), "popOut");
    host_.perform(StudyTimerEffects::PipClose{});
}

void StudyTimer::appHidden() {
    if ((run_.running || alarm_.ringing) && !views_.popOut) openPopOut(true);
}

// Back to the full length, stopped. Total, class, identifier and session link are kept, so a
// caller that wants the link gone, such as end(), has to drop it itself.
void StudyTimer::reset() {
    stopTicking();
    assign(run_.running, false, "running");
    cancelPush();
    if (!alarm_.ringing) keepAwake(false);
    assign(run_.secs, run_.total, "secs");
    renderUI();
    hidePill();
    updateModal([](Modal& modal) {
        modal.playLabel = "Start";
        modal.playIcon = "play";
    });
    pipSetLabel("Start");
}

void StudyTimer::unlinkSession() {
    if (!run_.sessionId) return;
    assign(run_.sessionId, std::optional<std::string>(), "sessionId");
    updateModal([](Modal& modal) { modal.linkedTitle.reset(); });
}

}  // namespace morvane
