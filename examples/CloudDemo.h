#pragma once

#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

namespace demo {

void showAccount(const morvane::PlannerData& data);

// Turns encryption on for a made-up passphrase (few rounds, so it is quick), seals the
// "notes" field, opens it again with the recovery code, and saves the document to a store
// in a temporary folder, listing its files and their permissions.
void showSealing(const morvane::PlannerData& data);

// Two devices edit copies of the document before syncing: one ticks "Chapter 5 quiz" done
// after 25 focus minutes, the other renames "Biology" after 20. The merge keeps both.
void showMerge(const morvane::PlannerData& data, const morvane::PlannerContext& context);

}  // namespace demo
