// The run's copy in local storage: saved after every change that matters, read back once
// at start-up, and the marker that keeps a run from being logged twice.
#include <cmath>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Logic/Timer/StudyTimer/StudyTimer.h"

namespace morvane {
namespace {

// saveState compares these texts to detect a change, which relies on the fields being set in the
// same order each time.
std::string compact(const JSONObject& object) {
    std::string out;
    JSONWriter::write(JSONValue(object), out);
    return out;
}

}  // namespace

JSONValue StudyTimer::textOrNull(const std::optional<std::string>& text) {
    return text ? JSONValue(*text) : JSONValue(nullptr);
}

// Gives the class only while the document still has it, so a restored run does not point to a
// deleted class.
std::optional<std::string> StudyTimer::knownClass(OptionalRef<const JSONValue> stored) const {
    if (!stored || !stored->stringValue() || stored->stringValue()->empty()) return std::nullopt;
    if (!host_.data().planClass(*stored->stringValue())) return std::nullopt;
    return *stored->stringValue();
}

// A session that is done or gone gives no link, so a restored run cannot tick it off again. The
// result of planSession is used as an object without a check, so it must yield nothing but
// objects.
std::optional<std::string> StudyTimer::openSession(OptionalRef<const JSONValue> stored) const {
    if (!JS::truthy(stored)) return std::nullopt;
    const std::optional<JSONValue> session = planSession(*stored);
    if (!session || JS::truthy((*session->objectValue())["done"])) return std::nullopt;
    return JS::toString((*session->objectValue())["id"]);
}

void StudyTimer::toastFinishedWhileClosed(double minutes) {
    std::string message = "Your ";
    message += jsNumberString(minutes) + "-minute timer finished while Planner was closed. It still counts.";
    host_.toast(message, "success");
}

void StudyTimer::saveState() {
    // Before restore() has run, the fields hold start-up values, and saving them would overwrite
    // the run still waiting in storage.
    if (!run_.restored) return;
    JSONObject record{{"v", 1},
                      {"uid", textOrNull(host_.userId())},
                      {"total", run_.total},
                      {"classId", textOrNull(run_.classId)},
                      {"sessionId", textOrNull(run_.sessionId)}};
    // A running record holds the end time, not the remaining seconds. It therefore stays the same
    // from tick to tick, and the signature check below stops a write every second.
    if (run_.running) {
        record.set("running", true);
        record.set("endAt", run_.endAt);
    } else {
        record.set("secs", run_.secs);
    }
    std::string signature = compact(record);
    if (signature == run_.stateSig) return;
    run_.stateSig = std::move(signature);
    // Published first, so that "rev" below names the record this publish chose.
    publish();
    // These fields are added after the signature was taken; with "at" included, each call would
    // look like a change.
    record.set("rev", sharing_.sharedId);
    record.set("by", sharing_.by);
    record.set("run", run_.id);
    record.set("at", host_.context().now());
    host_.storageSet(stateKey, compact(record));
}

// Storage holds one identifier, the last one marked, so this recognises just the latest logged
// run. The comparison is strict against text, so an identifier that is not text does not match.
bool StudyTimer::runLogged(const std::optional<JSONValue>& run) {
    if (!JS::truthy(run)) return false;
    const std::optional<std::string> stored = host_.storageGet(loggedKey);
    return stored && JS::strictEquals(JSONValue(*stored), run);
}

void StudyTimer::markLogged(const std::optional<JSONValue>& run) {
    if (!JS::truthy(run)) return;
    host_.storageSet(loggedKey, JS::toString(run));
}

void StudyTimer::restore() {
    if (run_.restored) return;
    // Set before anything is read, so that saveState is no longer held back during the rest of the
    // restore and a second call returns at once.
    assign(run_.restored, true, "restored");

    std::optional<JSONObject> saved;
    if (const std::optional<std::string> text = host_.storageGet(stateKey)) {
        // An unreadable record counts as none.
        if (auto parsed = JSONParser::parseOrNothing(*text)) saved = std::move(*parsed).objectValue();
    }
    if (saved) {
        const std::optional<std::string> user = host_.userId();
        // A record without a user, or one read while nobody is signed in, is not taken as foreign.
        const bool foreignUser =
            JS::truthy((*saved)["uid"]) && user && !JS::strictEquals((*saved)["uid"], JSONValue(*user));
        if (!JS::strictEquals((*saved)["v"], JSONValue(1)) || !JS::greaterThan((*saved)["total"], JSONValue(0)) ||
            foreignUser) {
            saved.reset();
        }
    }

    // A shared record wins unless the local one is at least as new and was not saved against it.
    // With local time 200, shared time 150 and a "rev" other than the shared id, the local record
    // stays; with "rev" equal to that id, the shared one is adopted.
    if (const std::optional<JSONObject> shared = sharedRead()) {
        const double sharedAt = JS::truthy((*shared)["at"]) ? JS::toNumber((*shared)["at"]) : 0;
        bool keepSaved = false;
        if (saved) {
            const double savedAt = JS::truthy((*saved)["at"]) ? JS::toNumber((*saved)["at"]) : 0;
            // The local record is newer than a shared record it never saw.
            keepSaved = !JS::strictEquals((*saved)["rev"], (*shared)["id"]) && sharedAt <= savedAt;
        }
        if (!keepSaved) {
            if (!saved && JS::strictEquals((*shared)["state"], JSONValue("idle"))) return;
            (void)adoptShared(true);
            return;
        }
    } else if (!saved) {
        return;
    }
    const JSONObject& record = *saved;

    assign(sharing_.by, JSONValue(sharing_.device), "by");
    // The stored identifier is kept, so that the logged marker still recognises the run after a
    // restart.
    assign(run_.id, JS::truthy(record["run"]) ? *record["run"] : newRun(), "run");
    assign(run_.total, JS::toNumber(record["total"]), "total");
    assign(run_.classId, knownClass(record["classId"]), "classId");
    assign(run_.sessionId, openSession(record["sessionId"]), "sessionId");

    if (!JS::truthy(record["running"])) {
        const double s = JS::truthy(record["secs"]) ? JS::toNumber(record["secs"]) : 0;
        // The remainder is held between 0 and the total: with a total of 1500, a stored 2000 gives
        // 1500. Zero or NaN is replaced by the full length below.
        const double kept = JS::max(0, JS::min(s, run_.total));
        assign(run_.secs, JS::truthy(JSONValue(kept)) ? kept : run_.total, "secs");
        renderUI();
        return;
    }
    const double endAt = JS::toNumber(record["endAt"]);
    if (!std::isfinite(endAt)) {
        // A running record without a usable end: back as a ready run of its full length,
        // rather than a countdown to a NaN end.
        assign(run_.secs, run_.total, "secs");
        renderUI();
        return;
    }
    const double left = std::ceil((endAt - host_.context().now()) / 1000);
    if (left > 0) {
        // toggle() computes a new end from these whole seconds, so 90.4 seconds left resume as 91.
        // Being below the total, they also let the run keep its identifier.
        assign(run_.secs, left, "secs");
        toggle();
        showPill();
        return;
    }
    const double ago = host_.context().now() - endAt;
    const double m = JS::round(run_.total / 60);
    // The run ended while the app was closed. It is logged here if the end is recent enough,
    // another device did not save it, and it is not marked as logged yet.
    if (ago < kLateLogLimit) {
        const auto savedBy = record["by"];
        const bool otherDevice = JS::truthy(savedBy) && !JS::strictEquals(savedBy, JSONValue(sharing_.device));
        // The record's own identifier is asked, since run_.id may be one newly made above for a
        // record that had none.
        if (!otherDevice && !runLogged(record["run"])) {
            logFinished(m);
            markLogged(record["run"]);
            toastFinishedWhileClosed(m);
        }
    }
    // Logged or not, the finished run gives up its session and returns to its full length, ready
    // to start.
    assign(run_.sessionId, std::optional<std::string>(), "sessionId");
    assign(run_.secs, run_.total, "secs");
    renderUI();
}

}  // namespace morvane
