/*
 * Gives the timer its device id and the helpers that its other parts build on. The id is read from
 * local storage, or made once and stored there, and it is the first author of the shared run.
 * Whether the timer is running, paused or ready is worked out from the run's fields on each call
 * and not stored. Settings and plan sessions are likewise read afresh from the host's document,
 * and settings are written back through its mutate().
 */
#include "Morvane/Logic/Timer/StudyTimer/StudyTimer.h"

#include <cmath>

#include "Morvane/JSON/JS.h"
#include "Morvane/Logic/Timer/JSNumbers.h"

namespace morvane {

StudyTimer::StudyTimer(StudyTimerHost& host) : host_(host), liveness_(std::make_shared<Liveness>(Liveness{this})) {
    const std::optional<std::string> stored = host_.storageGet(deviceKey);
    if (stored && !stored->empty()) {
        sharing_.device = *stored;
    } else {
        // "d", the clock in base 36, then up to six digits of a random fraction.
        sharing_.device = stampedId('d', 8);
        host_.storageSet(deviceKey, sharing_.device);
    }
    sharing_.by = JSONValue(sharing_.device);
}

StudyTimer::~StudyTimer() {
    liveness_->timer = nullptr;
}

StudyTimerHost::Action StudyTimer::weakly(std::function<void(StudyTimer&)> body) const {
    // The action holds only a weak handle and never the timer itself, so waiting actions neither
    // keep the handle alive nor reach a destroyed timer.
    return [weak = std::weak_ptr<Liveness>(liveness_), body = std::move(body)] {
        const std::shared_ptr<Liveness> alive = weak.lock();
        if (alive && alive->timer) body(*alive->timer);
    };
}

std::string StudyTimer::uiState() const {
    if (run_.running) return "running";
    if (run_.secs > 0 && run_.total > run_.secs) return "paused";
    return "ready";
}

double StudyTimer::studiedSecs() const {
    // While running, the time left comes from endAt and not from secs, which may lag behind: 90400
    // ms left of 1500 seconds counts as 91, so 1409 were studied.
    const double left = run_.running ? JS::max(0, std::ceil((run_.endAt - host_.context().now()) / 1000)) : run_.secs;
    return JS::max(0, run_.total - left);
}

std::string StudyTimer::kindOf(double secs) const {
    const double m = JS::round(secs / 60);
    const std::optional<JSONValue> stored = setting("timerBreak");
    // A stored 0 or null also falls back to 5. A length of 290 seconds rounds to 5 minutes and is
    // then a "break".
    const JSONValue breakMinutes = JS::truthy(stored) ? *stored : JSONValue(5);
    return JS::strictEquals(JSONValue(m), breakMinutes) ? "break" : "focus";
}

std::string StudyTimer::fmt(double seconds) {
    return JS::padStart(std::floor(seconds / 60), 2) + ":" + JS::padStart(JS::rem(seconds, 60), 2);
}

std::optional<JSONValue> StudyTimer::planSession(const std::optional<JSONValue>& id) const {
    if (!id) return std::nullopt;
    const JSONValue plan = host_.data().plan();
    const auto planObject = plan.objectValue();
    if (!planObject) return std::nullopt;
    const auto sessions = (*planObject)["sessions"];
    if (!sessions || !sessions->isArray()) return std::nullopt;
    for (const JSONValue& session : *sessions->arrayValue()) {
        const auto object = session.objectValue();
        if (!object) continue;
        const auto sessionId = (*object)["id"];
        // Compared strictly, so a numeric id 7 doesn't match "7". What is returned is an object in
        // every case, which syncControls() relies on when it dereferences it.
        if (sessionId && JS::strictEquals(*sessionId, *id)) return session;
    }
    return std::nullopt;
}

JSONValue StudyTimer::newRun() {
    return JSONValue(stampedId('r', 6));
}

std::string StudyTimer::stampedId(char prefix, std::int64_t end) {
    // Built by appending: g++ 12 at -O3 misreads a text inserted in front of a temporary.
    std::string id(1, prefix);
    id += JS::toString(host_.context().now(), 36);
    // Starting at 2 drops the "0." of the fraction. An end of 6 leaves at most four digits, and a
    // short fraction fewer: 0.5 is "0.i" and adds just "i".
    id += JS::slice(JS::toString(host_.random(), 36), 2, end);
    return id;
}

std::optional<JSONValue> StudyTimer::setting(std::string_view name) const {
    const JSONValue settings = host_.data().settings();
    const auto object = settings.objectValue();
    if (!object) return std::nullopt;
    return (*object)[name];
}

bool StudyTimer::settingIsFalse(std::string_view name) const {
    const std::optional<JSONValue> stored = setting(name);
    return stored && stored->boolValue() && !*stored->boolValue();
}

void StudyTimer::changeSettings(std::string_view key, JSONValue value) {
    host_.mutate([&](PlannerData& data) {
        const JSONValue current = data.settings();
        // The other settings are copied along, so only this key changes; settings that are not an
        // object are replaced by a new one.
        JSONObject settings = current.objectValue() ? *current.objectValue() : JSONObject();
        settings.set(key, value);
        data.set("settings", JSONValue(std::move(settings)));
    });
}

void StudyTimer::updateModal(const std::function<void(Modal&)>& change) {
    if (!views_.modal) return;
    // The change is made on a copy so that assign() can compare old and new; edited in place, the
    // dialog would change without the observer being told.
    std::optional<Modal> next = views_.modal;
    change(*next);
    assign(views_.modal, std::move(next), "modal");
}

}  // namespace morvane
