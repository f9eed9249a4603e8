#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/StatusNotifierHost.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/program/ProgramOnStub.h"
#include "tests/support/program/WebFixtureServer.h"
#include "tests/support/services/FaultProxy.h"

#ifndef SCHED_RESET_ON_FORK
#define SCHED_RESET_ON_FORK 0x40000000
#endif

// The real program on the test's display and private session bus, pointed at the stub
// planner page through a properties file of its own.
namespace talvor {
namespace {

using namespace std::chrono_literals;

using testsupport::kEventWait;
using testsupport::occurrences;
using testsupport::stillAfter;
using testsupport::waitFor;

// The stub page's colours ("?chrome" makes it report them), as the band should paint them.
constexpr std::uint32_t kStubSidebar = testsupport::ProgramOnStub::kPageSidebar, kStubBorder = 0xC3CBF5,
                        kStubMain = 0xF4F6FB;
constexpr int kStubSidebarWidth = 240;
constexpr std::uint32_t kLightScreen = 0xFAFAFB;    // the welcome's and the loading screen's
constexpr std::uint32_t kLogoBlue = 0x2F5BD3;       // the program's icon
constexpr std::uint32_t kOfflineScreen = 0xF6F5F4;  // the light theme's window background

// Where `colour` lies in the row, as [first, last] of its one run; none when it is not there
// or in more than one run.
std::optional<std::pair<int, int>> runOf(const std::vector<std::uint32_t>& row, std::uint32_t colour) {
    std::optional<std::pair<int, int>> run;
    for (int x = 0; x < int(row.size()); ++x) {
        if (row[x] != colour) continue;
        if (run && run->second != x - 1) return std::nullopt;
        run = run ? std::pair{run->first, x} : std::pair{x, x};
    }
    return run;
}

// The start of the window's icon as xprop tells it: "... Icon (48 x 48): ..." once it has one.
std::string windowIcon(unsigned long window) {
    return testsupport::runCommand("xprop -id " + std::to_string(window) + " _NET_WM_ICON | head -c 100").value_or("");
}

std::optional<unsigned long> focusedWindow() {
    const auto focused = testsupport::runCommand("xdotool getwindowfocus 2>/dev/null");
    if (!focused || focused->empty()) return std::nullopt;
    return std::stoul(*focused);
}

TEST(Program, StartsShowsItsWindowAndStaysTheOneInstance) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    // Damaged preferences are set aside, said so once, and the program starts all the same. The
    // display's private folders (scripts/with-display), which the test's `xdg-mime` reads too.
    testsupport::ProgramOnStub stub(
        {.defaults = R"({"plannerURL": "http://127.0.0.1:1/", "showInDock": fal)", .ownFolders = false});
    const auto log = [&] { return testsupport::readFile(stub.output()); };
    const auto preferences = stub.preferences();
    const auto started = std::chrono::steady_clock::now();
    stub.start();
    const testsupport::ChildProcess& first = *stub.program;
    std::optional<unsigned long> window = stub.mainWindow();
    ASSERT_TRUE(window) << log();
    const auto visible = std::chrono::steady_clock::now() - started;
    std::printf("main window visible %lld ms after the start\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(visible).count()));
    // The page is the stub, loaded from the properties file's address.
    ASSERT_TRUE(stub.ready()) << log();
    EXPECT_EQ(occurrences(log(), " are damaged"), 1u) << log();
    EXPECT_TRUE(std::filesystem::exists(preferences.string() + ".damaged"));
    // The window shows before its icon is drawn, and takes the icon after its first frame.
    EXPECT_TRUE(waitFor([&] { return windowIcon(*window).find("Icon (48 x 48)") != std::string::npos; }, kEventWait))
        << windowIcon(*window);
    EXPECT_TRUE(testsupport::waitUntilDrawn(*window, kEventWait));
    EXPECT_TRUE(testsupport::saveScreenshot(*window, "program-main-window"));
    // No compositor owns this display: the page is drawn without accelerated compositing, and
    // WebKit knew it before its first view, which would have probed OpenGL through GDK's GLX.
    const std::string maps = testsupport::readFile("/proc/" + std::to_string(first.pid()) + "/maps");
    EXPECT_EQ(maps.find("libGLX_mesa"), std::string::npos);
    // WebKit's memory monitor does not wake the program, and the switch that leaves it out is
    // not handed down: the web processes, started after it was read, have none.
    const std::string pid = std::to_string(first.pid());
    // A thread that ends between the listing and its reading is no longer the program's: the rest
    // are read all the same.
    const std::string threads =
        testsupport::runCommand("cat /proc/" + pid + "/task/*/comm 2>/dev/null; true").value_or("");
    EXPECT_NE(threads.find("gdbus"), std::string::npos) << threads;
    EXPECT_EQ(threads.find("PressureMonitor"), std::string::npos) << threads;
    const std::string children =
        testsupport::runCommand("for child in $(pgrep -P " + pid +
                                "); do printf '%s ' \"$(cat /proc/$child/comm)\"; "
                                "tr '\\0' '\\n' < /proc/$child/environ | grep WEBKIT_DISABLE_MEMORY; done; true")
            .value_or("");
    EXPECT_NE(children.find("WebKitWebProces"), std::string::npos) << children;
    EXPECT_EQ(children.find("WEBKIT_DISABLE_MEMORY"), std::string::npos) << children;

    // A second launch hands its URLs and files over and ends; the first logs each once and
    // ignores the bad ones.
    const auto missing = stub.folder.path() / "missing.pdf";
    EXPECT_EQ(stub.launchWith({"talvorplanner://open/x", "talvorplanner://class/%zz", missing.string(),
                               "talvorplanner://class/a%20b%22"}),
              0)
        << stub.launchLog();
    ASSERT_TRUE(waitFor([&] { return log().find("missing.pdf") != std::string::npos; }, kEventWait)) << log();
    EXPECT_EQ(occurrences(log(), "talvor-planner: open talvorplanner://open/x\n"), 1u) << log();
    EXPECT_EQ(occurrences(log(), "talvor-planner: ignored a malformed URL: talvorplanner://class/%zz\n"), 1u) << log();
    EXPECT_EQ(occurrences(log(), "talvor-planner: ignored a file that cannot be read: " + missing.string() + "\n"), 1u)
        << log();

    // The class route waited for the page and navigated it once.
    const auto navigated = [&] { return stub.calls("navigate(%22class-view%22%2C%20%22a%20b%5C%22%22)"); };
    EXPECT_TRUE(waitFor([&] { return navigated() == 1; }, kEventWait)) << log();
    EXPECT_TRUE(stillAfter(500ms, [&] { return navigated() == 1; })) << stub.log();

    // With nothing to open, a later launch brings the first one's window forward: here over a
    // window of the test's own that has the focus. The handed file brought up the quick-add
    // panel, closed here (as its Escape does) so that it takes no focus back.
    std::optional<unsigned long> panel;
    ASSERT_TRUE(waitFor([&] { return (panel = testsupport::findWindow("Quick Add")).has_value(); }, kEventWait))
        << log();
    const std::string id = std::to_string(*panel);
    testsupport::runCommand("xdotool windowactivate --sync " + id + " 2>/dev/null; xdotool windowfocus --sync " + id +
                            " && xdotool key Escape");
    ASSERT_TRUE(waitFor([] { return !testsupport::findWindow("Quick Add"); }, kEventWait)) << log();
    GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(other), "In front");
    gtk_window_set_default_size(GTK_WINDOW(other), 1600, 1000);
    gtk_widget_show_all(other);
    gtk_window_present(GTK_WINDOW(other));
    const unsigned long otherWindow = testsupport::xWindowOf(other);
    std::optional<unsigned long> focused;
    // Without a window manager the focus stays where an earlier test's window left it as it went
    // (the root window): the test's window takes it itself.
    testsupport::iterateUntil(
        [&] {
            if ((focused = focusedWindow()) == otherWindow) return true;
            testsupport::runCommand("xdotool windowfocus " + std::to_string(otherWindow) + " 2>/dev/null");
            return false;
        },
        kEventWait);
    ASSERT_EQ(focused, otherWindow);
    EXPECT_EQ(stub.launchWith(std::vector<std::string>{}), 0) << stub.launchLog();
    testsupport::iterateUntil([&] { return (focused = focusedWindow()) == window; }, kEventWait);
    EXPECT_EQ(focused, window);
    const auto windows = testsupport::runCommand("xdotool search --onlyvisible --name '^Talvor Planner$'");
    EXPECT_EQ(windows, std::to_string(*window) + "\n");
    EXPECT_TRUE(testsupport::saveScreenshot(*window, "program-raised"));
    gtk_widget_destroy(other);

    // The first launch made the program the handler of its links, in the test's own XDG folders.
    EXPECT_EQ(testsupport::runCommand("xdg-mime query default x-scheme-handler/talvorplanner"),
              "com.talvorplanner.TalvorPlanner.desktop\n");

    EXPECT_EQ(stub.quit(), 0) << log();
}

TEST(Program, AFirstLaunchWelcomesUntilGetStarted) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    // No preferences, and a data folder that cannot be made: the desktop never gets its copy of
    // the icon, and the welcome draws the program's own.
    testsupport::TemporaryFolder unmade;
    std::ofstream(unmade.path() / "not-a-folder") << "";
    testsupport::ProgramOnStub stub(
        {.query = "chrome",
         .defaults = std::nullopt,
         .environment = {"XDG_DATA_HOME=" + (unmade.path() / "not-a-folder" / "data").string()}});
    const auto output = stub.output();
    const auto preferences = stub.preferences();
    stub.start();
    std::optional<unsigned long> window = stub.mainWindow();
    ASSERT_TRUE(window) << stub.log();
    ASSERT_TRUE(stub.ready()) << stub.log();
    // Its logo is the program's own icon: its blue fills about half of its 64 by 64 pixels. The
    // welcome covers the band's strip too, the page's sidebar colour there included.
    std::size_t logo = 0;
    std::vector<std::uint32_t> band;
    const auto welcomed = [&] {
        band = testsupport::pixelRow(*window, 10);
        logo = testsupport::pixelsOf(*window, kLogoBlue);
        return logo > 1000 && band.size() > 600 && band[120] == kLightScreen && band[600] == kLightScreen;
    };
    EXPECT_TRUE(waitFor(welcomed, kEventWait)) << stub.log();
    EXPECT_GT(logo, 1000u);
    ASSERT_GT(band.size(), 600u);
    EXPECT_EQ(band[120], kLightScreen);
    EXPECT_EQ(band[600], kLightScreen);
    EXPECT_TRUE(testsupport::saveScreenshot(*window, "program-welcome"));
    // Return presses "Get started".
    testsupport::runCommand("xdotool windowfocus --sync " + std::to_string(*window) + " key Return");
    EXPECT_TRUE(waitFor(
        [&] {
            std::ifstream in(preferences);
            const std::string text(std::istreambuf_iterator<char>(in), {});
            return text.find("\"welcomeSeen\": true") != std::string::npos ||
                   text.find("\"welcomeSeen\":true") != std::string::npos;
        },
        kEventWait))
        << testsupport::readFile(output);
    // The band continues the page: its sidebar with the border line at its right end, then
    // its main background.
    EXPECT_TRUE(waitFor(
        [&] {
            band = testsupport::pixelRow(*window, 10);
            return band.size() > 600 && band[120] == kStubSidebar && band[600] == kStubMain;
        },
        kEventWait))
        << stub.log();
    EXPECT_TRUE(testsupport::saveScreenshot(*window, "program-ready"));
    ASSERT_GT(band.size(), 600u);
    EXPECT_EQ(band[120], kStubSidebar);
    EXPECT_EQ(band[600], kStubMain);
    // Measured from the band's left end, past the window's frame.
    const auto sidebar = runOf(band, kStubSidebar);
    const auto border = runOf(band, kStubBorder);
    ASSERT_TRUE(sidebar && border);
    EXPECT_EQ(border->first, border->second);  // one pixel wide
    EXPECT_EQ(border->first - sidebar->first, kStubSidebarWidth - 1);
    EXPECT_EQ(band[border->first - 1], kStubSidebar);
    EXPECT_EQ(band[border->first + 1], kStubMain);

    // Closed, the window leaves the program running; a link brings a new one holding the same
    // page, not loaded again.
    testsupport::closeWindow(*window);
    ASSERT_TRUE(waitFor([&] { return !testsupport::findWindow("Talvor Planner"); }, kEventWait));
    EXPECT_EQ(stub.launchWith("talvorplanner://dashboard"), 0) << stub.launchLog();
    window = stub.mainWindow();
    ASSERT_TRUE(window) << stub.log();
    EXPECT_TRUE(waitFor([&] { return stub.calls("navigate(%22dashboard%22)") == 1; }, kEventWait)) << stub.log();
    EXPECT_EQ(stub.requests("/planner.html"), 1u);
    // The page's colours kept.
    std::uint32_t main = 0;
    EXPECT_TRUE(waitFor(
        [&] {
            band = testsupport::pixelRow(*window, 10);
            return band.size() > 600 && (main = band[600]) == kStubMain;
        },
        kEventWait))
        << std::hex << main;
    EXPECT_EQ(main, kStubMain);
    EXPECT_TRUE(testsupport::saveScreenshot(*window, "program-reopened"));
    EXPECT_EQ(stub.quit(), 0) << stub.log();
}

TEST(Program, ShowsTheLoadingScreenWhileThePageLoadsAndTheOfflineOneWhenItCannot) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    const testsupport::RefusedPort closed;
    struct Case {
        std::optional<std::string> site;  // none: the stub page, held 2 s
        const char* screenshot;
    };
    const Case cases[] = {{std::nullopt, "program-loading"},
                          {"http://127.0.0.1:" + std::to_string(closed.port()) + "/planner.html", "program-offline"},
                          // A port WebKit refuses to reach: it shows an empty page and reports no failure.
                          {"http://127.0.0.1:9/planner.html", "program-offline-restricted-port"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screenshot);
        // A top bar that takes the program's status item, as a desktop's does.
        testsupport::TemporaryFolder bar;
        testsupport::StatusNotifierWatcher watcher(bar.path());
        ASSERT_TRUE(watcher.ready()) << watcher.log();
        // No welcome over the screens.
        testsupport::ProgramOnStub stub({.query = "chrome", .site = c.site});
        // The page comes once the test has seen the loading screen.
        stub.server.holdUntilReleased("/planner.html");
        stub.start();
        const std::optional<unsigned long> window = stub.mainWindow();
        ASSERT_TRUE(window) << stub.log();
        std::vector<std::uint32_t> middle;
        const auto middleShows = [&](std::uint32_t colour) {
            return waitFor(
                [&] {
                    middle = testsupport::pixelRow(*window, 300);
                    return middle.size() > 100 && middle[100] == colour;
                },
                kEventWait);
        };
        if (!c.site) {
            // While the page is on its way, its logo and bar come up; then the page replaces them.
            EXPECT_TRUE(middleShows(kLightScreen)) << stub.log();
            // The logo, 58 by 58, about half of it its blue.
            EXPECT_TRUE(waitFor([&] { return testsupport::pixelsOf(*window, kLogoBlue) > 1000; }, kEventWait));
            EXPECT_TRUE(testsupport::saveScreenshot(*window, c.screenshot));
            // It and the window's icon are the build's renderings of the SVG: with the window
            // drawn and its icon given, the program has not loaded the SVG library (6 MB).
            EXPECT_TRUE(
                waitFor([&] { return windowIcon(*window).find("Icon (48 x 48)") != std::string::npos; }, kEventWait))
                << windowIcon(*window);
            const std::string maps = testsupport::readFile("/proc/" + std::to_string(stub.program->pid()) + "/maps");
            EXPECT_EQ(maps.find("librsvg"), std::string::npos);
            stub.server.release("/planner.html");
            ASSERT_TRUE(stub.ready()) << stub.log();
            EXPECT_TRUE(middleShows(kStubSidebar)) << stub.log();
            EXPECT_TRUE(testsupport::saveScreenshot(*window, "program-loaded"));
        } else {
            // The offline screen comes after two failures, over the window's own background.
            EXPECT_TRUE(middleShows(kOfflineScreen)) << std::hex << (middle.size() > 100 ? middle[100] : 0) << "\n"
                                                     << stub.log();
            EXPECT_TRUE(testsupport::saveScreenshot(*window, c.screenshot));
        }
        EXPECT_EQ(stub.quit(), 0) << stub.log();
    }
}

// The page sees its showing as a page in a window on the screen does, however long it waits for
// its site: its animation frames run while it loads, under the loading screen, and after; it is
// visible at its load and never hidden meanwhile, its size the window's from the first; and once
// loaded the window shows it, its text drawn.
TEST(Program, ThePageIsVisibleAndDrawsItsFramesFromTheStartOfItsLoad) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    struct Case {
        bool held;  // the page itself comes once the loading screen shows
        const char* screenshot;
    };
    for (const Case& c : {Case{false, "program-page-first-frames"}, Case{true, "program-page-first-frames-held"}}) {
        SCOPED_TRACE(c.screenshot);
        testsupport::ProgramOnStub stub({.query = "frames"});
        // The page's load waits for its image until the test has seen its first frames.
        stub.server.holdUntilReleased("/frames-held.png");
        if (c.held) stub.server.holdUntilReleased("/planner.html");
        stub.start();
        const std::optional<unsigned long> window = stub.mainWindow();
        ASSERT_TRUE(window) << stub.log();
        if (c.held) {
            ASSERT_TRUE(waitFor(
                [&] {
                    const std::vector<std::uint32_t> middle = testsupport::pixelRow(*window, 300);
                    return middle.size() > 100 && middle[100] == kLightScreen;
                },
                kEventWait));
            stub.server.release("/planner.html");
        }
        EXPECT_TRUE(waitFor([&] { return stub.events("frame-before-load-visible") > 0; }, kEventWait)) << stub.log();
        stub.server.release("/frames-held.png");
        ASSERT_TRUE(stub.showsThePage()) << stub.log();
        EXPECT_TRUE(waitFor([&] { return stub.events("frame-after-load-visible") > 0; }, kEventWait)) << stub.log();
        EXPECT_EQ(stub.events("load-visible"), 1u) << stub.log();
        EXPECT_EQ(stub.callsLike("GET /event?visibility-"), 0u) << stub.log();
        EXPECT_EQ(stub.events("resize"), 0u) << stub.log();
        // The page's own text, dark on its light ground: drawn, not a blank view.
        EXPECT_TRUE(waitFor([&] { return testsupport::pixelsOf(*window, 0x0F172A) > 200u; }, kEventWait));
        EXPECT_TRUE(testsupport::saveScreenshot(*window, c.screenshot));
        EXPECT_EQ(stub.quit(), 0) << stub.log();
    }
}

// The libraries of the status item, the hot keys, idle time, the dock's menu and other programs'
// windows, eleven with what they bring, are not loaded before the page is asked for: neither with
// the program (linked) nor by its start, but when those are first used, the status item and the
// hot keys a turn after the request. The dynamic loader records the program's loads and its first
// call of each function in order: each library comes after the call that asks for the page.
TEST(Program, LoadsTheDesktopFeaturesLibrariesOnlyAfterAskingForThePage) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::ProgramOnStub stub;
    const std::filesystem::path record = stub.folder.path() / "loader";
    stub.environment.insert(stub.environment.end(), {"LD_DEBUG=files,bindings", "LD_DEBUG_OUTPUT=" + record.string()});
    stub.start();
    ASSERT_TRUE(stub.ready()) << stub.log();
    const std::string pid = std::to_string(stub.program->pid());
    const auto mapped = [&](const std::string& library) {
        return testsupport::readFile("/proc/" + pid + "/maps").find(library) != std::string::npos;
    };
    EXPECT_TRUE(waitFor([&] { return mapped("libayatana-appindicator3") && mapped("libkeybinder-3.0"); }, kEventWait));
    const std::string loads = testsupport::readFile(record.string() + "." + pid);
    // Resolved at its first call, in `main`: lazily bound, as the build links the program.
    const std::size_t asked = loads.find("normal symbol `webkit_web_view_load_request'");
    ASSERT_NE(asked, std::string::npos) << "no first call of webkit_web_view_load_request in " << record;
    ASSERT_GT(asked, loads.find("transferring control"));
    for (const char* library :
         {"libwnck-3.so.0", "libXRes.so.1", "libstartup-notification-1.so.0", "libxcb-util.so.1",
          "libayatana-appindicator3.so.1", "libayatana-indicator3.so.7", "libayatana-ido3-0.4.so.0",
          "libdbusmenu-gtk3.so.4", "libdbusmenu-glib.so.4", "libkeybinder-3.0.so.0", "libXss.so.1"}) {
        // Never loaded, this finds nothing: that passes too.
        EXPECT_GT(loads.find("file=" + std::string(library) + " "), asked) << library;
    }
    EXPECT_EQ(stub.quit(), 0) << stub.log();
}

// The threads of the program's own process at real-time priority, as "id name"; WebKit raises
// those receiving its web processes' messages where the process may (here, as root).
std::vector<std::string> realTimeThreads(pid_t process) {
    std::vector<std::string> found;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(process) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        const int policy = sched_getscheduler(std::stoi(task.path().filename().string())) & ~SCHED_RESET_ON_FORK;
        if (policy == SCHED_FIFO || policy == SCHED_RR)
            found.push_back(task.path().filename().string() + " " + testsupport::readFile(task.path() / "comm"));
    }
    return found;
}

TEST(Program, KeepsItsThreadsAtOrdinaryPriorityOnceItsPageHasLoaded) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::ProgramOnStub stub;
    stub.start();
    ASSERT_TRUE(stub.ready()) << stub.log();
    std::vector<std::string> raised;
    EXPECT_TRUE(waitFor([&] { return (raised = realTimeThreads(stub.program->pid())).empty(); }, kEventWait))
        << testing::PrintToString(raised);
    EXPECT_EQ(stub.quit(), 0) << stub.log();
}

// Presses keys: a ctest entry, and a display, of its own.
TEST(MenuKeysDisplay, CtrlRReloadsThePage) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::ProgramOnStub stub;
    stub.start();
    const auto pages = [&] { return stub.requests("/planner.html"); };
    const std::optional<unsigned long> window = stub.mainWindow();
    ASSERT_TRUE(window) << stub.log();
    ASSERT_TRUE(stub.ready()) << stub.log();
    EXPECT_EQ(pages(), 1u);
    testsupport::runCommand("xdotool windowfocus --sync " + std::to_string(*window) + " key ctrl+r");
    EXPECT_TRUE(waitFor([&] { return pages() == 2; }, kEventWait)) << stub.log();
    EXPECT_EQ(stub.quit(), 0) << stub.log();
}

}  // namespace
}  // namespace talvor
