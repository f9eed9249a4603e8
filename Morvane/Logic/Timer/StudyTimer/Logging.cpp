// Writing a finished run's minutes into the document: its plan session ticked done with the
// minutes and the day, and the focus log credited for the session's class; without a session,
// the focus log for the timer's class, unless the run was a break.
#include "Morvane/JSON/JS.h"
#include "Morvane/Logic/FocusLog.h"
#include "Morvane/Logic/Timer/StudyTimer/StudyTimer.h"

namespace morvane {
namespace {

// The plan object and its sessions, with a position among them.
struct SessionSlot {
    JSONObject plan;
    JSONValue::Array sessions;
    std::size_t index = 0;
};

std::optional<SessionSlot> planSessions(const PlannerData& data) {
    const JSONValue plan = data.plan();
    const auto planObject = plan.objectValue();
    if (!planObject) return std::nullopt;
    const auto sessions = (*planObject)["sessions"];
    if (!sessions || !sessions->isArray()) return std::nullopt;
    return SessionSlot{*planObject, *sessions->arrayValue(), 0};
}

// The first session that is an object whose "id" is the text `id`.
std::optional<SessionSlot> findSession(const PlannerData& data, std::string_view id) {
    std::optional<SessionSlot> slot = planSessions(data);
    if (!slot) return std::nullopt;
    for (; slot->index < slot->sessions.size(); ++slot->index) {
        const auto object = slot->sessions[slot->index].objectValue();
        if (!object) continue;
        const auto sessionId = (*object)["id"];
        if (sessionId && sessionId->stringValue() && JS::strictEquals(sessionId, JSONValue(id))) return slot;
    }
    return std::nullopt;
}

// Changes the session at the slot's position and stores session, sessions and plan back.
void storeSession(PlannerData& data, SessionSlot& slot, const std::function<void(JSONObject&)>& change) {
    JSONObject session = *slot.sessions[slot.index].objectValue();
    change(session);
    slot.sessions[slot.index] = JSONValue(std::move(session));
    slot.plan.set("sessions", JSONValue(slot.sessions));
    data.set("plan", JSONValue(slot.plan));
}

}  // namespace

void StudyTimer::logFinished(double minutes) {
    const std::optional<std::string> sid = run_.sessionId;
    const std::optional<JSONValue> session = sid ? planSession(JSONValue(*sid)) : std::nullopt;
    assign(run_.sessionId, std::optional<std::string>(), "sessionId");
    if (!session) {
        if (kindOf(run_.total) != "focus") return;
        const PlannerContext& context = host_.context();
        host_.mutate([&](PlannerData& data) {
            (void)PlannerLogic::logFocusMinutes(minutes, run_.classId, std::nullopt, data, context);
        });
        return;
    }
    const JSONObject& record = *session->objectValue();
    if (!JS::truthy(record["done"])) {
        const double mins = JS::max(1, JS::truthy(JSONValue(minutes)) ? minutes : JS::toNumber(record["minutes"]));
        const std::optional<std::string> cls =
            JS::truthy(record["classId"]) ? std::optional(JS::toString(record["classId"])) : std::nullopt;
        const PlannerContext& context = host_.context();
        host_.mutate([&](PlannerData& data) {
            std::optional<SessionSlot> slot = findSession(data, *sid);
            if (!slot) return;
            const std::size_t index = slot->index;
            storeSession(data, *slot, [](JSONObject& s) {
                s.set("done", true);
                s.removeValue("doneBy");
            });
            (void)PlannerLogic::logFocusMinutes(mins, cls, std::nullopt, data, context);
            // The focus log may have rewritten the document: find the same position again.
            std::optional<SessionSlot> again = planSessions(data);
            if (!again || index >= again->sessions.size() || !again->sessions[index].isObject()) return;
            again->index = index;
            storeSession(data, *again, [&](JSONObject& s) {
                s.set("loggedOn", context.todayKey());
                s.set("loggedMins", mins);
            });
        });
        host_.perform(StudyTimerEffects::SessionDone{*sid});
    }
    host_.perform(StudyTimerEffects::RenderPage{});
}

}  // namespace morvane
