#pragma once

// The planner's reads and the bookkeeping every edit shares, in one include: the queries over
// raw records (due-time order, the visible list, overdue and due days, ids, live plan
// sessions, timer time), the focus log, streak and activity entries, and keeping the plan's
// sessions in step with the assignments.
#include "Morvane/Logic/FocusLog.h"
#include "Morvane/Logic/PlanSync.h"
#include "Morvane/Logic/PlannerQueries.h"
