#pragma once

#include <string>

#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

namespace demo {

// The assignment list with its counts, tags, a search and an estimate note; the report card
// from the document's own grades (`name` says whose) and the grade settings; the dashboard;
// the coming week's load, an overload proposal and the weekly review card.
void printViews(const morvane::PlannerData& data, const morvane::PlannerContext& context, const std::string& name);

// A pasted table read as new assignments, and one assignment's resource rows: built-in data.
void showImports(const morvane::PlannerContext& context);

}  // namespace demo
