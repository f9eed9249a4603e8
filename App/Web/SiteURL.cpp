#include "App/Web/SiteURL.h"

#include <optional>
#include <utility>

#include "App/Services/ShellDefaults.h"
#include "Morvane/Logic/WebURL/WebURL.h"

namespace talvor {

namespace {

// The http(s) address `text` makes, or none. The site is asked for at each message of the page:
// the text read last is kept with its address.
std::optional<std::string> addressOf(const std::string& text) {
    thread_local std::optional<std::pair<std::string, std::optional<std::string>>> last;
    if (!last || last->first != text) {
        const auto parsed = morvane::WebURL::parse(text);
        last.emplace(text, parsed ? std::optional<std::string>(parsed->href()) : std::nullopt);
    }
    return last->second;
}

}  // namespace

std::string siteURL(const Defaults& defaults, const AppProperties& properties) {
    if (const auto chosen = ShellDefaults::plannerURL(defaults)) {
        if (auto address = addressOf(*chosen)) return *std::move(address);
    }
    if (const auto property = properties.text("PlannerURL"); property && property->find("$(") == std::string::npos) {
        if (auto address = addressOf(*property)) return *std::move(address);
    }
    return kProductionSiteURL;
}

}  // namespace talvor
