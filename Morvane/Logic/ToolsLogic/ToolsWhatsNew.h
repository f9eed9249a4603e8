#pragma once

#include <vector>

#include "Morvane/Model/PlannerData.h"
#include "Morvane/Model/ToolsContent.h"

namespace morvane::ToolsWhatsNew {

// The release notes whose id is > the settings' "whatsNewSeen" (JavaScript's >: texts by
// UTF-16 units; a number or true makes every id NaN), newest first; when none is, the newest
// entry alone, seen or not.
[[nodiscard]] std::vector<ToolsContent::WhatsNewEntry> unseen(const PlannerData& data);

}  // namespace morvane::ToolsWhatsNew
