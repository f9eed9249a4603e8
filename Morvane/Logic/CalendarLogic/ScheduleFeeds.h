#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/CalendarLogic/ScheduleBlock.h"
#include "Morvane/Logic/Dates/JSDate.h"
#include "Morvane/Model/PlannerData.h"

// The schedule's feed events: timed blocks and all-day labels of one day, the class a title
// names, and its colour.
namespace morvane::CalendarLogic {

inline constexpr std::array<std::string_view, 10> palette = {"#4F46E5", "#0EA5E9", "#10B981", "#F59E0B", "#EF4444",
                                                             "#8B5CF6", "#EC4899", "#14B8A6", "#F97316", "#6366F1"};

// Lower-cased ASCII letters and digits, every other run one space, none at the ends:
// "AP Chem — Lab!" -> "ap chem lab". Falsy values give "".
[[nodiscard]] std::string schNorm(JS::Operand value);

// The class whose normalised name (3 units or more) appears in the title as whole words; the
// longest such name wins, the first on ties.
[[nodiscard]] std::optional<JSONObject> scheduleClassFor(JS::Operand title, const PlannerData& data);

// The matched class's colour when it has one, else a palette colour chosen by a hash of the
// normalised title (the same title, the same colour).
[[nodiscard]] std::string scheduleColorFor(JS::Operand title, const PlannerData& data);

// The timed feed events of the day as period blocks, in stored order, at the time of day of their
// first occurrence and cut at midnight.
[[nodiscard]] std::vector<Block> schedulePeriodsFor(double day, const PlannerData& data, const JSDate& dates);

// The titles of the day's all-day feed events, shortest events first; a text title once.
[[nodiscard]] std::vector<std::string> scheduleDayLabelsFor(double day, const PlannerData& data, const JSDate& dates);

// The first feed of "calFeeds" whose "id" === id; none when that one is not an object.
[[nodiscard]] std::optional<JSONObject> feed(JS::Operand id, const PlannerData& data);

}  // namespace morvane::CalendarLogic
