#pragma once

#include <functional>
#include <optional>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONObject.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Model/PlannerData.h"

// How every plan operation reads and writes the stored plan and the assignment list. Free
// functions beside the plan code, since the document model knows nothing of plans.
namespace morvane {

// The document's "plan" when it is an object whose "sessions" is an array; none otherwise.
[[nodiscard]] std::optional<JSONObject> planObject(const PlannerData& data);
[[nodiscard]] bool hasPlanArray(const PlannerData& data);
// The plan object's sessions; empty without one.
[[nodiscard]] JSONValue::Array planSessions(const PlannerData& data);
// Replaces the plan object's "sessions" in place; does nothing without a plan object.
void setPlanSessions(PlannerData& data, JSONValue::Array sessions);
// Runs `body` on the plan object and stores it back; without a plan object `body` is not run.
void editPlan(PlannerData& data, const std::function<void(JSONObject&)>& body);
// The document's "assignments" when it is an array, else empty.
[[nodiscard]] JSONValue::Array assignmentList(const PlannerData& data);
// The first assignment whose "id" === id (the number 7 is not "7"; NaN, arrays and objects
// match nothing; a record without "id" matches only no id).
[[nodiscard]] std::optional<JSONValue> asgnValue(const PlannerData& data, JS::Operand id);

}  // namespace morvane
