#pragma once

#include <cstddef>
#include <string_view>

#include "Morvane/Logic/Dates/JSDate.h"
#include "Morvane/Model/PlannerData.h"

// Keeps the stored plan's sessions ("plan"."sessions") in step with the assignments they
// work on. Only a session that is a non-empty object whose "assignmentId" is a text is
// linked; everything else in a plan is left as it is. Without a plan object holding a
// sessions array there is nothing to do.
namespace morvane::PlannerLogic {

// Copies each assignment's "title" and "classId" (removing them when the assignment has
// none) and a truthy "type" into its sessions. When two assignments share an id the later
// one wins. True, and the document written, exactly when some session changed.
bool planSyncFromAssignments(PlannerData& data);

// Ticks done the open sessions of the assignment and of its study sessions, with "doneBy"
// "assignment"; with `done` false, unticks exactly the sessions so marked and leaves those
// ticked by the timer or by hand. Returns how many sessions changed (the document is
// written only when some did).
std::size_t planSyncSessionsDone(std::string_view id, bool done, PlannerData& data, const JSDate& dates);

}  // namespace morvane::PlannerLogic
