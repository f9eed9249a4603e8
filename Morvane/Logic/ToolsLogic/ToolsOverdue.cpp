/*
 * Finds the open assignments that are late, says how late each is, and applies one bulk action to
 * the chosen ones. The list goes by local days but daysOver by elapsed time, so a listed
 * assignment can be 0 days over. An action travels as text: fromRaw reads it and rawValue writes
 * it, both from one table.
 */
#include "Morvane/Logic/ToolsLogic/ToolsOverdue.h"

#include <array>
#include <cmath>
#include <utility>

#include "Morvane/JSON/JS.h"
#include "Morvane/Logic/Dates/GregorianDays.h"
#include "Morvane/Logic/PlannerLogic.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::ToolsOverdue {
namespace {

// Both directions search this table, so an action without a row cannot be read and is written as
// "".
constexpr std::array<std::pair<Action, std::string_view>, 3> kRawValues = {std::pair{Action::snooze1, "snooze1"},
                                                                           std::pair{Action::snooze7, "snooze7"},
                                                                           std::pair{Action::complete, "complete"}};

}  // namespace

std::optional<Action> fromRaw(std::string_view raw) {
    for (const auto& [action, text] : kRawValues) {
        if (raw == text) return action;
    }
    return std::nullopt;
}

std::string rawValue(Action action) {
    for (const auto& [candidate, text] : kRawValues) {
        if (candidate == action) return std::string(text);
    }
    return "";
}

JSONValue::Array list(const PlannerData& data, const PlannerContext& context) {
    JSONValue::Array overdue;
    for (const JSONValue& record : record::elements(data["assignments"])) {
        if (!JS::truthy(record["completed"]) && PlannerLogic::isOverdue(record, context)) overdue.push_back(record);
    }
    return overdue;
}

double daysOver(const JSONValue& assignment, const PlannerContext& context) {
    const double due = context.dates.timeOf(assignment["dueDate"]);
    // Due 10 hours ago gives about -0.42, which ceil makes -0 and fabs 0. A due time ahead also
    // comes out positive.
    return std::fabs(std::ceil((due - context.now()) / gregorian::kMsPerDayDouble));
}

void apply(Action action, const std::vector<std::string>& ids, PlannerData& data, const PlannerContext& context) {
    JSONValue::Array assignments = record::elements(data["assignments"]);
    for (const std::string& id : ids) {
        const auto position = PlannerLogic::indexOfId(id, assignments);
        if (!position) continue;
        // The whole object is copied and put back in its place, so its other keys and the order of
        // the assignments stay.
        JSONObject changed = *assignments[*position].objectValue();
        if (action == Action::complete) {
            changed.set("completed", true);
        } else {
            // Read at each change, as the panel does.
            const double now = context.now();
            const std::int64_t days = action == Action::snooze1 ? 1 : 7;
            // Counted from now and not from the old due date, so an id given twice is not pushed
            // back twice.
            changed.set("dueDate", context.dates.dayKey(context.dates.addDays(now, days)) + "T23:59:00");
        }
        assignments[*position] = JSONValue(std::move(changed));
    }
    data.set("assignments", JSONValue(std::move(assignments)));
}

}  // namespace morvane::ToolsOverdue
