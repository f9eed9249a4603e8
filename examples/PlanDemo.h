#pragma once

#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

namespace demo {

// On a copy with study windows, a commitment past midnight and a weekly feed event: today's
// free time and the week's, the generated plan day by day with what did not fit, then a
// booking and a catch-up on the next day, each undone.
void showPlan(morvane::PlannerData data, const morvane::PlannerContext& context);

}  // namespace demo
