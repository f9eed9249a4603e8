/*
 * Reads the plan and assignments out of the planner document and writes plan changes back. Edits
 * go through editPlan, which relies on planObject to reject a malformed plan, so a write never
 * creates a plan where none was usable.
 */
#include "Morvane/Logic/Planner/PlanSupport/PlanData.h"

#include "Morvane/Model/RecordReading.h"

namespace morvane {

std::optional<JSONObject> planObject(const PlannerData& data) {
    const auto plan = data["plan"];
    if (!plan || !plan->isObject()) return std::nullopt;
    const auto sessions = (*plan)["sessions"];
    if (!sessions || !sessions->isArray()) return std::nullopt;
    return *plan->objectValue();
}

bool hasPlanArray(const PlannerData& data) {
    return planObject(data).has_value();
}

JSONValue::Array planSessions(const PlannerData& data) {
    const auto plan = data["plan"];
    if (!plan) return {};
    return record::elements((*plan)["sessions"]);
}

void setPlanSessions(PlannerData& data, JSONValue::Array sessions) {
    editPlan(data, [&](JSONObject& plan) { plan.set("sessions", JSONValue(std::move(sessions))); });
}

void editPlan(PlannerData& data, const std::function<void(JSONObject&)>& body) {
    // This is a copy: `body` changes it alone, and the document sees the result only at the final
    // set, with the plan's other keys kept.
    auto plan = planObject(data);
    if (!plan) return;
    body(*plan);
    data.set("plan", JSONValue(std::move(*plan)));
}

JSONValue::Array assignmentList(const PlannerData& data) {
    return record::elements(data["assignments"]);
}

std::optional<JSONValue> asgnValue(const PlannerData& data, JS::Operand id) {
    const auto assignments = data["assignments"];
    if (!assignments) return std::nullopt;
    for (const JSONValue& a : record::elements(assignments)) {
        // Strict equality keeps a text id from matching a number.
        if (JS::strictEquals(a["id"], id)) return a;
    }
    return std::nullopt;
}

}  // namespace morvane
