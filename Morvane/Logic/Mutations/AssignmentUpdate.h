#pragma once

#include <functional>
#include <string_view>

#include "Morvane/JSON/JSONObject.h"
#include "Morvane/Model/PlannerData.h"

namespace morvane::PlannerMutations {

// The find-and-change step of every assignment edit: applies `change` to the object in
// "assignments" whose "id" is this text and stores the array back (written back even when
// `change` does nothing). Returns false, leaving the document untouched, when no such object
// exists.
bool update(std::string_view id, PlannerData& data, const std::function<void(JSONObject&)>& change);

}  // namespace morvane::PlannerMutations
