#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "App/Features/Notifications/WaylandNotice.h"
#include "tests/support/GLibLoop.h"
#include "tests/support/NotificationDaemon.h"
#include "tests/support/ProgramOnStub.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestData.h"
#include "tests/support/WaitFor.h"
#include "tests/support/Weston.h"

// The program on a Wayland session with XWayland, as a desktop's launcher starts it there:
// weston on a 1366x768 screen with its top bar (a display of its own: see tests/ShellTests.cmake).
namespace talvor {
namespace {

using testsupport::kEventWait;
using testsupport::waitFor;

constexpr int kWidth = 1366, kHeight = 768;
constexpr std::uint32_t kWelcomeButton = 0x0A0A0A;  // "Get started"'s fill in the light look

// The session, up, on the screen its ctest entry asks for; false (the test skipped or failed)
// when it is not.
bool sessionUp(std::optional<testsupport::Weston>& weston, const testsupport::TemporaryFolder& folder) {
    const char* asked = std::getenv("TALVOR_DISPLAY_SIZE");
    if (!asked || std::string(asked) != "1366x768") {
        ADD_FAILURE() << "runs on a 1366x768 display: TALVOR_DISPLAY_SIZE";
        return false;
    }
    weston.emplace(folder.path(), kWidth, kHeight);
    EXPECT_TRUE(weston->ready()) << weston->log();
    return weston->xwayland().has_value() && !::testing::Test::HasFailure();
}

TEST(WaylandSessionDisplay, TheMainWindowFitsTheScreenWithItsWelcomeWhole) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    std::optional<testsupport::Weston> weston;
    ASSERT_TRUE(sessionUp(weston, folder));
    testsupport::ProgramOnStub stub({.defaults = std::nullopt, .environment = weston->environment()});
    stub.start();
    std::optional<unsigned long> window;
    ASSERT_TRUE(waitFor([&] { return (window = weston->xwaylandWindow("Talvor Planner")).has_value(); }, kEventWait))
        << stub.log() << weston->log();

    // The welcome's button, all of its 40 rows on the screen with the screen's own below them:
    // the window left room for the desktop's bars, which Wayland does not tell of.
    std::optional<std::pair<int, int>> button;
    EXPECT_TRUE(testsupport::iterateUntil(
        [&] {
            button = testsupport::rowsWith(weston->output(), kWelcomeButton, 300);
            return button && button->second - button->first + 1 >= 40;
        },
        kEventWait))
        << stub.log();
    testsupport::settleForScreenshot();
    EXPECT_TRUE(testsupport::saveScreenshot(weston->output(), "wayland-main-window"));
    ASSERT_TRUE(button);
    EXPECT_LT(button->second, kHeight - 8) << button->first << ".." << button->second;
    // The window in weston's frame (its X window on XWayland), within the screen below the top
    // bar's 32 rows.
    const std::string frame = testsupport::runCommand("DISPLAY=" + weston->xwayland().value_or("") + " xwininfo -id " +
                                                      std::to_string(*window))
                                  .value_or("");
    const auto number = [&](const std::string& name) {
        const auto at = frame.find(name + ": ");
        return at == std::string::npos ? -1 : std::atoi(frame.c_str() + at + name.size() + 2);
    };
    EXPECT_GE(number("Absolute upper-left Y"), 32) << frame;
    EXPECT_LE(number("Height"), kHeight - 32) << frame;
    EXPECT_EQ(stub.quit(), 0) << stub.log();
}

// The card over the main window, as a timer started from the status item's menu shows it: a click
// on the main window leaves the card above it.
TEST(WaylandSessionDisplay, TheFloatingTimerStaysAboveTheMainWindow) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    std::optional<testsupport::Weston> weston;
    ASSERT_TRUE(sessionUp(weston, folder));
    testsupport::ProgramOnStub stub(
        {.commands = true,
         .defaults = R"({"floatingTimerAutoShow": true, "welcomeSeen": true, "idleMinutes": 0})",
         .environment = weston->environment()});
    stub.start();
    ASSERT_TRUE(stub.holdsThePagesState()) << stub.log();
    std::optional<unsigned long> main, card;
    ASSERT_TRUE(waitFor([&] { return (main = weston->xwaylandWindow("Talvor Planner")).has_value(); }, kEventWait));
    const auto endAt = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch() + std::chrono::minutes(25))
                           .count();
    ASSERT_TRUE(stub.command(R"("update": {"timer": {"state": "running", "running": true, "endAt": )" +
                             std::to_string(endAt) + "}}"))
        << stub.log();
    ASSERT_TRUE(waitFor([&] { return (card = weston->xwaylandWindow("Floating Timer")).has_value(); }, kEventWait))
        << stub.log();
    // The card's main button, in the timer's accent, as the card drew it: where the accent first
    // shows on the screen (the progress bar's left end, under the header), and how much of it.
    std::optional<std::uint32_t> accent;
    ASSERT_TRUE(testsupport::iterateUntil(
        [&] { return (accent = weston->pixelOf(*card, 286, 73)) && *accent != weston->pixelOf(*card, 200, 73); },
        kEventWait));
    std::optional<std::pair<int, int>> button;
    const auto buttonShows = [&] {
        button = testsupport::firstPixelOf(weston->output(), *accent);
        return button && testsupport::pixelsOf(weston->output(), *accent) > 800;
    };
    ASSERT_TRUE(testsupport::iterateUntil(buttonShows, kEventWait));
    const auto [x, y] = *button;
    testsupport::settleForScreenshot();
    EXPECT_TRUE(testsupport::saveScreenshot(weston->output(), "wayland-floating-timer"));

    // A click on the main window, below the card: the window comes up, the card stays above it.
    testsupport::runCommand("xdotool mousemove " + std::to_string(x + 200) + " " + std::to_string(y + 300) +
                            " click 1");
    EXPECT_TRUE(testsupport::stillAfter(std::chrono::milliseconds(1500), buttonShows));
    EXPECT_TRUE(testsupport::saveScreenshot(weston->output(), "wayland-floating-timer-after-a-click"));

    EXPECT_EQ(stub.quit(), 0) << stub.log();
}

// The first start on the session says in a notification what the desktop keeps from the program;
// the next start says nothing.
TEST(WaylandSessionDisplay, TheFirstStartTellsWhatTheSessionTakesAwayOnce) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    std::optional<testsupport::Weston> weston;
    ASSERT_TRUE(sessionUp(weston, folder));
    const auto daemonLog = folder.path() / "daemon.log";
    testsupport::NotificationDaemon daemon(daemonLog, folder.path() / "daemon.out");
    testsupport::ProgramOnStub stub({.environment = weston->environment()});
    const auto told = [&] {
        std::error_code missing;
        return std::filesystem::exists(daemonLog, missing) ? testsupport::readFile(daemonLog) : "";
    };
    const auto notices = [&] {
        const std::string said = told();
        std::size_t count = 0;
        for (auto at = said.find(WaylandNotice::kTitle); at != std::string::npos;
             at = said.find(WaylandNotice::kTitle, at + 1))
            ++count;
        return count;
    };
    stub.start();
    ASSERT_TRUE(waitFor([&] { return notices() == 1; }, kEventWait)) << stub.log();
    // XWayland's windows: the notice tells nothing of the windows' places.
    EXPECT_NE(told().find("talvor-planner talvorplanner://add"), std::string::npos) << told();
    EXPECT_EQ(told().find("keep their places"), std::string::npos) << told();
    EXPECT_EQ(stub.quit(), 0) << stub.log();

    stub.start();
    ASSERT_TRUE(stub.holdsThePagesState()) << stub.log();
    EXPECT_TRUE(testsupport::stillAfter(std::chrono::seconds(1), [&] { return notices() == 1; }));
    EXPECT_EQ(stub.quit(), 0) << stub.log();
}

}  // namespace
}  // namespace talvor
