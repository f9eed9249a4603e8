#pragma once

#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

namespace demo {

void printToday(const morvane::PlannerData& data, const morvane::PlannerContext& context);

// The open assignments, most urgent first, with the minutes each needs and has left.
void printEstimates(const morvane::PlannerData& data, const morvane::JSDate& dates);

// Ticks done the first open assignment due today, after a 25-minute focus run on it as the
// study timer logs one, and prints the streak and today's focus minutes. Works on a copy.
void tickOneDone(morvane::PlannerData data, const morvane::PlannerContext& context);

// Adds, deletes and restores on the caller's copy, printing each step.
void showEdits(morvane::PlannerData data, const morvane::PlannerContext& context);

}  // namespace demo
