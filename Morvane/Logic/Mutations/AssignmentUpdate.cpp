/*
 * Finds an assignment by its id, lets the caller's function change its record, and puts the result
 * back at the same position.
 */
#include "Morvane/Logic/Mutations/AssignmentUpdate.h"

#include <optional>

#include "Morvane/Logic/PlannerQueries.h"

namespace morvane::PlannerMutations {

bool update(std::string_view id, PlannerData& data, const std::function<void(JSONObject&)>& change) {
    const auto list = data["assignments"];
    const auto assignments = list ? list->arrayValue() : std::nullopt;
    const auto index = assignments ? PlannerLogic::indexOfId(id, *assignments) : std::nullopt;
    if (!index) return false;
    const auto record = (*assignments)[*index].objectValue();
    if (!record) return false;
    // The callback gets a copy, so the stored record is still the old one if it throws.
    JSONObject changed = *record;
    change(changed);
    *data.mutableValue("assignments")->mutableElement(*index) = std::move(changed);
    return true;
}

}  // namespace morvane::PlannerMutations
