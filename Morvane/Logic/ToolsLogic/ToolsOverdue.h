#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

// Open assignments whose due day has passed, and the bulk actions on the ones ticked.
namespace morvane::ToolsOverdue {

enum class Action { snooze1, snooze7, complete };

// Exactly "snooze1", "snooze7" or "complete"; nothing for any other text.
[[nodiscard]] std::optional<Action> fromRaw(std::string_view raw);
[[nodiscard]] std::string rawValue(Action action);

// In document order, the open assignments due on a local day before today.
[[nodiscard]] JSONValue::Array list(const PlannerData& data, const PlannerContext& context);

// |ceil((due − now) / 86400000)|: whole 24-hour periods, 1.5 days ago is 1; NaN for an
// unreadable due date.
[[nodiscard]] double daysOver(const JSONValue& assignment, const PlannerContext& context);

// Per id in order, the first object of "assignments" with that text "id" is replaced by a copy
// completed, or due at 23:59 one or seven local days after now. "assignments" is always written.
void apply(Action action, const std::vector<std::string>& ids, PlannerData& data, const PlannerContext& context);

}  // namespace morvane::ToolsOverdue
