#pragma once

#include "Morvane/JSON/JSONObject.h"
#include "Morvane/Model/PlannerData.h"

// How the tools panel writes the settings: it starts from the stored object ({} when the
// stored value is not one), sets its keys in place or appends them, and stores the whole
// object back.
namespace morvane::ToolsLogic {

[[nodiscard]] JSONObject settingsObject(const PlannerData& data);
void storeSettings(JSONObject settings, PlannerData& data);

}  // namespace morvane::ToolsLogic
