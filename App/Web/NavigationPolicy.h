#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/WebView.h"

namespace talvor {

// What the web view does with a navigation before it starts and with a response before it is
// shown: the planner's own pages stay in the view, other sites, mail and telephone go to the
// system, what the view cannot show becomes a download. Decisions read the site address given.
namespace NavigationPolicy {

// Where an action navigates. The view may not say (it names no target frame for a link in a
// page): such an http(s) action to another site is then decided at its response.
using Target = WebView::NavigationTarget;

struct Action {
    std::optional<std::string> url;
    Target target = Target::mainFrame;
    bool fromPrintView = false;
    bool asDownload = false;
};

using Decision = WebView::PolicyDecision;

struct Outcome {
    Decision decision = Decision::allow;
    // The address to hand to the user's default application, when there is one.
    std::optional<std::string> openExternally{};
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

using Response = WebView::NavigationResponse;

// "about", "blob" and "data" addresses, and those whose host is the site's (both without a
// host count as equal).
[[nodiscard]] bool isAppURL(const std::optional<std::string>& url, std::string_view siteURL);
[[nodiscard]] Outcome decide(const Action& action, std::string_view siteURL);
// An http(s) response in the main frame for another site goes to the browser; the rest are
// shown or, when the view cannot show them, downloaded.
[[nodiscard]] Outcome decide(const Response& response, std::string_view siteURL);

}  // namespace NavigationPolicy

}  // namespace talvor
