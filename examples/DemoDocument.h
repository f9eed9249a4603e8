#pragma once

#include <string>
#include <variant>

#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

namespace demo {

// A file the demo could not take as a planner document, and the one line that says why:
// "notes.json: JSON parse error at byte 7: expected a key".
struct Refusal {
    std::string line;
};

// The planner document in the file at `path`, or why there is none: a missing or unreadable
// file, a directory, an empty file, one over 16 MiB, bytes that are not UTF-8, JSON that does
// not parse (file and byte named) or that is not an object.
[[nodiscard]] std::variant<morvane::PlannerData, Refusal> loadDocument(const std::string& path);

// The student's own document as it stands, read only: what it holds, today's list, its classes,
// the time still needed, the assignment list, its grades, the dashboard, the coming week and
// this month. `name` says whose document it is in the headings.
void showDocument(const morvane::PlannerData& data, const std::string& name, const morvane::PlannerContext& context);

}  // namespace demo
