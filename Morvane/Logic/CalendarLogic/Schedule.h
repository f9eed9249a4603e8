#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/CalendarLogic/ScheduleBlock.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

// The week schedule: for each day the feed's class periods and the planned study sessions in
// overlap lanes, placed in pixels on one shared hour range, and the day's all-day event titles.
namespace morvane::CalendarLogic {

struct ScheduleDay {
    double date = 0;
    std::string key;
    std::string name;
    std::int64_t dayNumber = 0;
    std::int64_t weekday = 0;
    bool isToday = false;
    std::vector<std::string> labels;
    std::vector<Block> blocks;
    friend bool operator==(const ScheduleDay&, const ScheduleDay&) = default;
};

struct Schedule {
    static constexpr double px = 1.1;  // pixels per minute

    std::vector<ScheduleDay> days;
    double lo = 0;  // the shown range in minutes from midnight, whole hours
    double hi = 0;
    std::vector<double> hours;  // marks from lo to hi, every 60 minutes
    std::int64_t periods = 0;
    std::int64_t studyCount = 0;
    JSONValue studyMinutes;  // summed as JavaScript adds
    double nowMin = 0;
    bool hasFeeds = false;

    [[nodiscard]] double height() const { return (hi - lo) * px; }
    friend bool operator==(const Schedule&, const Schedule&) = default;
};

// "14:30" -> 870, "9" -> 540, "" and no value -> 0, "x:15" -> 15.
[[nodiscard]] double toMin(JS::Operand value);

// Sorted by start, longer first on equal starts; blocks that overlap share a group whose members
// take the lowest free lane, and every member learns how many lanes its group uses.
[[nodiscard]] std::vector<Block> scheduleLanes(std::vector<Block> blocks);

// The week `offset` weeks from now (0 this week, -1 the last).
[[nodiscard]] Schedule schedule(std::int64_t offset, const PlannerData& data, const PlannerContext& context);

}  // namespace morvane::CalendarLogic
