/*
 * Ticks a session on or off while keeping the focus log in step, then decides whether to ask if
 * the whole assignment is finished. toggle edits a copy of the session, stores it in the plan and
 * returns it; askAfterDone takes that result and must run on the updated data.
 */
#include "Morvane/Logic/Estimates.h"
#include "Morvane/Logic/FocusLog.h"
#include "Morvane/Logic/Planner/Live/PlanLive.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanData.h"
#include "Morvane/Logic/PlannerLogic.h"

namespace morvane::PlanLive {

std::optional<JSONValue> toggle(std::string_view id, PlannerData& data, const PlannerContext& context) {
    if (!JS::truthy(data["plan"])) return std::nullopt;
    JSONValue::Array sessions = planSessions(data);
    const auto at = PlannerLogic::indexOfId(id, sessions);
    if (!at) return std::nullopt;
    JSONObject session = *sessions[*at].objectValue();
    const bool wasDone = JS::truthy(session["done"]);
    session.set("done", !wasDone);
    session.set("doneBy", std::nullopt);
    const auto classId = session["classId"];
    const std::optional<std::string> className =
        JS::truthy(classId) ? std::optional(JS::toString(classId)) : std::nullopt;
    if (!wasDone) {
        // Logged before the day is noted in "loggedOn". That note lets a later untick correct the
        // right day: 45 minutes ticked on Monday and unticked on Tuesday come off Monday's log.
        PlannerLogic::logFocusMinutes(JS::toNumber(session["minutes"]), className, std::nullopt, data, context);
        session.set("loggedOn", context.todayKey());
        session.set("loggedMins", std::nullopt);
    } else if (const auto loggedOn = session["loggedOn"]; JS::truthy(loggedOn)) {
        const auto logged = session["loggedMins"];
        // A "loggedMins" of 0 counts as absent, so "minutes" is used then.
        const double amount = JS::toNumber(JS::truthy(logged) ? logged : session["minutes"]);
        PlannerLogic::logFocusMinutes(-amount, className, JS::toString(loggedOn), data, context);
        session.set("loggedOn", std::nullopt);
        session.set("loggedMins", std::nullopt);
    }
    // Stored as a copy, because the session itself is moved into the return value.
    sessions[*at] = JSONValue(session);
    setPlanSessions(data, std::move(sessions));
    return JSONValue(std::move(session));
}

std::optional<std::string> askAfterDone(const std::optional<JSONValue>& session, const PlannerData& data) {
    if (!session || !session->isObject() || !JS::truthy((*session)["done"])) return std::nullopt;
    const auto assignment = asgnValue(data, (*session)["assignmentId"]);
    if (!assignment || JS::truthy((*assignment)["completed"]) || Estimates::isInClass(assignment)) return std::nullopt;
    // Reads the stored plan, so the tick must already be saved; otherwise the session just ticked
    // would count as still open and no question would follow.
    for (const JSONValue& s : live(data)) {
        if (JS::strictEquals(s["assignmentId"], (*assignment)["id"]) && !JS::truthy(s["done"])) return std::nullopt;
    }
    return JS::toString((*assignment)["id"]);
}

}  // namespace morvane::PlanLive
