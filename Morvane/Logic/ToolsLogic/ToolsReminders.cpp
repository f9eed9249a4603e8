/*
 * Picks out the reminders to show now and removes them from the planner when dismissed. Reminders
 * are matched to assignments by id at each call, so completing an assignment hides its reminders
 * without changing them.
 */
#include "Morvane/Logic/ToolsLogic/ToolsReminders.h"

#include "Morvane/Model/RecordReading.h"

namespace morvane::ToolsReminders {

JSONValue::Array active(const PlannerData& data, const PlannerContext& context) {
    const JSONValue::Array& assignments = record::elements(data["assignments"]);
    const double now = context.now();
    JSONValue::Array due;
    for (const JSONValue& reminder : record::elements(data["reminders"])) {
        const auto owner = reminder["assignmentId"];
        const JSONValue* assignment = nullptr;
        for (const JSONValue& record : assignments) {
            if (JS::strictEquals(record["id"], owner)) {
                assignment = &record;
                // The first match decides: a later assignment with the same id is not looked at,
                // even if it is open.
                break;
            }
        }
        if (assignment && !JS::truthy((*assignment)["completed"]) &&
            context.dates.timeOf(reminder["triggerAt"]) <= now) {
            due.push_back(reminder);
        }
    }
    return due;
}

void dismiss(JS::Operand id, PlannerData& data) {
    JSONValue::Array kept;
    for (const JSONValue& reminder : record::elements(data["reminders"])) {
        if (!JS::strictEquals(reminder["id"], id)) kept.push_back(reminder);
    }
    data.set("reminders", JSONValue(std::move(kept)));
}

void clearAll(PlannerData& data) { data.set("reminders", JSONValue(JSONValue::Array{})); }

}  // namespace morvane::ToolsReminders
