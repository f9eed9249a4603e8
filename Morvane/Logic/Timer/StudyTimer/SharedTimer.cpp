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

// A missing member and a stored null both come back as null, so a paused record and a paused
// description, neither with an "endAt", still match on it.
JSONValue memberOrNull(const JSONObject& object, std::string_view key) {
    return object[key].value_or(JSONValue());
}

}  // namespace

// A running timer is described by its end time and a paused one by its seconds left, so the result
// doesn't change from tick to tick. The "ready" of uiState() becomes "idle", and an empty run id
// becomes null.
JSONObject StudyTimer::describe() const {
    JSONObject d{{"total", run_.total},
                 {"classId", textOrNull(run_.classId)},
                 {"sessionId", textOrNull(run_.sessionId)},
                 {"by", sharing_.by},
                 {"run", JS::truthy(run_.id) ? run_.id : JSONValue(nullptr)}};
    const std::string state = uiState();
    if (state == "running") {
        d.set("state", "running");
        d.set("endAt", run_.endAt);
    } else if (state == "paused") {
        d.set("state", "paused");
        d.set("secs", run_.secs);
    } else {
        d.set("state", "idle");
    }
    return d;
}

void StudyTimer::publish() {
    // adoptShared() holds this flag while it applies a record, so a publish reached from there
    // doesn't write the same run back under a new id.
    if (sharing_.adopting) return;
    if (!host_.userId()) return;
    if (host_.sharingBlocked()) return;
    const JSONObject d = describe();
    if (JS::strictEquals(d["state"], JSONValue("idle"))) {
        // Going idle is published once: the first idle call clears linked and goes on, later ones
        // stop here. A set quietIdle uses up that call without a write.
        if (!sharing_.linked) return;
        assign(sharing_.linked, false, "linked");
        if (run_.quietIdle) {
            assign(run_.quietIdle, false, "quietIdle");
            return;
        }
    } else {
        assign(sharing_.linked, true, "linked");
    }
    if (const std::optional<JSONObject> r = sharedRead()) {
        bool matches = true;
        for (const std::string_view key : sharedFields) {
            // "id" and "at" are not among sharedFields, so a stored record that already tells this
            // state is kept and only its id is taken over.
            if (!sameShared(memberOrNull(*r, key), memberOrNull(d, key))) {
                matches = false;
                break;
            }
        }
        if (matches) {
            assign(sharing_.sharedId, memberOrNull(*r, "id"), "sharedId");
            return;
        }
    }
    const double now = host_.context().now();
    const JSONValue id(stampedId('t', 7));
    JSONObject record{{"v", 1}, {"id", id}, {"at", now}};
    for (const auto& [key, value] : d) record.set(key, value);
    // Set before the write, so that an adoptShared(false) brought on by the changed document finds
    // its own id and returns.
    assign(sharing_.sharedId, id, "sharedId");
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
    const bool knownState =
        state && state->stringValue() &&
        (*state->stringValue() == "running" || *state->stringValue() == "paused" || *state->stringValue() == "idle");
    // Only "v", "id" and "state" are checked, and a "v" stored as the text "1" fails. Callers can
    // dereference the state text but must expect other members to be missing or of another kind.
    if (!JS::strictEquals((*record)["v"], JSONValue(1)) || !JS::truthy((*record)["id"]) || !knownState) {
        return std::nullopt;
    }
    return record;
}

bool StudyTimer::adoptShared(bool force) {
    if (!run_.restored && !force) return false;
    const std::optional<JSONObject> found = sharedRead();
    if (!found) return false;
    const JSONObject& r = *found;
    // An equal id was written or taken over here before. With force this check and the one for
    // restored are passed over, but a valid record is still needed.
    if (!force && JS::strictEquals(r["id"], sharing_.sharedId)) return false;
    assign(sharing_.sharedId, memberOrNull(r, "id"), "sharedId");
    const JSONValue who = JS::truthy(r["by"]) ? *r["by"] : JSONValue(sharing_.device);
    const bool mine = JS::strictEquals(who, JSONValue(sharing_.device));
    const std::string state = *r["state"]->stringValue();

    // No return lies between here and the line that clears the flag; one added there must clear it
    // too, or publish() stays silent.
    assign(sharing_.adopting, true, "adopting");
    stopTicking();
    assign(run_.running, false, "running");
    if (!(state == "running" && mine)) assign(run_.pushSet, false, "pushSet");
    if (JS::greaterThan(r["total"], JSONValue(0))) assign(run_.total, JS::toNumber(r["total"]), "total");
    assign(run_.classId, knownClass(r["classId"]), "classId");
    assign(run_.sessionId, openSession(r["sessionId"]), "sessionId");
    assign(sharing_.by, who, "by");
    assign(run_.id, JS::truthy(r["run"]) ? *r["run"] : JSONValue(""), "run");

    const double e = JS::toNumber(r["endAt"]);
    const double now = host_.context().now();
    double m = 0;
    // With 90400 ms left, secs becomes 91; with 999 ms or less the run counts as over. A missing
    // "endAt" becomes NaN, fails this test and the twelve-hour test below, and so ends the run
    // unlogged.
    if (state == "running" && e - now > 999) {
        assign(run_.secs, std::ceil((e - host_.context().now()) / 1000), "secs");
        assign(sharing_.linked, true, "linked");
        toggle();
        // Set after toggle(), so that the record's exact end wins: secs was rounded up, and an end
        // counted from it could fall almost a second late.
        assign(run_.endAt, e, "endAt");
        host_.clearTimer(ticking_.endTimeout);
        if (ticking_.hasTick) armEndTimeout(e - host_.context().now() + kEndSlack);
    } else if (state == "running") {
        // Only the device the run belongs to logs it, and markLogged() keeps a record that is read
        // again from adding a second entry. A total of 1500 gives m = 25.
        if (mine && now - e < kLateLogLimit && !runLogged(r["run"])) {
            m = JS::round(run_.total / 60);
            logFinished(m);
            markLogged(r["run"]);
        }
        assign(run_.sessionId, std::optional<std::string>(), "sessionId");
        assign(run_.secs, run_.total, "secs");
        // After a logged run linked stays true, which lets a later publish() write the idle state;
        // m = 0, as for a total of 20 seconds, makes it false.
        assign(sharing_.linked, JS::truthy(JSONValue(m)), "linked");
    } else if (state == "paused") {
        // A missing or zero "secs" becomes 1, and the clamp below keeps it within the run: 1800
        // with a total of 1500 gives 1500.
        const double rounded = JS::round(JS::toNumber(r["secs"]));
        const double s = JS::truthy(JSONValue(rounded)) ? rounded : 1;
        assign(run_.secs, JS::max(1, JS::min(s, run_.total)), "secs");
        assign(sharing_.linked, true, "linked");
    } else {
        assign(run_.secs, run_.total, "secs");
        assign(sharing_.linked, false, "linked");
    }
    if (!alarm_.ringing && !run_.running) keepAwake(false);
    assign(sharing_.adopting, false, "adopting");
    if (mine && run_.running) keepAwake(true);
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
    } else if (state == "running" && !views_.modal) {
        showPill();
    }
    if (views_.modal) {
        // No title means no session was found; a session without a title gives an empty text
        // instead.
        std::optional<std::string> title;
        if (run_.sessionId) {
            if (const std::optional<JSONValue> session = planSession(JSONValue(*run_.sessionId))) {
                const auto stored = (*session->objectValue())["title"];
                title = stored && !stored->isNull() ? JS::toString(stored) : std::string();
            }
        }
        updateModal([&](Modal& modal) { modal.linkedTitle = title; });
    }
    refreshChips();
}

}  // namespace morvane
