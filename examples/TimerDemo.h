#pragma once

#include "Morvane/Logic/Dates/ICUTimeZone.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

namespace demo {

// A 25-minute Biology run on the study timer, on a virtual clock: the pill at the start,
// halfway and at the end, what the student is told, today's focus minutes and the saved state.
void runStudyTimer(const morvane::PlannerData& data, const icu::TimeZone& zone, double now);

// Two devices of one student on one loop: A starts a run, B takes it over and pauses it, A
// takes the pause over. The document travels between them as a sync would carry it.
void runSharedTimer(const morvane::PlannerData& data, const icu::TimeZone& zone, double now);

// The study timer's sounds at 48 kHz: length, RMS and peak of each focus loop and of the
// settled alarm cycle.
void printTimerSounds();

}  // namespace demo
