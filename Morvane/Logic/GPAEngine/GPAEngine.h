#pragma once

// Grades: profiles and the built-in table, choosing a profile, grade points and averages,
// and the repair of stored grade settings.
#include "Morvane/Logic/GPAEngine/GradePoints.h"
#include "Morvane/Logic/GPAEngine/GradeSettingsRepair.h"
#include "Morvane/Logic/GPAEngine/GradingProfile.h"
#include "Morvane/Logic/GPAEngine/ProfileResolution.h"
