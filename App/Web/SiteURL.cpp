#include "App/Web/SiteURL.h"

#include "App/Services/ShellDefaults.h"
#include "Morvane/Logic/WebURL/WebURL.h"

namespace talvor {

std::string siteURL(const Defaults& defaults, const AppProperties& properties) {
    if (const auto chosen = ShellDefaults::plannerURL(defaults)) {
        if (const auto parsed = morvane::WebURL::parse(*chosen)) return parsed->href();
    }
    if (const auto property = properties.text("PlannerURL"); property && property->find("$(") == std::string::npos) {
        if (const auto parsed = morvane::WebURL::parse(*property)) return parsed->href();
    }
    return kProductionSiteURL;
}

}  // namespace talvor
