// The run as other devices of the same student see it: a JSON text under the settings'
// "liveTimer", written after each saved change and taken over when another device's
// version arrives.
#include <cmath>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Logic/Timer/StudyTimer/StudyTimer.h"

namespace morvane {
namespace {

// Whether two record values describe the same thing: scalars of one kind that are equal
// (NaN never is); arrays and objects never match.
bool sameShared(const JSONValue& a, const JSONValue& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case JSONValue::Kind::boolean:
        return *a.boolValue() == *b.boolValue();
    case JSONValue::Kind::number:
        return *a.numberValue() == *b.numberValue();
    case JSONValue::Kind::string:
        return *a.stringValue() == *b.stringValue();
    case JSONValue::Kind::null:
        return true;
    default:
        return false;
    }
}

JSONValue memberOrNull(const JSONObject& object, std::string_view key) { return object[key].value_or(JSONValue()); }

}  // namespace

JSONObject StudyTimer::describe() const {
    JSONObject d{{"total", total_},
                 {"classId", textOrNull(classId_)},
                 {"sessionId", textOrNull(sessionId_)},
                 {"by", by_},
                 {"run", JS::truthy(run_) ? run_ : JSONValue(nullptr)}};
    const std::string state = uiState();
    if (state == "running") {
        d.set("state", "running");
        d.set("endAt", endAt_);
    } else if (state == "paused") {
        d.set("state", "paused");
        d.set("secs", secs_);
    } else {
        d.set("state", "idle");
    }
    return d;
}

void StudyTimer::publish() {
    if (adopting_) return;
    if (!host_.userId()) return;
    if (host_.sharingBlocked()) return;
    const JSONObject d = describe();
    if (JS::strictEquals(d["state"], JSONValue("idle"))) {
        if (!linked_) return;
        assign(linked_, false, "linked");
        if (quietIdle_) {
            assign(quietIdle_, false, "quietIdle");
            return;
        }
    } else {
        assign(linked_, true, "linked");
    }
    if (const std::optional<JSONObject> r = sharedRead()) {
        bool matches = true;
        for (const std::string_view key : sharedFields) {
            if (!sameShared(memberOrNull(*r, key), memberOrNull(d, key))) {
                matches = false;
                break;
            }
        }
        if (matches) {
            assign(sharedId_, memberOrNull(*r, "id"), "sharedId");
            return;
        }
    }
    const double now = host_.context().now();
    const JSONValue id(stampedId('t', 7));
    JSONObject record{{"v", 1}, {"id", id}, {"at", now}};
    for (const auto& [key, value] : d) record.set(key, value);
    assign(sharedId_, id, "sharedId");
    std::string text;
    JSONWriter::write(JSONValue(std::move(record)), text);
    changeSettings("liveTimer", JSONValue(std::move(text)));
}

std::optional<JSONObject> StudyTimer::sharedRead() const {
    const std::optional<JSONValue> stored = setting("liveTimer");
    if (!stored || !stored->stringValue() || stored->stringValue()->empty()) return std::nullopt;
    std::optional<JSONValue> parsed = JSONParser::parseOrNothing(*stored->stringValue());
    if (!parsed) return std::nullopt;
    std::optional<JSONObject> record = std::move(*parsed).objectValue();
    if (!record) return std::nullopt;
    const auto state = (*record)["state"];
    const bool knownState = state && state->stringValue() &&
                            (*state->stringValue() == "running" || *state->stringValue() == "paused" ||
                             *state->stringValue() == "idle");
    if (!JS::strictEquals((*record)["v"], JSONValue(1)) || !JS::truthy((*record)["id"]) || !knownState) {
        return std::nullopt;
    }
    return record;
}

bool StudyTimer::adoptShared(bool force) {
    if (!restored_ && !force) return false;
    const std::optional<JSONObject> found = sharedRead();
    if (!found) return false;
    const JSONObject& r = *found;
    if (!force && JS::strictEquals(r["id"], sharedId_)) return false;
    assign(sharedId_, memberOrNull(r, "id"), "sharedId");
    const JSONValue who = JS::truthy(r["by"]) ? *r["by"] : JSONValue(device_);
    const bool mine = JS::strictEquals(who, JSONValue(device_));
    const std::string state = *r["state"]->stringValue();

    assign(adopting_, true, "adopting");
    stopTicking();
    assign(running_, false, "running");
    if (!(state == "running" && mine)) assign(pushSet_, false, "pushSet");
    if (JS::greaterThan(r["total"], JSONValue(0))) assign(total_, JS::toNumber(r["total"]), "total");
    assign(classId_, knownClass(r["classId"]), "classId");
    assign(sessionId_, openSession(r["sessionId"]), "sessionId");
    assign(by_, who, "by");
    assign(run_, JS::truthy(r["run"]) ? *r["run"] : JSONValue(""), "run");

    const double e = JS::toNumber(r["endAt"]);
    const double now = host_.context().now();
    double m = 0;
    if (state == "running" && e - now > 999) {
        assign(secs_, std::ceil((e - host_.context().now()) / 1000), "secs");
        assign(linked_, true, "linked");
        toggle();
        assign(endAt_, e, "endAt");
        host_.clearTimer(endTimeout_);
        if (hasTick_) armEndTimeout(e - host_.context().now() + kEndSlack);
    } else if (state == "running") {
        if (mine && now - e < kLateLogLimit && !runLogged(r["run"])) {
            m = JS::round(total_ / 60);
            logFinished(m);
            markLogged(r["run"]);
        }
        assign(sessionId_, std::optional<std::string>(), "sessionId");
        assign(secs_, total_, "secs");
        assign(linked_, JS::truthy(JSONValue(m)), "linked");
    } else if (state == "paused") {
        const double rounded = JS::round(JS::toNumber(r["secs"]));
        const double s = JS::truthy(JSONValue(rounded)) ? rounded : 1;
        assign(secs_, JS::max(1, JS::min(s, total_)), "secs");
        assign(linked_, true, "linked");
    } else {
        assign(secs_, total_, "secs");
        assign(linked_, false, "linked");
    }
    if (!alarmRinging_ && !running_) keepAwake(false);
    assign(adopting_, false, "adopting");
    if (mine && running_) keepAwake(true);
    renderUI();
    syncControls();
    if (JS::truthy(JSONValue(m))) {
        toastFinishedWhileClosed(m);
    }
    return true;
}

void StudyTimer::syncControls() {
    const std::string state = uiState();
    const std::string label = state == "running" ? "Pause" : state == "paused" ? "Resume" : "Start";
    const std::string icon = state == "running" ? "pause" : "play";
    updateModal([&](Modal& modal) {
        modal.playLabel = label;
        modal.playIcon = icon;
    });
    pipSetLabel(label);
    setPillIcon(icon);
    if (state == "ready") {
        hidePill();
    } else if (state == "running" && !modal_) {
        showPill();
    }
    if (modal_) {
        std::optional<std::string> title;
        if (sessionId_) {
            if (const std::optional<JSONValue> session = planSession(JSONValue(*sessionId_))) {
                const auto stored = (*session->objectValue())["title"];
                title = stored && !stored->isNull() ? JS::toString(stored) : std::string();
            }
        }
        updateModal([&](Modal& modal) { modal.linkedTitle = title; });
    }
    refreshChips();
}

}  // namespace morvane
