#include "Morvane/Logic/Timer/StudyTimer/StudyTimer.h"

#include <cmath>

#include "Morvane/JSON/JS.h"
#include "Morvane/Logic/Timer/JSNumbers.h"

namespace morvane {

StudyTimer::StudyTimer(StudyTimerHost& host) : host_(host), liveness_(std::make_shared<Liveness>(Liveness{this})) {
    const std::optional<std::string> stored = host_.storageGet(deviceKey);
    if (stored && !stored->empty()) {
        device_ = *stored;
    } else {
        // "d", the clock in base 36, then up to six digits of a random fraction.
        const double now = host_.context().now();
        device_ = "d" + JS::toString(now, 36) + JS::slice(JS::toString(host_.random(), 36), 2, 8);
        host_.storageSet(deviceKey, device_);
    }
    by_ = JSONValue(device_);
}

StudyTimer::~StudyTimer() { liveness_->timer = nullptr; }

StudyTimerHost::Action StudyTimer::weakly(std::function<void(StudyTimer&)> body) const {
    return [weak = std::weak_ptr<Liveness>(liveness_), body = std::move(body)] {
        const std::shared_ptr<Liveness> alive = weak.lock();
        if (alive && alive->timer) body(*alive->timer);
    };
}

std::string StudyTimer::uiState() const {
    if (running_) return "running";
    if (secs_ > 0 && total_ > secs_) return "paused";
    return "ready";
}

double StudyTimer::studiedSecs() const {
    const double left = running_ ? JS::max(0, std::ceil((endAt_ - host_.context().now()) / 1000)) : secs_;
    return JS::max(0, total_ - left);
}

std::string StudyTimer::kindOf(double secs) const {
    const double m = JS::round(secs / 60);
    const std::optional<JSONValue> stored = setting("timerBreak");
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
        if (sessionId && JS::strictEquals(*sessionId, *id)) return session;
    }
    return std::nullopt;
}

JSONValue StudyTimer::newRun() {
    const double now = host_.context().now();
    return JSONValue("r" + JS::toString(now, 36) + JS::slice(JS::toString(host_.random(), 36), 2, 6));
}

std::optional<JSONValue> StudyTimer::setting(std::string_view name) const {
    const JSONValue settings = host_.data().settings();
    const auto object = settings.objectValue();
    if (!object) return std::nullopt;
    return (*object)[name];
}

void StudyTimer::changeSettings(std::string_view key, JSONValue value) {
    host_.mutate([&](PlannerData& data) {
        const JSONValue current = data.settings();
        JSONObject settings = current.objectValue() ? *current.objectValue() : JSONObject();
        settings.set(key, value);
        data.set("settings", JSONValue(std::move(settings)));
    });
}

void StudyTimer::updateModal(const std::function<void(Modal&)>& change) {
    if (!modal_) return;
    std::optional<Modal> next = modal_;
    change(*next);
    assign(modal_, std::move(next), "modal");
}

}  // namespace morvane
