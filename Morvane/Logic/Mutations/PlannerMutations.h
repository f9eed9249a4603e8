#pragma once

// Every edit of the planner document, in one include: completion and timer time, adding
// assignments, editing them and their series, deleting them with undo, the class edits and
// the trash. Each takes the document in-out and never fails, except addAssignment, which
// throws AddError before writing anything.
#include "Morvane/Logic/Mutations/AddAssignment.h"
#include "Morvane/Logic/Mutations/AssignmentEdits.h"
#include "Morvane/Logic/Mutations/AssignmentUpdate.h"
#include "Morvane/Logic/Mutations/ClassEdits.h"
#include "Morvane/Logic/Mutations/Completion.h"
#include "Morvane/Logic/Mutations/DeleteAssignments.h"
#include "Morvane/Logic/Mutations/Trash.h"
