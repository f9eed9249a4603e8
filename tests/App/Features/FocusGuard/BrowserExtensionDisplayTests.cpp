#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"
#include "tests/support/program/ProgramOnStub.h"
#include "tests/support/program/WebFixtureServer.h"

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
// of the one already running on that profile, or as `switches` ask.
std::vector<std::string> chromium(const std::filesystem::path& profile, const std::string& url,
                                  const std::vector<std::string>& switches = {}) {
    std::vector<std::string> command{"chromium",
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
                                     "--load-extension=" + testsupport::chromiumExtensionDir(),
                                     "--host-resolver-rules=MAP * 127.0.0.1"};
    command.insert(command.end(), switches.begin(), switches.end());
    command.push_back(url);
    return command;
}

// A window manager gives the browser's windows the focus, as the extension's front tab needs.
void startWindowManager(std::optional<testsupport::ChildProcess>& windowManager, const std::filesystem::path& log) {
    windowManager.emplace(std::vector<std::string>{"openbox", "--sm-disable"}, log);
    ASSERT_TRUE(waitFor(
        [] {
            return testsupport::runCommand("xprop -root _NET_SUPPORTING_WM_CHECK").value_or("").find("window id") !=
                   std::string::npos;
        },
        kEventWait));
}

// The browsers the settings page's shield section lists: those of the page's next settings reply,
// as the query's JSON text. The stub must read commands.
std::string browsersShown(ProgramOnStub& stub) {
    const std::string reply = "GET /log?settingsReply(";
    const std::size_t before = stub.callsLike(reply);
    if (!stub.command(R"("settings": {"op": "cancelRecord"}, "show": ["browsers"])") ||
        !waitFor([&] { return stub.callsLike(reply) > before; }, kEventWait))
        return "no reply";
    std::string last;
    for (const std::string& head : stub.server.heads())
        if (head.starts_with(reply)) last = head.substr(reply.size(), head.find(' ', 4) - reply.size());
    return last;
}

// The visible windows of that title, in no particular order.
std::vector<unsigned long> windowsTitled(const std::string& title) {
    std::vector<unsigned long> windows;
    std::istringstream found(
        testsupport::runCommand("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null").value_or(""));
    for (std::string line; std::getline(found, line);)
        if (!line.empty()) windows.push_back(std::stoul(line));
    return windows;
}

// The processes running the host program.
std::vector<std::string> hostProcesses() {
    std::vector<std::string> processes;
    std::istringstream found(
        testsupport::runCommand("pgrep -f -x -- '" + testsupport::browserHostProgram() + " .*'").value_or(""));
    for (std::string line; std::getline(found, line);)
        if (!line.empty()) processes.push_back(line);
    return processes;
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

// What the program took of the hosts' reports of the front tab, as the session bus carried them:
// the program holds a tab once it has answered the host's report. Its window's title shows
// before the extension's report has come, so a hot key pressed then would find the tab before.
class TabReports {
public:
    explicit TabReports(const std::filesystem::path& log)
        : log_(log),
          monitor_({"dbus-monitor", "--session",
                    "type='method_call',interface='com.talvorplanner.TalvorPlanner.Browser',member='TabShown'",
                    "type='method_return',sender='com.talvorplanner.TalvorPlanner'"},
                   log) {}

    // Once the bus delivers to the monitor: it gives up its names as it becomes one.
    bool ready() const {
        return waitFor([&] { return testsupport::readFile(log_).find("member=NameLost") != std::string::npos; },
                       kEventWait);
    }

    // Where what comes next begins: an address reported before does not count again.
    std::size_t mark() const { return testsupport::readFile(log_).size(); }

    // Whether the program has answered a report of a tab showing `url` since `from` (a mark).
    bool taken(const std::string& url, std::size_t from) const {
        return waitFor([&] { return answered(testsupport::readFile(log_).substr(from), url); }, kEventWait);
    }

private:
    static std::string field(const std::string& line, const std::string& name) {
        const std::size_t at = line.find(" " + name + "=");
        if (at == std::string::npos) return "";
        const std::size_t from = at + name.size() + 2;
        return line.substr(from, line.find_first_of(" ;", from) - from);
    }

    // A report is its sender's call, by serial; the program's answer names it as reply_serial.
    static bool answered(const std::string& text, const std::string& url) {
        std::vector<std::string> reports;
        std::string call;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("method call ")) {
                call = line.find("member=TabShown") != std::string::npos
                           ? field(line, "sender") + " " + field(line, "serial")
                           : "";
            } else if (line.starts_with("   string \"") && !call.empty()) {
                if (line == "   string \"" + url + "\"") reports.push_back(call);
            } else if (line.starts_with("method return ")) {
                call.clear();
                const std::string answer = field(line, "destination") + " " + field(line, "reply_serial");
                if (std::find(reports.begin(), reports.end(), answer) != reports.end()) return true;
            } else if (!line.starts_with(" ")) {
                call.clear();
            }
        }
        return false;
    }

    std::filesystem::path log_;
    testsupport::ChildProcess monitor_;
};

// Whether quick add, once Return was pressed in it, attached the link to `url` with the title
// `title` (as the page's query escapes it) exactly once.
bool linkAttached(const ProgramOnStub& stub, const std::string& url, const std::string& title) {
    const std::string link = morvane::WebURL::percentEncode(url, testsupport::kUnreserved);
    return waitFor(
        [&] {
            return stub.callsLike("GET /log?__plannerAttachLink(%22a",
                                  "%22%2C%20%22" + link + "%22%2C%20%22" + title + "%22)") == 1;
        },
        kEventWait);
}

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
    std::optional<testsupport::ChildProcess> windowManager;
    startWindowManager(windowManager, folder.path() / "openbox.log");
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
    const TabReports reports(folder.path() / "bus.log");
    ASSERT_TRUE(reports.ready());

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
    std::size_t from = reports.mark();
    ASSERT_EQ(open(site("myexample.org", "/mine.html")), 0) << testsupport::readFile(folder.path() / "open.log");
    ASSERT_TRUE(waitFor([&] { return testsupport::findWindow("My Example - Chromium").has_value(); }, kEventWait))
        << browserLog();
    ASSERT_TRUE(reports.taken(site("myexample.org", "/mine.html"), from)) << browserLog();
    ASSERT_TRUE(addHighlighted("Essay notes", *window, "browser-quick-add-link", folder.path())) << browserLog();
    EXPECT_TRUE(linkAttached(stub, site("myexample.org", "/mine.html"), "My%20Example")) << browserLog();
    EXPECT_TRUE(testsupport::findWindow("My Example - Chromium").has_value());
    // The hot key toggles quick add: the next press must find this one closed, not close it.
    ASSERT_TRUE(waitFor([] { return !testsupport::findWindow("Quick Add"); }, kEventWait));

    // Paused, the shield lets the site open in a new tab; the tab's link shows the extension
    // checked it.
    const std::size_t answered = stub.snapshotsAnswered();
    ASSERT_TRUE(stub.command(R"("update": {"timer": {"state": "paused", "running": false, "endAt": 0}})"))
        << stub.log();
    ASSERT_TRUE(waitFor([&] { return stub.snapshotsAnswered() > answered; }, kEventWait)) << stub.log();
    from = reports.mark();
    ASSERT_EQ(open(site("www.example.org", "/feed.html")), 0);
    ASSERT_TRUE(waitFor([&] { return testsupport::findWindow("Example Feed - Chromium").has_value(); }, kEventWait))
        << browserLog();
    ASSERT_TRUE(reports.taken(site("www.example.org", "/feed.html"), from)) << browserLog();
    ASSERT_TRUE(addHighlighted("Reading", *window, "", folder.path())) << browserLog();
    EXPECT_TRUE(linkAttached(stub, site("www.example.org", "/feed.html"), "Example%20Feed")) << browserLog();
    EXPECT_TRUE(testsupport::findWindow("Example Feed - Chromium").has_value()) << browserLog();
    // Once quick add has closed over it.
    EXPECT_TRUE(waitFor([] { return !testsupport::findWindow("Quick Add"); }, kEventWait));
    EXPECT_TRUE(testsupport::waitUntilDrawn(*window, kEventWait));
    testsupport::settleForScreenshot(1000ms, testsupport::loopMoment);
    EXPECT_TRUE(testsupport::saveScreenshot(*window, "browser-paused-site-open"));

    // The settings page's shield section lists the browser while its host is on the bus, and
    // no more once the browser has ended it.
    EXPECT_EQ(browsersShown(stub), "%5B%22chromium%22%5D)") << stub.log();
    browser.signal(SIGTERM);
    ASSERT_TRUE(browser.wait(std::chrono::duration_cast<std::chrono::milliseconds>(kEventWait)).has_value());
    EXPECT_TRUE(waitFor([&] { return browsersShown(stub) == "%5B%5D)"; }, kEventWait)) << stub.log();
}

// The student's step for Incognito windows, taken as chrome://extensions takes it: Developer mode
// on (as the profile keeps it), then the details page's "Allow in Incognito", which reloads the
// extension. It comes back, asks the program again through a host of its own, and blocks in a
// normal and an Incognito window alike; so it does once Chromium starts again on that profile.
TEST(BrowserExtensionDisplay, AllowedInIncognitoItBlocksThroughItsReloadAndInIncognitoWindows) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    std::optional<testsupport::ChildProcess> windowManager;
    startWindowManager(windowManager, folder.path() / "openbox.log");
    const auto www = folder.path() / "www";
    std::filesystem::create_directories(www);
    std::ofstream(www / "feed.html") << "<!doctype html><title>My Example</title><h1>The feed</h1>";
    testsupport::WebFixtureServer sites(www);
    const auto site = [&](const std::string& host) {
        return "http://" + host + ":" + std::to_string(sites.port()) + "/feed.html";
    };
    ProgramOnStub stub({.query = "timer=running",
                        .commands = true,
                        .defaults = R"({"welcomeSeen": true, "shieldSites": ["example.org"]})"});
    stub.start();
    ASSERT_TRUE(stub.ready()) << stub.log();
    ASSERT_TRUE(stub.holdsThePagesState()) << stub.log();
    const TabReports reports(folder.path() / "bus.log");
    ASSERT_TRUE(reports.ready());

    const auto profile = stub.config() / "chromium";
    installHost(profile);
    std::filesystem::create_directories(profile / "Default");
    std::ofstream(profile / "Default" / "Preferences") << R"({"extensions": {"ui": {"developer_mode": true}}})";
    const std::vector<std::string> environment{"XDG_CONFIG_HOME=" + stub.config().string()};
    const auto log = folder.path() / "chromium.log";
    std::optional<testsupport::ChildProcess> browser;
    browser.emplace(chromium(profile, site("www.example.org"), {"--remote-debugging-port=0"}), log, environment);
    const auto browserLog = [&] { return testsupport::readFile(log) + stub.log(); };
    const std::string blocked = "example.org is blocked - Chromium";
    ASSERT_TRUE(waitFor([&] { return windowsTitled(blocked).size() == 1; }, kEventWait)) << browserLog();
    ASSERT_EQ(browsersShown(stub), "%5B%22chromium%22%5D)") << stub.log();
    const std::vector<std::string> before = hostProcesses();
    ASSERT_FALSE(before.empty());

    // The switch. The reload closes the extension's own tab (the blocked one), and the browser
    // ends the host the extension had.
    EXPECT_EQ(testsupport::runCommand("node --experimental-websocket " + testsupport::toolsDir() +
                                      "/chromium_extension_switch.js '" + profile.string() + "' " + kExtensionId +
                                      " on 2>&1 || true"),
              "ok\n")
        << browserLog();
    EXPECT_TRUE(waitFor(
        [&] {
            const std::vector<std::string> now = hostProcesses();
            return !now.empty() && std::none_of(now.begin(), now.end(), [&](const std::string& process) {
                return std::find(before.begin(), before.end(), process) != before.end();
            });
        },
        kEventWait))
        << browserLog();
    // The new host tells the program its browser a moment after it starts.
    EXPECT_TRUE(waitFor([&] { return browsersShown(stub) == "%5B%22chromium%22%5D)"; }, kEventWait)) << stub.log();
    ASSERT_TRUE(waitFor([&] { return windowsTitled(blocked).empty(); }, kEventWait)) << browserLog();

    const auto open = [&](const std::string& how, const std::string& url) {
        testsupport::ChildProcess another(chromium(profile, url, {how}), folder.path() / "open.log", environment);
        return another.wait(std::chrono::duration_cast<std::chrono::milliseconds>(kEventWait));
    };
    ASSERT_EQ(open("--new-window", site("news.example.org")), 0) << testsupport::readFile(folder.path() / "open.log");
    std::vector<unsigned long> windows;
    ASSERT_TRUE(waitFor([&] { return (windows = windowsTitled(blocked)).size() == 1; }, kEventWait)) << browserLog();
    const unsigned long normal = windows.front();
    EXPECT_TRUE(testsupport::waitUntilDrawn(normal, kEventWait));
    testsupport::settleForScreenshot(1000ms, testsupport::loopMoment);
    EXPECT_TRUE(testsupport::saveScreenshot(normal, "browser-blocked-after-reload"));

    ASSERT_EQ(open("--incognito", site("video.example.org")), 0) << testsupport::readFile(folder.path() / "open.log");
    ASSERT_TRUE(waitFor([&] { return (windows = windowsTitled(blocked)).size() == 2; }, kEventWait)) << browserLog();
    const unsigned long incognito = windows.front() == normal ? windows.back() : windows.front();
    EXPECT_TRUE(testsupport::waitUntilDrawn(incognito, kEventWait));
    testsupport::settleForScreenshot(1000ms, testsupport::loopMoment);
    EXPECT_TRUE(testsupport::saveScreenshot(incognito, "browser-blocked-incognito"));

    // The Incognito window's tab is the one add highlighted text takes while that window is in
    // front, not the one of the normal window the other instance sees.
    const std::size_t from = reports.mark();
    ASSERT_EQ(open("--incognito", site("myexample.org")), 0) << testsupport::readFile(folder.path() / "open.log");
    std::optional<unsigned long> mine;
    ASSERT_TRUE(
        waitFor([&] { return (mine = testsupport::findWindow("My Example - Chromium")).has_value(); }, kEventWait))
        << browserLog();
    ASSERT_TRUE(reports.taken(site("myexample.org"), from)) << browserLog();
    ASSERT_TRUE(addHighlighted("Essay notes", *mine, "", folder.path())) << browserLog();
    EXPECT_TRUE(linkAttached(stub, site("myexample.org"), "My%20Example")) << browserLog();
    EXPECT_TRUE(waitFor([] { return !testsupport::findWindow("Quick Add"); }, kEventWait));

    // Started again, an Incognito window alone.
    browser->signal(SIGTERM);
    ASSERT_TRUE(browser->wait(std::chrono::duration_cast<std::chrono::milliseconds>(kEventWait)).has_value());
    ASSERT_TRUE(waitFor([&] { return windowsTitled(blocked).empty(); }, kEventWait));
    browser.emplace(chromium(profile, site("www.example.org"), {"--incognito"}), log, environment);
    ASSERT_TRUE(waitFor([&] { return (windows = windowsTitled(blocked)).size() == 1; }, kEventWait)) << browserLog();
    EXPECT_TRUE(testsupport::waitUntilDrawn(windows.front(), kEventWait));
    testsupport::settleForScreenshot(1000ms, testsupport::loopMoment);
    EXPECT_TRUE(testsupport::saveScreenshot(windows.front(), "browser-blocked-incognito-after-restart"));
}

// Firefox ESR takes the same extension from a profile of its own: unsigned extensions allowed
// there (the student's one step), the host's manifest in the home folder's .mozilla, and the
// test's host names resolved to the loopback. `home` is the home folder the browser is given.
std::filesystem::path firefoxProfile(const std::filesystem::path& folder, const std::filesystem::path& home) {
    const auto hosts = home / ".mozilla" / "native-messaging-hosts";
    std::filesystem::create_directories(hosts);
    std::ofstream(hosts / "com.talvorplanner.browser_host.json")
        << R"({"name": "com.talvorplanner.browser_host", "description": "Talvor Planner", "path": ")"
        << testsupport::browserHostProgram()
        << R"(", "type": "stdio", "allowed_extensions": ["browser-extension@talvorplanner.com"]})";
    const auto profile = folder / "firefox";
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
    return profile;
}

// Firefox ESR on the blocked site, in a private window when `privateWindows`, which the profile
// then allows the extension as about:addons keeps "Run in Private Windows": the window of that
// title shows the blocked page, saved as `screenshot`.
void firefoxGivesWay(bool privateWindows, const std::string& title, const std::string& screenshot) {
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
    const auto profile = firefoxProfile(folder.path(), home);
    std::vector<std::string> command{"firefox-esr",    "--no-remote",   "--profile",
                                     profile.string(), "--window-size", "1000,700"};
    if (privateWindows) {
        std::ofstream(profile / "extension-preferences.json")
            << R"({"browser-extension@talvorplanner.com": {"permissions": ["internal:privateBrowsingAllowed"], )"
            << R"("origins": []}})";
        command.push_back("--private-window");
    }
    command.push_back("http://www.example.org:" + std::to_string(sites.port()) + "/feed.html");
    testsupport::ChildProcess browser(command, folder.path() / "firefox.log", {"HOME=" + home.string()});
    std::optional<unsigned long> window;
    ASSERT_TRUE(waitFor([&] { return (window = testsupport::findWindow(title)).has_value(); }, kEventWait))
        << testsupport::readFile(folder.path() / "firefox.log") << stub.log();
    EXPECT_TRUE(testsupport::waitUntilDrawn(*window, kEventWait));
    testsupport::settleForScreenshot(1000ms, testsupport::loopMoment);
    EXPECT_TRUE(testsupport::saveScreenshot(*window, screenshot));
}

TEST(BrowserExtensionDisplay, ABlockedSiteInFirefoxEsrGivesWayToTheBlockedPage) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    firefoxGivesWay(false, "example.org is blocked \u2014 Mozilla Firefox", "browser-blocked-site-firefox");
}

// "Run in Private Windows" allowed: a blocked site in a private window gives way to the same page.
TEST(BrowserExtensionDisplay, AllowedInPrivateWindowsFirefoxEsrBlocksThereToo) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    firefoxGivesWay(true, "example.org is blocked \u2014 Mozilla Firefox Private Browsing",
                    "browser-blocked-private-firefox");
}

}  // namespace
}  // namespace talvor
