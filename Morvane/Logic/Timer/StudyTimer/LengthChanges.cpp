// Changing a run's length or link from outside the play button.
#include <cmath>

#include "Morvane/JSON/JS.h"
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
