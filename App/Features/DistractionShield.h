#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Defaults.h"

namespace talvor {

// The distraction shield's site rules. Linux offers no way to read or rewrite another
// browser's tab, so the watch that would use them has no host here; the rules stay one place
// for the settings bridge, which stores only what `domain` gives.
class DistractionShield {
public:
    // One blocked application, known by its identifier (compared exactly).
    struct BlockedApp {
        std::string bundleId, name;
        friend bool operator==(const BlockedApp&, const BlockedApp&) = default;
    };

    // The blocked applications under "shieldApps": the UTF-8 text of a compact JSON array of
    // {"bundleId","name"}; missing or undecodable as a whole reads as the empty list.
    [[nodiscard]] static std::vector<BlockedApp> apps(const Defaults& defaults);
    static void setApps(Defaults& defaults, const std::vector<BlockedApp>& apps);
    // The blocked sites under "shieldSites": empty unless every member is a text.
    [[nodiscard]] static std::vector<std::string> sites(const Defaults& defaults);

    struct Browser {
        std::string_view bundleId, tabProperty;
    };
    // In this order; the first row whose identifier equals exactly counts.
    static constexpr Browser browsers[] = {
        {"com.apple.Safari", "current tab"},          {"com.google.Chrome", "active tab"},
        {"com.brave.Browser", "active tab"},          {"com.microsoft.edgemac", "active tab"},
        {"company.thebrowser.Browser", "active tab"}, {"com.vivaldi.Vivaldi", "active tab"},
        {"at.studio.AsideBrowser", "active tab"},
    };

    // What the student typed, as a bare lower-case domain, or none:
    //   " WWW.Example.org:8080/path?q#f " -> "example.org", "www.www.example.org" -> "www.example.org",
    //   "example..org", ".example.org", "a@b.org", "word" -> none.
    [[nodiscard]] static std::optional<std::string> domain(std::string_view typed);
    // The first site that is the address's host or a parent of it, as stored; none for an
    // address without a host.
    [[nodiscard]] static std::optional<std::string> blockedSite(std::string_view address,
                                                                const std::vector<std::string>& sites);
    // The scripts that read and replace the address of a browser's front tab.
    [[nodiscard]] static std::string readScript(const Browser& browser);
    [[nodiscard]] static std::string writeScript(const Browser& browser, std::string_view pageAddress);

    // The page put in place of a blocked site: "__SITE__" is the site, "__SECS__" the whole
    // seconds it counts down by style animations alone, then it shows "done".
    static const char* const sessionPageHTML;
    // The page as a data: address (standard Base64, no line breaks); seconds below 1 count 1.
    [[nodiscard]] static std::string sessionPage(std::string_view site, long long secondsLeft);
};

}  // namespace talvor
