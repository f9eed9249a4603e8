/*
 * Pins down, row by row, where a web view may go: stay, download, or cancel and perhaps hand the
 * address to the system. One decide judges an action before loading and the other a response once
 * it has arrived, both against the address of the site. An action whose frame is unknown is let
 * through for a web address, which leaves the choice to the response. The functions are tested as
 * plain input and output, with no state between rows.
 */
#include "App/Web/NavigationPolicy.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace talvor {
namespace {

using namespace NavigationPolicy;

const char* const kSite = "https://planner.talvor.app/";

TEST(NavigationPolicy, ActionsStayKeepGoOutOrDownload) {
    // Fields left out of a row take their defaults, so {other} alone is a main frame action, and
    // the site is kSite unless the row names another.
    struct Case {
        const char* name;
        Action action;
        Outcome expected;
        const char* site = kSite;
    };
    const std::string other = "https://example.com/page";
    // Several rows show which rule wins. A mailto address leaves even when the frame is unknown,
    // while a web address there waits for its response. The print view row sets both flags on
    // another site's address and is still allowed. Port 443 written out matches the https site,
    // but 8443 does not.
    const Case cases[] = {
        {"own page", {"https://planner.talvor.app/x?y"}, {Decision::allow}},
        {"another site, main frame", {other}, {Decision::cancel, other}},
        {"another site, new window", {other, Target::newWindow}, {Decision::cancel, other}},
        {"another site, frame unnamed: decided at the response", {other, Target::unknown}, {Decision::allow}},
        {"another site in an embedded frame", {other, Target::subframe}, {Decision::allow}},
        {"mailto", {"mailto:a@b.c", Target::unknown}, {Decision::cancel, "mailto:a@b.c"}},
        {"tel", {"tel:+15551234", Target::newWindow}, {Decision::cancel, "tel:+15551234"}},
        {"blob as new window", {"blob:https://planner.talvor.app/1-2", Target::newWindow}, {Decision::allow}},
        {"data as new window", {"data:text/plain,hi", Target::newWindow}, {Decision::allow}},
        {"a download link, own host",
         {"https://planner.talvor.app/a.zip", Target::mainFrame, false, true},
         {Decision::download}},
        {"a print view", {other, Target::mainFrame, true, true}, {Decision::allow}},
        {"no address", {std::nullopt}, {Decision::allow}},
        {"a file address while the site is https", {"file:///tmp/a.html"}, {Decision::allow}},
        {"host differs only by case after parsing", {"https://PLANNER.talvor.app/"}, {Decision::allow}},
        {"another port is another site",
         {"https://planner.talvor.app:8443/"},
         {Decision::cancel, "https://planner.talvor.app:8443/"}},
        {"plain http beside the https site",
         {"http://planner.talvor.app/"},
         {Decision::cancel, "http://planner.talvor.app/"}},
        {"the default port written out", {"https://planner.talvor.app:443/x"}, {Decision::allow}},
        {"a hostless site owns every hostless address", {"about:blank"}, {Decision::allow}, "file:///srv/p.html"},
        {"file site, hostless file", {"file:///other.html"}, {Decision::allow}, "file:///srv/p.html"},
        {"file site, web address", {other}, {Decision::cancel, other}, "file:///srv/p.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome = decide(c.action, c.site);
        EXPECT_EQ(outcome.decision, c.expected.decision);
        // Rows that allow or download expect no address here, so they also prove that nothing
        // opens outside.
        EXPECT_EQ(outcome.openExternally, c.expected.openExternally);
    }
}

TEST(NavigationPolicy, OriginsAreSchemeHostAndPort) {
    struct Case {
        const char* url;
        const char* site;
        bool same;
    };
    // The whole host has to match, so adding a name before or after it makes another origin, while
    // user details, path and letter case do not count. Names are not resolved: localhost differs
    // from 127.0.0.1. Two equal file addresses are not one origin, although decide allows a
    // hostless address on a hostless site, so the two checks can't stand in for each other.
    const Case cases[] = {
        {"https://planner.talvor.app/a/b?c#d", kSite, true},
        {"https://PLANNER.talvor.app:443/", kSite, true},
        {"https://user:pw@planner.talvor.app/", kSite, true},
        {"https://planner.talvor.app:8443/", kSite, false},
        {"http://planner.talvor.app/", kSite, false},
        {"http://planner.talvor.app:443/", kSite, false},
        {"https://evil.planner.talvor.app/", kSite, false},
        {"https://planner.talvor.app.evil.test/", kSite, false},
        {"http://127.0.0.1:8080/x", "http://127.0.0.1:8080/planner.html", true},
        {"http://127.0.0.1:8081/evil.html", "http://127.0.0.1:8080/planner.html", false},
        {"http://localhost:8080/", "http://127.0.0.1:8080/", false},
        {"http://127.0.0.1:80/", "http://127.0.0.1/", true},
        {"http://[::1]:8080/", "http://[::1]:8080/p", true},
        {"about:blank", kSite, false},
        {"data:text/html,hi", kSite, false},
        {"blob:https://planner.talvor.app/1-2", kSite, false},
        {"file:///srv/p.html", "file:///srv/p.html", false},
        {"", kSite, false},
        {"https://", kSite, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " against " + c.site);
        EXPECT_EQ(isSameOrigin(c.url, c.site), c.same);
    }
}

TEST(NavigationPolicy, ResponsesShowDownloadOrLeaveForTheBrowser) {
    const std::string other = "https://example.com/page";
    // The last flag alone separates this response from the next one: with it the address goes out
    // to the browser, without it the address is only reported in the third field of the outcome.
    EXPECT_EQ(decide(Response{other, true, true, true}, kSite), (Outcome{Decision::cancel, other}));
    // Moved away by a script or an embedded frame: refused, and nothing opens.
    EXPECT_EQ(decide(Response{other, true, true, false}, kSite), (Outcome{Decision::cancel, std::nullopt, other}));
    const std::string otherPort = "https://planner.talvor.app:8443/evil.html";
    // The last flag is left out and counts as unset, so another port of the same host is refused
    // without being opened.
    EXPECT_EQ(decide(Response{otherPort, true, true}, kSite), (Outcome{Decision::cancel, std::nullopt, otherPort}));
    // With the first flag unset the same foreign address may load, as an embedded frame may in the
    // table of actions.
    EXPECT_EQ(decide(Response{other, false, true}, kSite), (Outcome{Decision::allow}));
    EXPECT_EQ(decide(Response{"https://planner.talvor.app/", true, true}, kSite), (Outcome{Decision::allow}));
    EXPECT_EQ(decide(Response{"https://planner.talvor.app/a.zip", true, false}, kSite), (Outcome{Decision::download}));
    // A response that can't be shown becomes a download here even from another site, because the
    // first flag is unset.
    EXPECT_EQ(decide(Response{other + ".zip", false, false}, kSite), (Outcome{Decision::download}));
}

}  // namespace
}  // namespace talvor
