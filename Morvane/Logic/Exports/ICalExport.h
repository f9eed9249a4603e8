#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Morvane/Logic/Exports/ExportFile.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

namespace morvane::Exports {

// The open assignments with a due date as an iCalendar file (school name + "-assignments.ics"),
// one event of no length per assignment at its due time in UTC, ordered by due time. Failed when
// a due date is not a date, or a class name or the school name is truthy but not a text.
[[nodiscard]] Outcome ical(const PlannerData& data, const PlannerContext& context);

// "Exported N assignments as .ics" (the plural word even for 1), or the warning that nothing is
// pending; none for a failure.
[[nodiscard]] std::optional<Toast> icalToast(const Outcome& outcome);

// One escaped TEXT value, folded: backslash, ";" and "," get a backslash, every line break is
// "\n"; lines of 73 UTF-16 units, each continuation a SPACE and up to 72 more, joined by CR LF.
// A fold never parts a surrogate pair: that line is one unit shorter.
[[nodiscard]] std::string icalText(std::string_view text);

// The UTC stamp of a time: 2026-03-04T05:06:07.890Z -> "20260304T050607Z".
[[nodiscard]] std::string timeStamp(double t);

}  // namespace morvane::Exports
