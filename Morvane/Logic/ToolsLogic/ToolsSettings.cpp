/*
 * Hands out a copy of the settings to change; the planner keeps its old ones until storeSettings
 * replaces them.
 */
#include "Morvane/Logic/ToolsLogic/ToolsSettings.h"

namespace morvane::ToolsLogic {

JSONObject settingsObject(const PlannerData& data) {
    const auto stored = data["settings"];
    if (stored && stored->isObject()) return *stored->objectValue();
    return {};
}

void storeSettings(JSONObject settings, PlannerData& data) { data.set("settings", JSONValue(std::move(settings))); }

}  // namespace morvane::ToolsLogic
