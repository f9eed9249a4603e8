#pragma once

#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

namespace demo {

// Adds a study session to the first quiz of a copy, lists its sessions and previews 45
// minutes already done against its estimate.
void showStudyPlan(morvane::PlannerData data, const morvane::PlannerContext& context);

// Searches the document for "bio" as the tools panel does, then lists the overdue work.
void showTools(const morvane::PlannerData& data, const morvane::PlannerContext& context);

// The study plan the planner offers for the sample's project, accepted on a copy with its
// explanation, then undone.
void showSuggestions(morvane::PlannerData data, const morvane::PlannerContext& context);

}  // namespace demo
