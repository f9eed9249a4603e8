#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/Exports/ExportFile.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

// The spreadsheet and backup files.
namespace morvane::Exports {

// "Title", "Class", "Due Date", "Type", "Priority", "Status", "Description".
[[nodiscard]] const std::vector<std::string>& csvHeaders();

// Assignments (all, or the incomplete ones) as CSV ordered by due time: a byte-order mark, CR LF
// between lines, cells quoted when they hold a comma, quote or line break. Named school name +
// "-assignments" ["-incomplete"] + "-" + today's day key + ".csv". Nothing when no row qualifies.
[[nodiscard]] Outcome csv(const PlannerData& data, const PlannerContext& context, bool onlyIncomplete);
[[nodiscard]] std::optional<Toast> csvToast(const Outcome& outcome, bool onlyIncomplete);

// One CSV cell: no value and null are empty; other values as JavaScript text, quoted with inner
// quotes doubled when they hold ",", '"', LF or CR.
[[nodiscard]] std::string csvCell(JS::Operand value);

// {"classes": …, "assignments": …} as JSON.stringify(value, null, 2) writes it, named
// "planner-export-" + today's day key + ".json".
[[nodiscard]] File json(const PlannerData& data, const PlannerContext& context);
inline const Toast jsonToast{"Data exported", "success"};

// Appends JSON.stringify(value, null, 2) as if nested at `indent`. Any depth: no recursion.
void pretty(const JSONValue& value, std::string_view indent, std::string& out);

}  // namespace morvane::Exports
