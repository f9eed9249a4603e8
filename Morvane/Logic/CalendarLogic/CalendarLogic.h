#pragma once

// The logic of the calendar views: month grid and week strip, feed-event recurrence, the week
// schedule with its feed blocks and labels, and the display formats.
#include "Morvane/Logic/CalendarLogic/CalendarGrid.h"
#include "Morvane/Logic/CalendarLogic/FeedRecurrence.h"
#include "Morvane/Logic/CalendarLogic/Schedule.h"
#include "Morvane/Logic/CalendarLogic/ScheduleBlock.h"
#include "Morvane/Logic/CalendarLogic/ScheduleFeeds.h"
#include "Morvane/Logic/CalendarLogic/ScheduleFormat.h"
