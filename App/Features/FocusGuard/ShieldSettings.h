#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "App/Features/FocusGuard/DistractionShield.h"
#include "Platform/AppCatalog.h"

namespace talvor {

// The shield's side of the settings page: the applications and sites it suggests blocking,
// and the chooser of applications to block.
namespace ShieldSettings {

// An application worth suggesting, under each desktop-file id it is installed by (natively
// and from Flathub).
struct SuggestedApp {
    std::string name;
    std::vector<std::string> ids;
};

// Six applications, in the order offered.
[[nodiscard]] const std::vector<SuggestedApp>& suggestedApps();
// The suggestion as it would be blocked: under its first id that is installed; none when none is.
[[nodiscard]] std::optional<DistractionShield::BlockedApp> offered(const SuggestedApp& app, const AppCatalog& catalog);
// Nine sites as `DistractionShield::domain` writes them, in the order offered.
[[nodiscard]] const std::vector<std::string>& suggestedSites();
// The step each browser asks of the student before the extension runs in its private
// windows, where blocked sites open until then: the browser, named as a connected one is
// ("chromium", "firefox"), and the sentence the shield's section shows beside it.
[[nodiscard]] const std::vector<std::pair<std::string, std::string>>& privateWindowSteps();

// Asks the student for applications to block; empty when cancelled. The program itself
// (`ownId`) cannot be blocked, nor an application without an identifier; duplicates stay.
[[nodiscard]] std::vector<DistractionShield::BlockedApp> chooseApps(AppChooser& chooser, std::string_view ownId);

}  // namespace ShieldSettings

}  // namespace talvor
