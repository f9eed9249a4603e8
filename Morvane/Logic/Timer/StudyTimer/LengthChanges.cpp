// Changing a run's length or link from outside the play button.
#include <cmath>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSNumber.h"
#include "Morvane/Logic/PlannerLogic.h"
#include "Morvane/Logic/Timer/StudyTimer/StudyTimer.h"

namespace morvane {

void StudyTimer::set(double minutes) {
    unlinkSession();
    stopTicking();
    assign(running_, false, "running");
    cancelPush();
    if (!alarmRinging_) keepAwake(false);
    assign(secs_, minutes * 60, "secs");
    assign(total_, minutes * 60, "total");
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
    if (sessionId_ && JS::strictEquals(JSONValue(*sessionId_), JSONValue(id))) {
        openToolsModal();
        return;
    }
    if (running_) {
        openToolsModal();
        host_.toast("A timer is already running. End or discard it first to start this session.", "info");
        return;
    }
    // A session without a usable length runs for the start-up length, not for NaN minutes.
    const double minutes = JS::toNumber((*session)["minutes"]);
    set(std::isfinite(minutes) ? minutes : startupLength() / 60);
    assign(sessionId_, std::optional<std::string>(id), "sessionId");
    const auto classId = (*session)["classId"];
    if (classId && classId->stringValue() && host_.data().planClass(*classId->stringValue())) {
        assign(classId_, std::optional<std::string>(*classId->stringValue()), "classId");
    }
    openToolsModal();
    toggle();
    host_.perform(StudyTimerEffects::RenderPage{});
}

double StudyTimer::startupLength() const {
    const std::optional<JSONValue> focus = setting("timerFocus");
    return JS::truthy(focus) ? JS::toNumber(focus) * 60 : 1500;
}

void StudyTimer::applyStartupLength() {
    const double length = startupLength();
    assign(secs_, length, "secs");
    assign(total_, length, "total");
}

void StudyTimer::addMinutes(double minutes) {
    if (!running_ && secs_ <= 0) assign(secs_, total_, "secs");
    const double left = running_ ? JS::max(0, std::ceil((endAt_ - host_.context().now()) / 1000)) : secs_;
    const double add = JS::min(minutes * 60, maxSecs - left);
    // NaN minutes are refused like a full timer, rather than turning the length into NaN.
    if (!(add > 0)) {
        host_.toast("The timer tops out at 3 hours", "info");
        return;
    }
    assign(total_, total_ + add, "total");
    assign(secs_, left + add, "secs");
    if (running_) {
        assign(by_, JSONValue(device_), "by");
        assign(endAt_, endAt_ + add * 1000, "endAt");
        host_.clearTimer(endTimeout_);
        if (hasTick_) armEndTimeout(endAt_ - host_.context().now() + kEndSlack);
        schedulePush(endAt_, JS::round(total_ / 60), kindOf(total_));
    }
    renderUI();
    refreshChips();
}

void StudyTimer::discard() {
    if (uiState() == "ready") return;
    const double t = total_;
    const double left = total_ - studiedSecs();
    const JSONValue run = run_;
    const std::optional<std::string> classId = classId_, sessionId = sessionId_;
    reset();
    const double m = JS::round((t - left) / 60);
    std::string message = "Timer discarded";
    if (m >= 1) (message = "Discarded ") += jsNumberString(m) + " min";
    // The undo brings the run back paused, unless another run started meanwhile.
    host_.toastAction(message, "Undo", weakly([t, left, run, classId, sessionId](StudyTimer& timer) {
                          if (timer.uiState() != "ready") return;
                          timer.assign(timer.total_, t, "total");
                          timer.assign(timer.secs_, JS::max(1, left), "secs");
                          timer.assign(timer.run_, run, "run");
                          timer.assign(timer.by_, JSONValue(timer.device_), "by");
                          timer.assign(timer.classId_, classId, "classId");
                          const JSONValue linked = sessionId ? JSONValue(*sessionId) : JSONValue();
                          timer.assign(timer.sessionId_,
                                       sessionId ? timer.openSession(OptionalRef<const JSONValue>(&linked)) : std::nullopt,
                                       "sessionId");
                          timer.renderUI();
                          timer.syncControls();
                      }));
}

void StudyTimer::appVisible() {
    if (!popOut_ || !popOut_->automatic) return;
    assign(popOut_, std::optional<PopOut>(), "popOut");
    host_.perform(StudyTimerEffects::PipClose{});
}

void StudyTimer::appHidden() {
    if ((running_ || alarmRinging_) && !popOut_) openPopOut(true);
}

void StudyTimer::reset() {
    stopTicking();
    assign(running_, false, "running");
    cancelPush();
    if (!alarmRinging_) keepAwake(false);
    assign(secs_, total_, "secs");
    renderUI();
    hidePill();
    updateModal([](Modal& modal) {
        modal.playLabel = "Start";
        modal.playIcon = "play";
    });
    pipSetLabel("Start");
}

void StudyTimer::unlinkSession() {
    if (!sessionId_) return;
    assign(sessionId_, std::optional<std::string>(), "sessionId");
    updateModal([](Modal& modal) { modal.linkedTitle.reset(); });
}

}  // namespace morvane
