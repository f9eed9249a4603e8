#include <gtest/gtest.h>
#include <gtk/gtk.h>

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

#include "tests/support/ChildProcess.h"
#include "tests/support/GLibLoop.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestData.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WebFixtureServer.h"

// The real program on the test's display and private session bus, pointed at the stub
// planner page through a properties file of its own.
namespace talvor {
namespace {

using namespace std::chrono_literals;

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Waits (in real time, up to `limit`) until `done`.
using testsupport::waitFor;

// The stub page's colours ("?chrome" makes it report them), as the band should paint them.
constexpr std::uint32_t kStubSidebar = 0xEEF0FF, kStubBorder = 0xC3CBF5, kStubMain = 0xF4F6FB;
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

std::optional<unsigned long> focusedWindow() {
    const auto focused = testsupport::runCommand("xdotool getwindowfocus 2>/dev/null");
    if (!focused || focused->empty()) return std::nullopt;
    return std::stoul(*focused);
}

TEST(Program, StartsShowsItsWindowAndStaysTheOneInstance) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::WebFixtureServer server(testsupport::fixture("web"));
    testsupport::TemporaryFolder folder;
    const auto properties = folder.path() / "properties.json";
    std::ofstream(properties) << R"({"PlannerURL": ")" << server.url("/planner.html") << R"("})";
    const std::vector<std::string> environment{"TALVOR_PLANNER_PROPERTIES=" + properties.string()};
    const auto output = folder.path() / "first.log";
    const auto log = [&] { return testsupport::readFile(output); };

    // Damaged preferences (in the private config folder of scripts/with-display) are set
    // aside, said so once, and the program starts all the same.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(config && *config);
    const auto preferences = std::filesystem::path(config) / "talvor-planner" / "defaults.json";
    std::filesystem::create_directories(preferences.parent_path());
    std::ofstream(preferences) << R"({"plannerURL": "http://127.0.0.1:1/", "showInDock": fal)";

    const auto started = std::chrono::steady_clock::now();
    testsupport::ChildProcess first({TALVOR_PROGRAM}, output, environment);
    std::optional<unsigned long> window;
    ASSERT_TRUE(waitFor([&] { return (window = testsupport::findWindow("Talvor Planner")).has_value(); }, 60s))
        << log();
    const auto visible = std::chrono::steady_clock::now() - started;
    std::printf("main window visible %lld ms after the start\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(visible).count()));
    // The page is the stub, loaded from the properties file's address.
    ASSERT_TRUE(waitFor(
        [&] {
            const auto asked = server.requests();
            return std::find(asked.begin(), asked.end(), "/planner-stub.js") != asked.end();
        },
        60s));
    EXPECT_EQ(occurrences(log(), " are damaged"), 1u) << log();
    EXPECT_TRUE(std::filesystem::exists(preferences.string() + ".damaged"));
    // The window shows before its icon is drawn, and takes the icon once the page is asked for.
    const std::string icon = "xprop -id " + std::to_string(*window) + " _NET_WM_ICON | head -c 100";
    EXPECT_TRUE(waitFor(
        [&] { return testsupport::runCommand(icon).value_or("").find("Icon (48 x 48)") != std::string::npos; }, 20s))
        << testsupport::runCommand(icon).value_or("");
    EXPECT_TRUE(testsupport::waitUntilDrawn(*window, 30s));
    EXPECT_TRUE(testsupport::saveScreenshot(*window, "program-main-window"));
    // No compositor owns this display: the page is drawn without accelerated compositing, and
    // WebKit knew it before its first view, which would have probed OpenGL through GDK's GLX.
    const std::string maps = testsupport::readFile("/proc/" + std::to_string(first.pid()) + "/maps");
    EXPECT_EQ(maps.find("libGLX_mesa"), std::string::npos);
    // WebKit's memory monitor does not wake the program, and the switch that leaves it out is
    // not handed down: the web processes, started after it was read, have none.
    const std::string pid = std::to_string(first.pid());
    const std::string threads = testsupport::runCommand("cat /proc/" + pid + "/task/*/comm").value_or("");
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
    const std::vector<std::string> handed{TALVOR_PROGRAM, "talvorplanner://open/x", "talvorplanner://class/%zz",
                                          (folder.path() / "missing.pdf").string(), "talvorplanner://class/a%20b%22"};
    testsupport::ChildProcess second(handed, folder.path() / "second.log", environment);
    EXPECT_EQ(second.wait(60s), 0) << testsupport::readFile(folder.path() / "second.log");
    ASSERT_TRUE(waitFor([&] { return log().find("missing.pdf") != std::string::npos; }, 20s)) << log();
    EXPECT_EQ(occurrences(log(), "talvor-planner: open talvorplanner://open/x\n"), 1u) << log();
    EXPECT_EQ(occurrences(log(), "talvor-planner: ignored a malformed URL: talvorplanner://class/%zz\n"), 1u) << log();
    EXPECT_EQ(occurrences(log(), "talvor-planner: ignored a file that cannot be read: " +
                                     (folder.path() / "missing.pdf").string() + "\n"),
              1u)
        << log();

    // The class route waited for the page and navigated it once.
    const std::string navigated = "GET /log?" + std::string("navigate(%22class-view%22%2C%20%22a%20b%5C%22%22)") + " ";
    const auto heads = [&] {
        std::size_t count = 0;
        for (const std::string& head : server.heads()) count += head.starts_with(navigated) ? 1 : 0;
        return count;
    };
    EXPECT_TRUE(waitFor([&] { return heads() == 1; }, 30s)) << log();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(heads(), 1u);

    // With nothing to open, a later launch brings the first one's window forward: here over a
    // window of the test's own that has the focus.
    // The handed file brought up the quick-add panel, which takes the focus back only within
    // 2 s of showing: past that, it leaves when the test's window takes it.
    std::this_thread::sleep_for(2500ms);
    GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(other), "In front");
    gtk_window_set_default_size(GTK_WINDOW(other), 1600, 1000);
    gtk_widget_show_all(other);
    gtk_window_present(GTK_WINDOW(other));
    const unsigned long otherWindow = testsupport::xWindowOf(other);
    testsupport::iterateUntil([&] { return focusedWindow() == otherWindow; }, 10s);
    ASSERT_EQ(focusedWindow(), otherWindow);
    testsupport::ChildProcess third({TALVOR_PROGRAM}, folder.path() / "third.log", environment);
    EXPECT_EQ(third.wait(60s), 0) << testsupport::readFile(folder.path() / "third.log");
    testsupport::iterateUntil([&] { return focusedWindow() == window; }, 20s);
    EXPECT_EQ(focusedWindow(), window);
    const auto windows = testsupport::runCommand("xdotool search --onlyvisible --name '^Talvor Planner$'");
    EXPECT_EQ(windows, std::to_string(*window) + "\n");
    EXPECT_TRUE(testsupport::saveScreenshot(*window, "program-raised"));
    gtk_widget_destroy(other);

    // The first launch made the program the handler of its links, in the test's own XDG folders.
    EXPECT_EQ(testsupport::runCommand("xdg-mime query default x-scheme-handler/talvorplanner"),
              "com.talvorplanner.TalvorPlanner.desktop\n");

    first.signal(SIGTERM);
    EXPECT_EQ(first.wait(60s), 0) << log();
}

TEST(Program, AFirstLaunchWelcomesUntilGetStarted) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::WebFixtureServer server(testsupport::fixture("web"));
    testsupport::TemporaryFolder folder;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(config && *config);
    const auto preferences = std::filesystem::path(config) / "talvor-planner" / "defaults.json";
    std::filesystem::remove(preferences);
    const auto properties = folder.path() / "properties.json";
    std::ofstream(properties) << R"({"PlannerURL": ")" << server.url("/planner.html?chrome") << R"("})";
    const auto output = folder.path() / "program.log";
    // A data folder that cannot be made: the desktop never gets its copy of the icon, and the
    // welcome draws the program's own.
    std::ofstream(folder.path() / "not-a-folder") << "";
    testsupport::ChildProcess program({TALVOR_PROGRAM}, output,
                                      {"TALVOR_PLANNER_PROPERTIES=" + properties.string(),
                                       "XDG_DATA_HOME=" + (folder.path() / "not-a-folder" / "data").string()});
    std::optional<unsigned long> window;
    ASSERT_TRUE(waitFor([&] { return (window = testsupport::findWindow("Talvor Planner")).has_value(); }, 60s))
        << testsupport::readFile(output);
    ASSERT_TRUE(waitFor(
        [&] {
            const auto asked = server.requests();
            return std::find(asked.begin(), asked.end(), "/planner-stub.js") != asked.end();
        },
        60s));
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(testsupport::saveScreenshot(*window, "program-welcome"));
    // Its logo is the program's own icon: its blue fills about half of its 64 by 64 pixels.
    EXPECT_GT(testsupport::pixelsOf(*window, kLogoBlue), 1000u);
    // The welcome covers the band's strip too, the page's sidebar colour there included.
    std::vector<std::uint32_t> band = testsupport::pixelRow(*window, 10);
    ASSERT_GT(band.size(), 600u);
    EXPECT_EQ(band[120], kLightScreen);
    EXPECT_EQ(band[600], kLightScreen);
    // Return presses "Get started".
    testsupport::runCommand("xdotool windowfocus --sync " + std::to_string(*window) + " key Return");
    EXPECT_TRUE(waitFor(
        [&] {
            std::ifstream in(preferences);
            const std::string text(std::istreambuf_iterator<char>(in), {});
            return text.find("\"welcomeSeen\": true") != std::string::npos ||
                   text.find("\"welcomeSeen\":true") != std::string::npos;
        },
        20s))
        << testsupport::readFile(output);
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(testsupport::saveScreenshot(*window, "program-ready"));
    // The band continues the page: its sidebar with the border line at its right end, then
    // its main background.
    band = testsupport::pixelRow(*window, 10);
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
    ASSERT_TRUE(waitFor([&] { return !testsupport::findWindow("Talvor Planner"); }, 20s));
    testsupport::ChildProcess link({TALVOR_PROGRAM, "talvorplanner://dashboard"}, folder.path() / "link.log",
                                   {"TALVOR_PLANNER_PROPERTIES=" + properties.string()});
    EXPECT_EQ(link.wait(60s), 0) << testsupport::readFile(folder.path() / "link.log");
    ASSERT_TRUE(waitFor([&] { return (window = testsupport::findWindow("Talvor Planner")).has_value(); }, 30s))
        << testsupport::readFile(output);
    const auto navigated = [&] {
        std::size_t count = 0;
        for (const std::string& head : server.heads())
            count += head.starts_with("GET /log?navigate(%22dashboard%22) ") ? 1 : 0;
        return count;
    };
    EXPECT_TRUE(waitFor([&] { return navigated() == 1; }, 30s)) << testsupport::readFile(output);
    const auto asked = server.requests();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "/planner.html"), 1);
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(testsupport::saveScreenshot(*window, "program-reopened"));
    EXPECT_EQ(testsupport::pixelRow(*window, 10).at(600), kStubMain);  // the page's colours kept
    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(60s), 0) << testsupport::readFile(output);
}

TEST(Program, ShowsTheLoadingScreenWhileThePageLoadsAndTheOfflineOneWhenItCannot) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::WebFixtureServer server(testsupport::fixture("web"));
    server.hold("/planner.html", 2s);
    // No welcome over the screens.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(config && *config);
    const auto preferences = std::filesystem::path(config) / "talvor-planner" / "defaults.json";
    std::filesystem::create_directories(preferences.parent_path());
    std::ofstream(preferences) << R"({"welcomeSeen": true})";
    const int closed = std::make_unique<testsupport::WebFixtureServer>(testsupport::fixture("web"))->port();
    struct Case {
        std::string site;
        const char* screenshot;
    };
    const Case cases[] = {{server.url("/planner.html?chrome"), "program-loading"},
                          {"http://127.0.0.1:" + std::to_string(closed) + "/planner.html", "program-offline"},
                          // A port WebKit refuses to reach: it shows an empty page and reports no failure.
                          {"http://127.0.0.1:9/planner.html", "program-offline-restricted-port"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screenshot);
        testsupport::TemporaryFolder folder;
        const auto properties = folder.path() / "properties.json";
        std::ofstream(properties) << R"({"PlannerURL": ")" << c.site << R"("})";
        const auto output = folder.path() / "program.log";
        testsupport::ChildProcess program({TALVOR_PROGRAM}, output,
                                          {"TALVOR_PLANNER_PROPERTIES=" + properties.string()});
        std::optional<unsigned long> window;
        ASSERT_TRUE(waitFor([&] { return (window = testsupport::findWindow("Talvor Planner")).has_value(); }, 60s))
            << testsupport::readFile(output);
        if (c.site.starts_with(server.url("/"))) {
            // The page held 2 s: its logo and bar are up from 0.6 s, then the page replaces them.
            ASSERT_TRUE(waitFor(
                [&] {
                    const auto asked = server.requests();
                    return std::find(asked.begin(), asked.end(), "/planner.html") != asked.end();
                },
                60s));
            std::this_thread::sleep_for(1200ms);
            EXPECT_TRUE(testsupport::saveScreenshot(*window, c.screenshot));
            const std::vector<std::uint32_t> middle = testsupport::pixelRow(*window, 300);
            ASSERT_GT(middle.size(), 100u);
            EXPECT_EQ(middle[100], kLightScreen);
            ASSERT_TRUE(waitFor(
                [&] {
                    const auto asked = server.requests();
                    return std::find(asked.begin(), asked.end(), "/planner-stub.js") != asked.end();
                },
                60s));
            // A loaded machine takes its while to finish the page.
            EXPECT_TRUE(waitFor([&] { return testsupport::pixelRow(*window, 300).at(100) == kStubSidebar; }, 30s));
            EXPECT_TRUE(testsupport::saveScreenshot(*window, "program-loaded"));
        } else {
            // The offline screen comes after two failures, over the window's own background; a
            // loaded machine takes its while to see them.
            EXPECT_TRUE(waitFor(
                [&] {
                    const std::vector<std::uint32_t> middle = testsupport::pixelRow(*window, 300);
                    return middle.size() > 100 && middle[100] == kOfflineScreen;
                },
                30s));
            EXPECT_TRUE(testsupport::saveScreenshot(*window, c.screenshot));
        }
        program.signal(SIGTERM);
        EXPECT_EQ(program.wait(60s), 0) << testsupport::readFile(output);
    }
}

// Presses keys: a ctest entry, and a display, of its own.
TEST(MenuKeysDisplay, CtrlRReloadsThePage) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::WebFixtureServer server(testsupport::fixture("web"));
    testsupport::TemporaryFolder folder;
    const auto properties = folder.path() / "properties.json";
    std::ofstream(properties) << R"({"PlannerURL": ")" << server.url("/planner.html") << R"("})";
    const auto output = folder.path() / "program.log";
    testsupport::ChildProcess program({TALVOR_PROGRAM}, output, {"TALVOR_PLANNER_PROPERTIES=" + properties.string()});
    const auto pages = [&] {
        const auto asked = server.requests();
        return std::count(asked.begin(), asked.end(), "/planner.html");
    };
    std::optional<unsigned long> window;
    ASSERT_TRUE(waitFor([&] { return (window = testsupport::findWindow("Talvor Planner")).has_value(); }, 60s))
        << testsupport::readFile(output);
    ASSERT_TRUE(waitFor(
        [&] {
            const auto asked = server.requests();
            return std::find(asked.begin(), asked.end(), "/planner-stub.js") != asked.end();
        },
        60s));
    EXPECT_EQ(pages(), 1);
    testsupport::runCommand("xdotool windowfocus --sync " + std::to_string(*window) + " key ctrl+r");
    EXPECT_TRUE(waitFor([&] { return pages() == 2; }, 20s)) << testsupport::readFile(output);
    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(60s), 0) << testsupport::readFile(output);
}

}  // namespace
}  // namespace talvor
