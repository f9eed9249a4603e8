#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Morvane/JSON/JSONValue.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/Dates/JSDate.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

// Deleting assignments, with the undo an interface offers right after. What a delete removes
// also goes into one trash entry of kind "assignments", from which it can come back later.
namespace morvane::PlannerMutations {

using IdSet = std::unordered_set<std::string, text::Hash, text::Equal>;

// What a delete removed, to hand back to undoDelete.
struct DeletedAssignments {
    struct Removed {
        std::size_t index = 0;  // its position in "assignments" before the delete
        JSONValue value;
    };

    std::string trashId;
    std::vector<Removed> removed;  // in ascending position
    JSONValue::Array reminders;    // in their order in "reminders"

    [[nodiscard]] std::size_t count() const noexcept { return removed.size(); }
};

// The assignment and the records of its study sessions (String of their "id").
[[nodiscard]] IdSet idsForDelete(std::string_view id, const PlannerData& data, const JSDate& dates);

// The root of the series and its occurrences (String of their "id").
[[nodiscard]] IdSet idsForSeries(std::string_view seriesId, const PlannerData& data);

// Removes the assignments whose "id" is one of the texts, with the reminders whose
// "assignmentId" is, into one trash entry. No value, and no change, when none matched. The
// plan is not touched: sessions of a deleted assignment stop counting on their own.
std::optional<DeletedAssignments> deleteAssignments(const IdSet& ids, PlannerData& data, const PlannerContext& context);

// Puts back what the delete removed, at the positions it had (at the end when the list has
// become shorter), and drops its trash entry. Records that exist again are not doubled.
void undoDelete(const DeletedAssignments& deleted, PlannerData& data);

}  // namespace morvane::PlannerMutations
