#pragma once

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

// The reminders that have come due, and dismissing them.
namespace morvane::ToolsReminders {

// In document order: reminders whose assignment (the first whose "id" === "assignmentId";
// both missing match) exists and is open, and whose "triggerAt" is at or before now.
[[nodiscard]] JSONValue::Array active(const PlannerData& data, const PlannerContext& context);
// Drops the reminders whose "id" === id (no value drops those without an "id").
void dismiss(JS::Operand id, PlannerData& data);
// "reminders" becomes [].
void clearAll(PlannerData& data);

}  // namespace morvane::ToolsReminders
