#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/GLibLoop.h"
#include "tests/support/ProgramOnStub.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestData.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WebFixtureServer.h"

// The browsers' extension in Debian's Chromium, loaded from the build with its host's manifest
// in the test's own profile, beside the real program on the stub page, under openbox (the front
// window) on a private bus. Every host name Chromium looks up is the loopback, where the test's
// sites are served.
namespace talvor {
namespace {

using namespace std::chrono_literals;

using testsupport::kEventWait;
using testsupport::ProgramOnStub;
using testsupport::waitFor;

const char* const kExtensionId = "enknbklelpagicpdlbbcenlhdcppolbk";

// Chromium as root on a machine without a network, on a fresh profile; `url` opens in a new tab
// of the one already running on that profile.
std::vector<std::string> chromium(const std::filesystem::path& profile, const std::string& url) {
    return {"chromium",
            "--no-sandbox",
            "--no-first-run",
            "--no-default-browser-check",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--disable-gpu",
            "--disable-quic",
            "--password-store=basic",
            "--test-type",
            "--window-size=1000,700",
            "--user-data-dir=" + profile.string(),
            "--load-extension=" + testsupport::extensionDir(),
            "--host-resolver-rules=MAP * 127.0.0.1",
            url};
}

// The host's manifest where Chromium looks for a profile's own: only this extension may start it.
void installHost(const std::filesystem::path& profile) {
    std::filesystem::create_directories(profile / "NativeMessagingHosts");
    std::ofstream(profile / "NativeMessagingHosts" / "com.talvorplanner.browser_host.json")
        << R"({"name": "com.talvorplanner.browser_host", "description": "Talvor Planner", "path": ")"
        << testsupport::browserHostProgram() << R"(", "type": "stdio", "allowed_origins": ["chrome-extension://)"
        << kExtensionId << R"(/"]})";
}

// A program of its own owns the PRIMARY selection with `text` while it runs: the program asks
// for it within half a second of the key, which a test busy looking for windows may miss.
const char* const kSelectionOwner = R"(import sys, gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk, Gdk
Gtk.Clipboard.get(Gdk.SELECTION_PRIMARY).set_text(sys.argv[1], -1)
Gdk.Display.get_default().sync()
print("owned", flush=True)
Gtk.main()
)";

// Super+Alt+Q over the browser's window with `text` highlighted, then Return in quick add. The
// panel is saved as `screenshot` when one is named.
bool addHighlighted(const std::string& text, unsigned long browser, const std::string& screenshot,
                    const std::filesystem::path& folder) {
    const auto ownerLog = folder / ("selection-" + std::to_string(std::hash<std::string>{}(text)) + ".log");
    testsupport::ChildProcess owner({"/usr/bin/python3", "-c", kSelectionOwner, text}, ownerLog);
    if (!waitFor([&] { return testsupport::readFile(ownerLog).find("owned") != std::string::npos; }, kEventWait))
        return false;
    const std::string id = std::to_string(browser);
    std::optional<unsigned long> panel;
    const bool shows =
        testsupport::runCommand("xdotool windowactivate --sync " + id + " 2>/dev/null; xdotool key super+alt+q") &&
        waitFor([&] { return (panel = testsupport::findWindow("Quick Add")).has_value(); }, kEventWait);
    if (!shows) {
        // What was in front instead, for the person reading the failure.
        ADD_FAILURE() << "no quick add; in front: "
                      << testsupport::runCommand("xdotool getactivewindow getwindowname").value_or("nothing");
        const auto root = testsupport::runCommand("xdotool search --maxdepth 0 --name ''");
        if (root && !root->empty()) (void)testsupport::saveScreenshot(std::stoul(*root), "browser-no-quick-add");
        return false;
    }
    EXPECT_TRUE(testsupport::waitUntilDrawn(*panel, kEventWait));
    if (!screenshot.empty()) {
        testsupport::settleForScreenshot(500ms);
        EXPECT_TRUE(testsupport::saveScreenshot(*panel, screenshot));
    }
    const std::string panelId = std::to_string(*panel);
    return testsupport::runCommand("xdotool windowactivate --sync " + panelId +
                                   " 2>/dev/null; xdotool windowfocus --sync " + panelId + " && xdotool key Return")
        .has_value();
}

TEST(BrowserExtensionDisplay, ABlockedSiteInChromiumGivesWayAndAddHighlightedTextTakesItsTabsLink) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    testsupport::ChildProcess windowManager({"openbox", "--sm-disable"}, folder.path() / "openbox.log");
    ASSERT_TRUE(waitFor(
        [] {
            return testsupport::runCommand("xprop -root _NET_SUPPORTING_WM_CHECK").value_or("").find("window id") !=
                   std::string::npos;
        },
        kEventWait));
    const auto www = folder.path() / "www";
    std::filesystem::create_directories(www);
    std::ofstream(www / "feed.html") << "<!doctype html><title>Example Feed</title><h1>The feed</h1>";
    std::ofstream(www / "mine.html") << "<!doctype html><title>My Example</title><h1>Mine</h1>";
    testsupport::WebFixtureServer sites(www);
    const auto site = [&](const std::string& host, const std::string& path) {
        return "http://" + host + ":" + std::to_string(sites.port()) + path;
    };

    ProgramOnStub stub({.query = "timer=running",
                        .commands = true,
                        .defaults = R"({"welcomeSeen": true, "shieldSites": ["example.org"]})"});
    stub.start();
    ASSERT_TRUE(stub.ready()) << stub.log();
    ASSERT_TRUE(stub.holdsThePagesState()) << stub.log();

    const auto profile = stub.config() / "chromium";
    installHost(profile);
    const std::vector<std::string> environment{"XDG_CONFIG_HOME=" + stub.config().string()};
    testsupport::ChildProcess browser(chromium(profile, site("www.example.org", "/feed.html")),
                                      folder.path() / "chromium.log", environment);
    const auto browserLog = [&] { return testsupport::readFile(folder.path() / "chromium.log") + stub.log(); };

    // The focus run is under way: the tab gives way to the blocked-site page.
    std::optional<unsigned long> window;
    ASSERT_TRUE(
        waitFor([&] { return (window = testsupport::findWindow("example.org is blocked - Chromium")).has_value(); },
                kEventWait))
        << browserLog();
    EXPECT_TRUE(testsupport::waitUntilDrawn(*window, kEventWait));
    testsupport::settleForScreenshot(1000ms, testsupport::loopMoment);
    EXPECT_TRUE(testsupport::saveScreenshot(*window, "browser-blocked-site"));

    // A site that merely ends in the same letters stays; its tab is what the extension reports,
    // and add highlighted text attaches it.
    const auto open = [&](const std::string& url) {
        testsupport::ChildProcess another(chromium(profile, url), folder.path() / "open.log", environment);
        return another.wait(std::chrono::duration_cast<std::chrono::milliseconds>(kEventWait));
    };
    ASSERT_EQ(open(site("myexample.org", "/mine.html")), 0) << testsupport::readFile(folder.path() / "open.log");
    ASSERT_TRUE(waitFor([&] { return testsupport::findWindow("My Example - Chromium").has_value(); }, kEventWait))
        << browserLog();
    ASSERT_TRUE(addHighlighted("Essay notes", *window, "browser-quick-add-link", folder.path())) << browserLog();
    const std::string mine =
        morvane::WebURL::percentEncode(site("myexample.org", "/mine.html"), testsupport::kUnreserved);
    EXPECT_TRUE(waitFor(
        [&] {
            return stub.callsLike("GET /log?__plannerAttachLink(%22a",
                                  "%22%2C%20%22" + mine + "%22%2C%20%22My%20Example%22)") == 1;
        },
        kEventWait))
        << browserLog();
    EXPECT_TRUE(testsupport::findWindow("My Example - Chromium").has_value());
    // The hot key toggles quick add: the next press must find this one closed, not close it.
    ASSERT_TRUE(waitFor([] { return !testsupport::findWindow("Quick Add"); }, kEventWait));

    // Paused, the shield lets the site open in a new tab; the tab's link shows the extension
    // checked it.
    const std::size_t answered = stub.snapshotsAnswered();
    ASSERT_TRUE(stub.command(R"("update": {"timer": {"state": "paused", "running": false, "endAt": 0}})"))
        << stub.log();
    ASSERT_TRUE(waitFor([&] { return stub.snapshotsAnswered() > answered; }, kEventWait)) << stub.log();
    ASSERT_EQ(open(site("www.example.org", "/feed.html")), 0);
    ASSERT_TRUE(waitFor([&] { return testsupport::findWindow("Example Feed - Chromium").has_value(); }, kEventWait))
        << browserLog();
    ASSERT_TRUE(addHighlighted("Reading", *window, "", folder.path())) << browserLog();
    const std::string feed =
        morvane::WebURL::percentEncode(site("www.example.org", "/feed.html"), testsupport::kUnreserved);
    EXPECT_TRUE(waitFor(
        [&] {
            return stub.callsLike("GET /log?__plannerAttachLink(%22a",
                                  "%22%2C%20%22" + feed + "%22%2C%20%22Example%20Feed%22)") == 1;
        },
        kEventWait))
        << browserLog();
    EXPECT_TRUE(testsupport::findWindow("Example Feed - Chromium").has_value()) << browserLog();
    // Once quick add has closed over it.
    EXPECT_TRUE(waitFor([] { return !testsupport::findWindow("Quick Add"); }, kEventWait));
    EXPECT_TRUE(testsupport::waitUntilDrawn(*window, kEventWait));
    testsupport::settleForScreenshot(1000ms, testsupport::loopMoment);
    EXPECT_TRUE(testsupport::saveScreenshot(*window, "browser-paused-site-open"));

    // The settings page's shield section lists the browser while its host is on the bus, and
    // no more once the browser has ended it: the browsers of the page's next settings reply.
    const auto browsersShown = [&] {
        const std::string reply = "GET /log?settingsReply(";
        const std::size_t before = stub.callsLike(reply);
        if (!stub.command(R"("settings": {"op": "cancelRecord"}, "show": ["browsers"])") ||
            !waitFor([&] { return stub.callsLike(reply) > before; }, kEventWait))
            return std::string("no reply");
        std::string last;
        for (const std::string& head : stub.server.heads())
            if (head.starts_with(reply)) last = head.substr(reply.size(), head.find(' ', 4) - reply.size());
        return last;
    };
    EXPECT_EQ(browsersShown(), "%5B%22chromium%22%5D)") << stub.log();
    browser.signal(SIGTERM);
    ASSERT_TRUE(browser.wait(std::chrono::duration_cast<std::chrono::milliseconds>(kEventWait)).has_value());
    EXPECT_TRUE(waitFor([&] { return browsersShown() == "%5B%5D)"; }, kEventWait)) << stub.log();
}

// Firefox ESR takes the same extension from a profile of its own: unsigned extensions allowed
// there (the student's one step), the host's manifest in the home folder's .mozilla, and the
// test's host names resolved to the loopback.
TEST(BrowserExtensionDisplay, ABlockedSiteInFirefoxEsrGivesWayToTheBlockedPage) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    const auto www = folder.path() / "www";
    std::filesystem::create_directories(www);
    std::ofstream(www / "feed.html") << "<!doctype html><title>Example Feed</title><h1>The feed</h1>";
    testsupport::WebFixtureServer sites(www);
    ProgramOnStub stub(
        {.query = "timer=running", .defaults = R"({"welcomeSeen": true, "shieldSites": ["example.org"]})"});
    stub.start();
    ASSERT_TRUE(stub.ready()) << stub.log();
    ASSERT_TRUE(stub.holdsThePagesState()) << stub.log();

    const auto home = folder.path() / "home";
    const auto hosts = home / ".mozilla" / "native-messaging-hosts";
    std::filesystem::create_directories(hosts);
    std::ofstream(hosts / "com.talvorplanner.browser_host.json")
        << R"({"name": "com.talvorplanner.browser_host", "description": "Talvor Planner", "path": ")"
        << testsupport::browserHostProgram()
        << R"(", "type": "stdio", "allowed_extensions": ["browser-extension@talvorplanner.com"]})";
    const auto profile = folder.path() / "firefox";
    std::filesystem::create_directories(profile / "extensions");
    // A file named by the extension's id that holds its folder: Firefox loads it from there.
    std::ofstream(profile / "extensions" / "browser-extension@talvorplanner.com") << testsupport::extensionDir();
    std::ofstream(profile / "user.js") << R"(user_pref("xpinstall.signatures.required", false);
user_pref("extensions.autoDisableScopes", 0);
user_pref("network.dns.localDomains", "www.example.org");
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("app.update.enabled", false);
)";
    testsupport::ChildProcess browser(
        {"firefox-esr", "--no-remote", "--profile", profile.string(), "--window-size", "1000,700",
         "http://www.example.org:" + std::to_string(sites.port()) + "/feed.html"},
        folder.path() / "firefox.log", {"HOME=" + home.string()});
    std::optional<unsigned long> window;
    ASSERT_TRUE(waitFor(
        [&] { return (window = testsupport::findWindow("example.org is blocked \u2014 Mozilla Firefox")).has_value(); },
        kEventWait))
        << testsupport::readFile(folder.path() / "firefox.log") << stub.log();
    EXPECT_TRUE(testsupport::waitUntilDrawn(*window, kEventWait));
    testsupport::settleForScreenshot(1000ms, testsupport::loopMoment);
    EXPECT_TRUE(testsupport::saveScreenshot(*window, "browser-blocked-site-firefox"));
}

}  // namespace
}  // namespace talvor
