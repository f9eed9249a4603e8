// The end-of-run push the planner's server sends while the planner is closed (two fields of
// the cloud document), and the local notification at the end of a run.
#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Logic/Timer/StudyTimer/StudyTimer.h"

namespace morvane {

// Nothing is scheduled unless a user is signed in, at least one push subscription exists and
// notifications are not switched off. The write itself waits for a later turn of the main loop.
void StudyTimer::schedulePush(double at, double minutes, std::string_view kind) {
    if (!host_.userId()) return;
    const PlannerData data = host_.data();
    const auto subscriptions = data["pushSubscriptions"];
    if (!subscriptions || !subscriptions->isArray() || subscriptions->arrayValue()->empty()) return;
    if (settingIsFalse("notifications")) return;
    host_.runLater(weakly([at, minutes, kind = std::string(kind)](StudyTimer& timer) {
        // Paused, restarted or changed meanwhile: the request is stale.
        if (!timer.run_.running || !(timer.run_.endAt == at)) return;
        std::string payload;
        // The payload is stored as JSON text in a single string field, not as a nested object.
        JSONWriter::write(JSONValue(JSONObject{{"endpoint", ""}, {"mins", minutes}, {"kind", kind}}), payload);
        FieldWrites fields;
        fields.emplace("timerPushAt", FieldWrite::value(at));
        fields.emplace("timerPush", FieldWrite::value(JSONValue(std::move(payload))));
        // pushSet rises only once the write has succeeded. The callback holds the timer weakly
        // because the reply may come after the timer is gone.
        const StudyTimerHost::Action confirmed =
            timer.weakly([](StudyTimer& t) { t.assign(t.run_.pushSet, true, "pushSet"); });
        timer.host_.writeCloudFields(std::move(fields), [confirmed](bool ok) {
            if (ok) confirmed();
        });
    }));
}

// With no confirmed push and no linked sharing there is nothing to withdraw. The flag drops before
// the reply, whose outcome is ignored.
void StudyTimer::cancelPush() {
    if (!run_.pushSet && !sharing_.linked) return;
    if (!host_.userId()) return;
    assign(run_.pushSet, false, "pushSet");
    FieldWrites fields;
    fields.emplace("timerPushAt", FieldWrite::deleteField());
    fields.emplace("timerPush", FieldWrite::deleteField());
    host_.writeCloudFields(std::move(fields), [](bool) {});
}

void StudyTimer::enablePushFinished(bool ok, std::string_view message) {
    if (!ok) {
        host_.toast(message, "error");
        return;
    }
    // The setting must change first, because schedulePush below returns early while notifications
    // are off.
    changeSettings("notifications", true);
    host_.toast("Notifications on. You\u2019ll get one when the timer ends.", "success");
    updateModal([](Modal& modal) { modal.pushHint = false; });
    // A run already under way gets its push now, for the end time it already has.
    if (run_.running) schedulePush(run_.endAt, JS::round(run_.total / 60), kindOf(run_.total));
}

// The text is built at once, so later changes to the timer cannot alter it; any kind other than
// "break" gets the session wording.
void StudyTimer::notifyEnd(double minutes, std::string_view kind) {
    const std::string body = jsNumberString(minutes) + (kind == "break" ? " min break done. Back to it."
                                                                        : " min session done. Time for a break.");
    host_.runLater(weakly([body](StudyTimer& timer) {
        timer.host_.perform(StudyTimerEffects::NotifyEnd{"Time\u2019s up", body});
    }));
}

}  // namespace morvane
