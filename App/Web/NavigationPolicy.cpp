/*
 * Decides whether a navigation is allowed, cancelled or turned into a download, first from the
 * action that starts it and again from the response. Both decisions rest on isAppURL, which
 * compares origins with the site's, and a cancelled outcome carries the address that was stopped.
 * Nothing is remembered between calls.
 */
#include "App/Web/NavigationPolicy.h"

#include "Morvane/JSON/ASCII.h"
#include "Morvane/Logic/WebURL/WebURL.h"

namespace talvor::NavigationPolicy {

namespace {

// A scheme starts with a letter; digits and "+", "-", "." may only follow. A relative path such as
// "a/b:c" thus has no scheme, because "/" comes before the colon.
bool isSchemeCharacter(char c, bool first) {
    return morvane::ascii::isAlpha(c) || (!first && (morvane::ascii::isDigit(c) || c == '+' || c == '-' || c == '.'));
}

// The scheme in lower case, "" when the text has none.
std::string schemeOf(std::string_view url) {
    std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return "";
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        if (!isSchemeCharacter(url[i], i == 0)) return "";
        scheme += morvane::ascii::toLower(url[i]);
    }
    return scheme;
}

// "scheme://host:port" of an http(s) address; none for another scheme or one that does not parse.
std::optional<std::string> originOf(std::string_view url) {
    const std::string scheme = schemeOf(url);
    if (scheme != "http" && scheme != "https") return std::nullopt;
    const auto parsed = morvane::WebURL::parse(url);
    if (!parsed || parsed->host.empty()) return std::nullopt;
    // The default port is written out, so an https address without a port equals the same one with
    // ":443".
    const int port = parsed->port.value_or(parsed->scheme == "https" ? 443 : 80);
    return parsed->scheme + "://" + parsed->host + ":" + std::to_string(port);
}

bool isExternalScheme(const std::string& scheme) {
    return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

}  // namespace

bool isSameOrigin(std::string_view url, std::string_view siteURL) {
    const std::optional<std::string> origin = originOf(url);
    // Without the first test, two addresses that both have no origin would compare equal.
    return origin && origin == originOf(siteURL);
}

bool isAppURL(const std::optional<std::string>& url, std::string_view siteURL) {
    if (!url) return false;
    std::string scheme = schemeOf(*url);
    // These schemes have no http(s) origin to compare, so they are accepted before that test.
    if (scheme == "about" || scheme == "blob" || scheme == "data") return true;
    return isSameOrigin(*url, siteURL);
}

// The order matters: a print view or a download is settled before the address is looked at, and an
// embedded frame may load other sites.
Outcome decide(const Action& action, std::string_view siteURL) {
    if (action.fromPrintView) return {Decision::allow};
    if (action.asDownload) return {Decision::download};
    if (action.target == Target::subframe) return {Decision::allow};
    // Past this line the action has an address, which the lines below read without a test.
    if (isAppURL(action.url, siteURL) || !action.url) return {Decision::allow};
    std::string scheme = schemeOf(*action.url);
    if (!isExternalScheme(scheme)) return {Decision::allow};
    // A link whose frame the view does not name may be in an embedded frame, which keeps it;
    // the response says which frame it was.
    if (action.target == Target::unknown && (scheme == "http" || scheme == "https")) return {Decision::allow};
    // A mail or telephone link ends here even when its frame is unknown, since only http(s) is
    // left for the response to settle.
    return {Decision::cancel, *action.url};
}

Outcome decide(const Response& response, std::string_view siteURL) {
    if (response.mainFrame && response.url && !isAppURL(response.url, siteURL)) {
        std::string scheme = schemeOf(*response.url);
        if (scheme == "http" || scheme == "https") {
            // The address goes in the second field after a user's gesture and in the third without
            // one, so that the caller can tell the two apart.
            if (response.userGesture) return {Decision::cancel, *response.url};
            return {Decision::cancel, std::nullopt, *response.url};
        }
    }
    return {response.canShow ? Decision::allow : Decision::download};
}

}  // namespace talvor::NavigationPolicy
