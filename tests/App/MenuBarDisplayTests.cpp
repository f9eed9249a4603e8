#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/Screenshot.h"
#include "tests/support/StatusNotifierHost.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestData.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WebFixtureServer.h"

// The menu-bar extra of the real program on the test's display and private bus, with a
// python3-dbusmock stand-in for the desktop's status-notifier watcher: the item registers, its
// label counts down, its menu's item opens the panel, and Return there presses the timer's
// main button.
namespace talvor {
namespace {

using namespace std::chrono_literals;

constexpr const char* kProgramName = "com.talvorplanner.TalvorPlanner";
constexpr const char* kItemPath = "/org/ayatana/NotificationItem/talvor_planner";

using testsupport::gdbusCall;
using testsupport::gdbusText;
using testsupport::waitFor;

// The item's label as the watcher's host reads it, e.g. "24:59".
std::string itemLabel() {
    const std::string answer = gdbusCall(kProgramName, kItemPath, "org.freedesktop.DBus.Properties.Get",
                                         gdbusText("org.kde.StatusNotifierItem") + " " + gdbusText("XAyatanaLabel"));
    const auto open = answer.find("<'"), close = answer.find("'>");
    return open == std::string::npos || close == std::string::npos ? "" : answer.substr(open + 2, close - open - 2);
}

std::size_t logged(const testsupport::WebFixtureServer& server, const std::string& call) {
    const std::string line = "GET /log?" + call + " ";
    std::size_t count = 0;
    for (const std::string& head : server.heads()) count += head.starts_with(line) ? 1 : 0;
    return count;
}

TEST(MenuBarDisplay, TheItemRegistersCountsDownAndItsMenuOpensThePanel) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    // The watcher: answers RegisterStatusNotifierItem and logs it.
    testsupport::StatusNotifierWatcher watcher(folder.path());
    ASSERT_TRUE(watcher.ready()) << watcher.log();

    testsupport::WebFixtureServer server(testsupport::fixture("web"));
    const auto properties = folder.path() / "properties.json";
    std::ofstream(properties) << R"({"PlannerURL": ")" << server.url("/planner.html") << R"("})";
    const auto output = folder.path() / "program.log";
    const auto log = [&] { return testsupport::readFile(output); };
    testsupport::ChildProcess program({TALVOR_PROGRAM}, output, {"TALVOR_PLANNER_PROPERTIES=" + properties.string()});

    // The item registers with the watcher, by its path.
    ASSERT_TRUE(waitFor([&] { return watcher.registered(kItemPath); }, 60s)) << log() << watcher.log();
    // Once the page's snapshot is in, the label is the due count of the stub ("2").
    ASSERT_TRUE(waitFor([&] { return itemLabel() == "2"; }, 60s)) << itemLabel() << "\n" << log();

    // The menu's one item, clicked as a host clicks it, maps the panel.
    std::optional<unsigned long> panel;
    ASSERT_TRUE(testsupport::clickItemMenuEntry(kProgramName, kItemPath, "Open Panel"));
    ASSERT_TRUE(waitFor([&] { return (panel = testsupport::findWindow("Talvor Planner Panel")).has_value(); }, 20s))
        << log();
    EXPECT_TRUE(testsupport::waitUntilDrawn(*panel, 10s));
    // Past the fade, on a machine the sanitizers slow down.
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(testsupport::saveScreenshot(*panel, "menubar-panel"));
    // At the top right of the screen, 300 wide.
    const auto geometry = testsupport::runCommand("xdotool getwindowgeometry " + std::to_string(*panel));
    ASSERT_TRUE(geometry);
    EXPECT_NE(geometry->find("Geometry: 300x"), std::string::npos) << *geometry;
    const auto panelHeight = [&] {
        const std::string shell =
            testsupport::runCommand("xdotool getwindowgeometry --shell " + std::to_string(*panel)).value_or("");
        const auto at = shell.find("HEIGHT=");
        return at == std::string::npos ? 0 : std::stoi(shell.substr(at + 7));
    };
    const int readyHeight = panelHeight();

    // Return there is the main button: one toggle, and the label counts down each second.
    testsupport::runCommand("xdotool windowfocus --sync " + std::to_string(*panel) + " key Return");
    ASSERT_TRUE(waitFor([&] { return logged(server, "timerToggle()") == 1; }, 20s)) << log();
    ASSERT_TRUE(waitFor([&] { return itemLabel().starts_with("24:"); }, 20s)) << itemLabel();
    // Without the length row the panel is shorter, its window too: no old footer stays below.
    EXPECT_TRUE(waitFor([&] { return panelHeight() < readyHeight; }, 15s)) << readyHeight;
    EXPECT_TRUE(testsupport::saveScreenshot(*panel, "menubar-panel-running"));
    // Read until three seconds were seen: a second less at each change. The one-second clock is
    // not in step with the end's seconds, and each read is a process of its own, so under load a
    // change may show two less; the whole drop never outruns the time it took.
    std::vector<int> seen;
    const auto start = std::chrono::steady_clock::now();
    while (seen.size() < 3 && std::chrono::steady_clock::now() - start < 20s) {
        const std::string label = itemLabel();
        if (label.size() == 5 && label.starts_with("24:")) {
            const int seconds = std::stoi(label.substr(3));
            if (seen.empty() || seen.back() != seconds) seen.push_back(seconds);
        }
        std::this_thread::sleep_for(100ms);
    }
    const auto took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    ASSERT_GE(seen.size(), 3u);
    for (std::size_t k = 1; k < seen.size(); ++k) {
        EXPECT_GE(seen[k], seen[k - 1] - 2) << k;
        EXPECT_LT(seen[k], seen[k - 1]) << k;
    }
    EXPECT_LE(seen.front() - seen.back(), took.count() + 2);
    EXPECT_EQ(logged(server, "timerToggle()"), 1u);

    // The footer's Options menu (the gear at the panel's bottom right): its third item,
    // "Desktop Settings…", has the page open its desktop settings.
    const int height = panelHeight();
    ASSERT_GT(height, 0);
    testsupport::runCommand("xdotool mousemove --window " + std::to_string(*panel) + " 274 " +
                            std::to_string(height - 16) + " click 1");
    std::this_thread::sleep_for(800ms);
    EXPECT_TRUE(testsupport::saveScreenshot(*panel, "menubar-panel-options"));
    testsupport::runCommand("xdotool key Down Down Down Return");
    EXPECT_TRUE(waitFor([&] { return logged(server, "__plannerOpenMacSettings()") == 1; }, 30s)) << log();

    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(60s), 0) << log();
}

}  // namespace
}  // namespace talvor
