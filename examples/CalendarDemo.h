#pragma once

#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

namespace demo {

// This week's schedule (all-day labels, then each block with its lane) and this month as a
// seven-column grid, heavy days marked with "!".
void printCalendar(const morvane::PlannerData& data, const morvane::PlannerContext& context);

// Subscribes a copy to a small built-in feed (a weekly lab with next week's meeting cancelled,
// an all-day trip tomorrow), prints the events it stores, then writes each export file.
void showFeedAndExports(morvane::PlannerData data, const morvane::PlannerContext& context);

}  // namespace demo
