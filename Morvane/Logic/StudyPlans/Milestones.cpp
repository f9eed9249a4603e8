/*
 * Moves an assignment's old milestones into study sessions of their own. The work is done on a
 * copy of the records, and the planner data is set once at the end of a path that changes
 * something, so an early return leaves it as it was. The parent is copied before its slot is
 * overwritten, because the new sessions still read their class, priority and id from it.
 */
#include "Morvane/Logic/StudyPlans/Milestones.h"

#include <algorithm>
#include <string>

#include "Morvane/JSON/JS.h"
#include "Morvane/Logic/Estimates.h"
#include "Morvane/Logic/PlannerLogic.h"
#include "Morvane/Logic/StudyPlans/MakeStudySession.h"
#include "Morvane/Logic/StudyPlans/StudySessions.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::StudyPlans {

MigrateResult migrateMilestones(std::string_view id, PlannerData& data, const PlannerContext& context) {
    JSONValue::Array records = record::elements(data["assignments"]);
    const auto position = PlannerLogic::indexOfId(id, records);
    if (!position) return MigrateResult::none();
    const JSONValue parent = records[*position];
    const auto milestones = parent["milestones"];
    if (!milestones || !milestones->isArray() || milestones->arrayValue()->empty()) return MigrateResult::none();
    const JSONValue::Array list = *milestones->arrayValue();

    JSONObject stripped = *parent.objectValue();
    stripped.removeValue("milestones");
    // Tested before the nulls: with a plan already there the milestones are dropped unread, so a
    // null among them doesn't matter.
    if (Estimates::hasStudyPlan(parent, data)) {
        records[*position] = JSONValue(std::move(stripped));
        data.set("assignments", JSONValue(std::move(records)));
        return MigrateResult::dropped();
    }
    if (std::ranges::any_of(list, [](const JSONValue& milestone) { return milestone.isNull(); })) {
        return MigrateResult::threw();
    }

    JSONValue::Array made;
    for (const JSONValue& milestone : list) {
        std::string date = JS::truthy(milestone["date"]) ? JS::toString(milestone["date"]) : "";
        // Without a "T", find gives npos and substr keeps the whole text.
        date = date.substr(0, date.find('T'));
        if (date.empty()) date = context.todayKey();
        const auto title = milestone["title"];
        JSONObject session =
            makeStudySession(parent, date, JS::truthy(title) ? *title : JSONValue("Step"), defaultMinutes, context);
        if (JS::truthy(milestone["completed"])) session.set("completed", true);
        made.emplace_back(std::move(session));
    }
    // The new records go at the end, so the position found at the start still points at the
    // parent.
    records[*position] = JSONValue(std::move(stripped));
    const auto count = std::ssize(made);
    records.insert(records.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    data.set("assignments", JSONValue(std::move(records)));
    return MigrateResult::converted(count);
}

}  // namespace morvane::StudyPlans
