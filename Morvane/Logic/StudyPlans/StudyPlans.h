#pragma once

// Everything of a student's own study plans in one include.
#include "Morvane/Logic/StudyPlans/Durations.h"
#include "Morvane/Logic/StudyPlans/JSNumberFunctions.h"
#include "Morvane/Logic/StudyPlans/MakeStudySession.h"
#include "Morvane/Logic/StudyPlans/Milestones.h"
#include "Morvane/Logic/StudyPlans/SessionEdits.h"
#include "Morvane/Logic/StudyPlans/StudySessions.h"
