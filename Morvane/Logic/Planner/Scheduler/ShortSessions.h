#pragma once

#include <optional>
#include <vector>

#include "Morvane/JSON/JS.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanConfig.h"
#include "Morvane/Logic/Planner/Scheduler/PlanScheduler.h"

// The clean-up of new sessions shorter than "sessionMin", run by the generator before the
// plan is assembled; kept sessions are never part of `sessions`.
namespace morvane::PlanScheduler {

// The day whose key is this text; only a text can match.
[[nodiscard]] std::optional<std::size_t> dayIndex(const std::vector<Day>& days, JS::Operand key);

// Lets another session of the same assignment grow at its end by a short session's minutes,
// within its free window as it was before placement, a break before the next session and,
// on another day, that day's cap; the short session goes. Last sessions first.
void absorbShortSessions(JSONValue::Array& sessions, std::vector<Day>& days, const PlanConfig& config);

// Drops short sessions that are neither the only nor the latest of their assignment, adding
// their minutes to the assignment's unplaced entry or to a new "fragment" entry.
void dropFragments(JSONValue::Array& sessions, std::vector<Day>& days, const std::vector<Item>& items,
                   JSONValue::Array& unplaced, const PlanConfig& config);

}  // namespace morvane::PlanScheduler
