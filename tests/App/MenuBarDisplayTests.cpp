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
#include "tests/support/ProgramOnStub.h"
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
using testsupport::kEventWait;
using testsupport::waitFor;

// The item's label as the watcher's host reads it, e.g. "24:59".
std::string itemLabel() {
    const std::string answer = gdbusCall(kProgramName, kItemPath, "org.freedesktop.DBus.Properties.Get",
                                         gdbusText("org.kde.StatusNotifierItem") + " " + gdbusText("XAyatanaLabel"));
    const auto open = answer.find("<'"), close = answer.find("'>");
    return open == std::string::npos || close == std::string::npos ? "" : answer.substr(open + 2, close - open - 2);
}

// The visible windows of a process, as xdotool lists them: a menu it pops up among them.
std::size_t windowsOf(pid_t pid) {
    const std::string found =
        testsupport::runCommand("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null")
            .value_or("");
    return std::count(found.begin(), found.end(), '\n');
}

TEST(MenuBarDisplay, TheItemRegistersCountsDownAndItsMenuOpensThePanel) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    // The watcher: answers RegisterStatusNotifierItem and logs it.
    testsupport::StatusNotifierWatcher watcher(folder.path());
    ASSERT_TRUE(watcher.ready()) << watcher.log();

    testsupport::ProgramOnStub stub;
    const auto log = [&] { return stub.log(); };
    stub.start();

    // The item registers with the watcher, by its path.
    ASSERT_TRUE(waitFor([&] { return watcher.registered(kItemPath); }, kEventWait)) << log() << watcher.log();
    // Once the page's snapshot is in, the label is the due count of the stub ("2").
    ASSERT_TRUE(waitFor([&] { return itemLabel() == "2"; }, kEventWait)) << itemLabel() << "\n" << log();

    // The menu's last item, "Open Panel", clicked as a host clicks it, maps the panel.
    std::optional<unsigned long> panel;
    ASSERT_TRUE(testsupport::clickItemMenuEntry(kProgramName, kItemPath, "Open Panel"));
    ASSERT_TRUE(
        waitFor([&] { return (panel = testsupport::findWindow("Talvor Planner Panel")).has_value(); }, kEventWait))
        << log();
    EXPECT_TRUE(testsupport::waitUntilDrawn(*panel, kEventWait));
    // Past the fade, on a machine the sanitizers slow down.
    testsupport::settleForScreenshot(1500ms);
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

    // Return there is the main button: one toggle, and the label counts down each second. The
    // run starts after the key, at 25 minutes.
    const auto pressed = std::chrono::steady_clock::now();
    testsupport::runCommand("xdotool windowfocus --sync " + std::to_string(*panel) + " key Return");
    ASSERT_TRUE(waitFor([&] { return stub.calls("timerToggle()") == 1; }, kEventWait)) << log();
    ASSERT_TRUE(waitFor([&] { return itemLabel().starts_with("24:"); }, kEventWait)) << itemLabel();
    // Without the length row the panel is shorter, its window too: no old footer stays below.
    EXPECT_TRUE(waitFor([&] { return panelHeight() < readyHeight; }, kEventWait)) << readyHeight;
    EXPECT_TRUE(testsupport::saveScreenshot(*panel, "menubar-panel-running"));
    // Read until three seconds were seen, each less than the one before. Each read is a process
    // of its own, so under load a read may pass over a second or more; but no label ever runs
    // ahead of the clock: the seconds left are never fewer than 25 minutes less the time since
    // the key, less the second a label rounds away.
    struct Seen {
        int left;
        double since;  // seconds from the key to the read's end
    };
    std::vector<Seen> seen;
    waitFor(
        [&] {
            const std::string label = itemLabel();
            const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
            if (label.size() == 5 && label.starts_with("24:")) {
                const int left = 24 * 60 + std::stoi(label.substr(3));
                if (seen.empty() || seen.back().left != left) seen.push_back({left, since});
            }
            return seen.size() >= 3;
        },
        kEventWait, 100ms);
    ASSERT_GE(seen.size(), 3u);
    for (std::size_t k = 0; k < seen.size(); ++k) {
        if (k > 0) {
            EXPECT_LT(seen[k].left, seen[k - 1].left) << k;
        }
        EXPECT_GE(seen[k].left, 25 * 60 - seen[k].since - 1) << k;
    }
    EXPECT_EQ(stub.calls("timerToggle()"), 1u);

    // The footer's Options menu (the gear at the panel's bottom right): its third item,
    // "Desktop Settings…", has the page open its desktop settings.
    const int height = panelHeight();
    ASSERT_GT(height, 0);
    const std::size_t shown = windowsOf(stub.program->pid());
    testsupport::runCommand("xdotool mousemove --window " + std::to_string(*panel) + " 274 " +
                            std::to_string(height - 16) + " click 1");
    ASSERT_TRUE(waitFor([&] { return windowsOf(stub.program->pid()) > shown; }, kEventWait)) << log();
    testsupport::settleForScreenshot();
    EXPECT_TRUE(testsupport::saveScreenshot(*panel, "menubar-panel-options"));
    testsupport::runCommand("xdotool key Down Down Down Return");
    EXPECT_TRUE(waitFor([&] { return stub.calls("__plannerOpenMacSettings()") == 1; }, kEventWait)) << log();

    EXPECT_EQ(stub.quit(), 0) << log();
}

}  // namespace
}  // namespace talvor
