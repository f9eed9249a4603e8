#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Morvane/Logic/PlannerContext.h"

// Pasting a table of assignments (from a spreadsheet or a CSV file): rows and cells, and
// the reading of a pasted date, type and priority. Which column means what is the caller's.
namespace morvane::AssignmentsLogic {

inline constexpr std::array<std::string_view, 7> pastedTypes = {"assignment", "test",  "quiz", "homework",
                                                                "project",    "essay", "other"};
inline constexpr std::array<std::string_view, 4> pastedPriorities = {"none", "low", "medium", "high"};

// One row per line (blank lines included); tab-separated lines keep their cells exactly,
// other lines split at commas with one surrounding quote each removed and then trimmed.
[[nodiscard]] std::vector<std::vector<std::string>> pastedRows(std::string_view text);
// The day key of a pasted date; without a year, the current year is tried. None when no
// date can be read.
[[nodiscard]] std::optional<std::string> pastedDate(std::string_view cell, const PlannerContext& context);
// The cell lower-cased when it is a type (not trimmed), else "assignment".
[[nodiscard]] std::string pastedType(std::string_view cell);
// The cell lower-cased when it is a priority, "medium" for "med", else "none".
[[nodiscard]] std::string pastedPriority(std::string_view cell);
// "3 assignments ready to import."; "Fill in at least one title to import." for none.
[[nodiscard]] std::string bulkStatus(std::int64_t filled);

}  // namespace morvane::AssignmentsLogic
