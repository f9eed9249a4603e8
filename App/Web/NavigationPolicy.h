#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/WebView.h"

namespace talvor {

// What the web view does with a navigation before it starts and with a response before it is
// shown: the planner's own pages stay in the view, other sites, mail and telephone go to the
// system, what the view cannot show becomes a download. Decisions read the site address given.
// The planner's own pages are those of the site's origin (scheme, host and port): another port
// or plain http beside an https site is another site, which never shows in the main frame.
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
    // The address refused without being handed on, which the log names.
    std::optional<std::string> refused{};
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

using Response = WebView::NavigationResponse;

// The same origin: both http(s) with equal scheme, host and port (the scheme's default port
// when none is written).
[[nodiscard]] bool isSameOrigin(std::string_view url, std::string_view siteURL);
// "about", "blob" and "data" addresses, and those of the site's origin.
[[nodiscard]] bool isAppURL(const std::optional<std::string>& url, std::string_view siteURL);
[[nodiscard]] Outcome decide(const Action& action, std::string_view siteURL);
// An http(s) response in the main frame for another site never shows: it goes to the browser
// when the user asked for it, and is refused otherwise (a script or an embedded frame moving
// the window away); the rest are shown or, when the view cannot show them, downloaded.
[[nodiscard]] Outcome decide(const Response& response, std::string_view siteURL);

}  // namespace NavigationPolicy

}  // namespace talvor
