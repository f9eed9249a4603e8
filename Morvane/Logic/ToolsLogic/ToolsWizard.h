#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"
#include "Morvane/Model/ToolsContent.h"

// The set-up wizard: classes typed in with a palette colour and a guessed icon, and the
// school platforms linked in the settings ("schoolPlatforms", "schoolPlatform", and the
// school's own site under "canvasUrl" or "schoologyUrl"). Older documents that carry only
// "schoolPlatform", the addresses or portal-imported assignments are read as well.
namespace morvane::ToolsWizard {

// The icon of the first hint whose pattern matches the lower-cased name; "book" for none.
// "AP Calculus BC" -> "calculator", "Aftermath" -> "book", "Art History" -> "landmark".
[[nodiscard]] std::string guessIcon(std::string_view name);

// Appends {"id","name","color","icon","order"} to "classes"; the n-th class (from 0) takes
// palette colour n % 10 and order n.
void addClass(std::string_view name, PlannerData& data, const PlannerContext& context);
// Drops the classes whose "id" is this text and renumbers every object's "order" by position.
void removeClass(std::string_view id, PlannerData& data);

[[nodiscard]] std::optional<ToolsContent::Platform> platform(std::string_view id);
// The platform's label; "your school" for an unknown id.
[[nodiscard]] std::string label(std::string_view id);
[[nodiscard]] bool needsURL(std::string_view id);
[[nodiscard]] bool usesExt(std::string_view id);

// The origin of a typed school address, or "" when it cannot be one: "School.EDU/x?y" ->
// "https://school.edu"; http only for localhost and 127.0.0.1; default ports dropped; user
// information, path, query and fragment go. Hosts are lower-cased, not IDNA-encoded.
[[nodiscard]] std::string normalizeURL(std::string_view typed);
// The platform's fixed origin, or its stored address normalised; "" otherwise.
[[nodiscard]] std::string origin(std::string_view id, const PlannerData& data);
// "" for a usable address, else the message to show under the field.
[[nodiscard]] std::string urlError(std::string_view id, std::string_view typed);
// "install" when the platform has an origin, else "none".
[[nodiscard]] std::string connState(std::string_view id, const PlannerData& data);

// The linked platforms, each once: "blackbaud" and "classroom", and the site platforms whose
// address is set. Unknown ids are never reported.
[[nodiscard]] std::vector<std::string> connected(const PlannerData& data);
// Adds the platform to the linked list (a site platform only once its address is usable) and
// stores "schoolPlatforms" and "schoolPlatform".
void connect(std::string_view id, PlannerData& data);

struct ConnectResult {
    bool ok = false;
    std::optional<std::string> error;
    friend bool operator==(const ConnectResult&, const ConnectResult&) = default;
};
// Links a platform of the browser extension, storing the typed address first for a site
// platform; a refused address changes nothing.
ConnectResult connectURL(std::string_view id, std::optional<std::string_view> typed, PlannerData& data);

// The single platform of an older document: a stored "blackbaud", "canvas" or "none", else
// "blackbaud" when some assignment came from the portal, else "none".
[[nodiscard]] std::string effectivePlatform(const PlannerData& data);

}  // namespace morvane::ToolsWizard
