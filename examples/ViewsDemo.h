#pragma once

#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

namespace demo {

// The assignment list with its counts, tags, a search and an estimate note; the report card
// and grade settings; the dashboard, a pasted table and an assignment's resources; the
// coming week's load, an overload proposal and the weekly review card.
void printViews(const morvane::PlannerData& data, const morvane::PlannerContext& context);

}  // namespace demo
