#pragma once

#include <string_view>

#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Model/PlannerData.h"

// One-time hints, one per page, kept in the settings: "showTips" (only false turns them off)
// and "tipsSeen" (page key to the time the tip was dismissed). Times are milliseconds.
namespace morvane::ToolsTips {

// Unless "showTips" is the boolean false.
[[nodiscard]] bool on(const PlannerData& data);
// The stored "tipsSeen" when truthy (of any kind); otherwise a new object: with five or more
// assignments every main page taken as seen at now, else {}. Stores nothing.
[[nodiscard]] JSONValue seen(const PlannerData& data, double now);
// Stores seen() when nothing truthy is stored; true when it stored.
bool ensureSeen(PlannerData& data, double now);
// The page has a tip, tips are on, and its seen entry is not truthy.
[[nodiscard]] bool due(std::string_view page, const PlannerData& data, double now);
// Records the page's tip as seen at now (a seen value that is no object stays as it is).
void dismiss(std::string_view page, PlannerData& data, double now);
// "showTips" false; what was seen stays.
void turnOff(PlannerData& data);
// "showTips" true and "tipsSeen" {}: every tip is due again.
void reset(PlannerData& data);

}  // namespace morvane::ToolsTips
