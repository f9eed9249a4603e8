/*
 * Picks the release notes to show by comparing entry ids with the stored marker; it only reads the
 * data and records nothing as seen.
 */
#include "Morvane/Logic/ToolsLogic/ToolsWhatsNew.h"

#include "Morvane/JSON/JS.h"
#include "Morvane/Logic/ToolsLogic/ToolsSettings.h"

namespace morvane::ToolsWhatsNew {

std::vector<ToolsContent::WhatsNewEntry> unseen(const PlannerData& data) {
    const JSONObject settings = ToolsLogic::settingsObject(data);
    const auto seen = settings["whatsNewSeen"];
    const auto& entries = ToolsContent::whatsNew();
    std::vector<ToolsContent::WhatsNewEntry> list;
    if (JS::truthy(seen)) {
        for (const ToolsContent::WhatsNewEntry& entry : entries) {
            if (JS::greaterThan(JSONValue(entry.id), seen)) list.push_back(entry);
        }
    }
    // The front entry counts as the newest. A falsy marker skips the loop and also lands here.
    if (list.empty() && !entries.empty()) list.push_back(entries.front());
    return list;
}

}  // namespace morvane::ToolsWhatsNew
