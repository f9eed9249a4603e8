#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "App/Features/Notifications/WaylandNotice.h"
#include "tests/support/desktop/Accessibles.h"
#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/desktop/NotificationDaemon.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/SessionWindows.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/desktop/Weston.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"
#include "tests/support/program/ProgramOnStub.h"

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

// The first start on the session says in a notification that fits a desktop's banner (a title
// and a line) that some features work differently; its click opens a window of the program with
// the whole text, which Help, On This Desktop opens too, at every start. The next start posts no
// notification.
TEST(WaylandSessionDisplay, TheFirstStartTellsWhatTheSessionTakesAwayOnceAndTheMenuAlways) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    std::optional<testsupport::Weston> weston;
    ASSERT_TRUE(sessionUp(weston, folder));
    const auto daemonLog = folder.path() / "daemon.log";
    testsupport::NotificationDaemon daemon(daemonLog, folder.path() / "daemon.out");
    std::vector<std::string> environment = weston->environment();
    environment.push_back("NO_AT_BRIDGE=");  // read by the accessibility bus
    testsupport::ProgramOnStub stub({.environment = environment});
    const auto told = [&] {
        std::error_code missing;
        return std::filesystem::exists(daemonLog, missing) ? testsupport::readFile(daemonLog) : "";
    };
    const auto notices = [&] { return testsupport::occurrences(told(), WaylandNotice::kNoticeTitle); };
    stub.start();
    ASSERT_TRUE(waitFor([&] { return notices() == 1; }, kEventWait)) << stub.log();
    // The program's first notification: a title and a line, the commands left for the window.
    const std::string said = told();
    EXPECT_EQ(said.find("Notify"), said.rfind("Notify")) << said;
    EXPECT_NE(said.find(WaylandNotice::kNoticeLine), std::string::npos) << said;
    EXPECT_EQ(said.find("talvorplanner://"), std::string::npos) << said;

    // Its click: the window with the whole text, XWayland's windows telling nothing of places.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_TRUE(bus);
    testsupport::NotificationDaemon::emitActionInvoked(bus, 1, "default");
    g_object_unref(bus);
    // The window's text below its heading, read as a screen reader reads it.
    std::optional<std::string> saying;
    const auto readsTheText = [&] {
        return (saying = testsupport::labelStartingWith(stub.program->pid(), WaylandNotice::kWindowTitle,
                                                        WaylandNotice::kShieldOff))
            .has_value();
    };
    ASSERT_TRUE(waitFor(readsTheText, kEventWait)) << stub.log();
    EXPECT_NE(saying->find("\"talvor-planner talvorplanner://add\""), std::string::npos) << *saying;
    EXPECT_EQ(saying->find("keep their places"), std::string::npos) << *saying;
    std::optional<unsigned long> window;
    ASSERT_TRUE(waitFor([&] { return (window = weston->xwaylandWindow(WaylandNotice::kWindowTitle)).has_value(); },
                        kEventWait));
    testsupport::settleForScreenshot();
    EXPECT_TRUE(testsupport::saveScreenshot(weston->output(), "wayland-notice-window"));
    ASSERT_TRUE(testsupport::pressAccessible(stub.program->pid(), WaylandNotice::kWindowTitle, "push button", "OK"));
    ASSERT_TRUE(waitFor([&] { return !weston->xwaylandWindow(WaylandNotice::kWindowTitle); }, kEventWait));
    // Standard error blames the session, not the display: XWayland's windows are on an X11 one.
    EXPECT_EQ(stub.log().find("need an X11 session"), std::string::npos) << stub.log();
    EXPECT_NE(stub.log().find("global hot keys are off: a Wayland session lets no program take keys pressed in "
                              "other programs' windows, XWayland's included"),
              std::string::npos)
        << stub.log();
    EXPECT_EQ(stub.quit(), 0) << stub.log();

    // The next start: no notification, and the menu's item opens the same text.
    stub.start();
    ASSERT_TRUE(stub.holdsThePagesState()) << stub.log();
    EXPECT_TRUE(waitFor(
        [&] {
            return testsupport::pressAccessible(stub.program->pid(), "Talvor Planner", "menu item",
                                                WaylandNotice::kWindowTitle);
        },
        kEventWait))
        << stub.log();
    ASSERT_TRUE(waitFor(readsTheText, kEventWait)) << stub.log();
    EXPECT_NE(saying->find("talvorplanner://timer/on"), std::string::npos) << *saying;
    testsupport::settleForScreenshot();
    EXPECT_TRUE(testsupport::saveScreenshot(weston->output(), "wayland-notice-window-from-the-menu"));
    EXPECT_EQ(notices(), 1u);
    EXPECT_EQ(stub.quit(), 0) << stub.log();
}

// Where an XWayland window's frame lies (weston's, with a margin for its shadow): the place GTK
// tells the window it is at. None while the window is not framed yet.
std::optional<std::pair<int, int>> frameOf(const testsupport::Weston& weston, unsigned long window) {
    const auto info = [&](const std::string& how) {
        return testsupport::runCommand("DISPLAY=" + weston.xwayland().value_or("") + " xwininfo " + how +
                                       " 2>/dev/null")
            .value_or("");
    };
    const std::string tree = info("-children -id " + std::to_string(window));
    const std::string named = "Parent window id: ";
    const auto at = tree.find(named);
    if (at == std::string::npos) return std::nullopt;
    const std::string parent = tree.substr(at + named.size(), tree.find('\n', at) - at - named.size());
    if (parent.find("(the root window)") != std::string::npos) return std::nullopt;
    const std::string said = info("-id " + parent.substr(0, parent.find(' ')));
    const auto number = [&](const std::string& name) {
        const auto at = said.find(name + ": ");
        return at == std::string::npos ? -1 : std::atoi(said.c_str() + at + name.size() + 2);
    };
    return std::pair(number("Absolute upper-left X"), number("Absolute upper-left Y"));
}

// A widget dragged keeps the place weston moved it to, though weston tells the window nothing of
// its move. (Weston 10 opens an X window where it likes, not at the place the window asks for: a
// restart's place shows under GNOME's window manager, in GnomeSessionDisplay.)
TEST(WaylandSessionDisplay, AWidgetKeepsThePlaceItIsDraggedTo) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    std::optional<testsupport::Weston> weston;
    ASSERT_TRUE(sessionUp(weston, folder));
    const std::filesystem::path config = folder.path() / "config";
    const std::filesystem::path preferences = config / "talvor-widgets" / "widgets.json";
    std::filesystem::create_directories(preferences.parent_path());
    std::ofstream(preferences) << R"({"widgets": [{"kind": "Streak", "family": "small", "x": 300, "y": 200}]})";
    std::vector<std::string> environment = weston->environment();
    environment.insert(environment.end(),
                       {"XDG_CONFIG_HOME=" + config.string(), "XDG_DATA_HOME=" + (folder.path() / "data").string()});
    testsupport::ChildProcess host({testsupport::widgetsProgram()}, folder.path() / "host.log", environment);
    std::optional<unsigned long> widget;
    std::optional<std::pair<int, int>> frame;
    ASSERT_TRUE(waitFor(
        [&] { return (widget = weston->xwaylandWindow("Streak")) && (frame = frameOf(*weston, *widget)); }, kEventWait))
        << testsupport::readFile(folder.path() / "host.log");
    ASSERT_TRUE(testsupport::waitUntilDrawn(weston->output(), kEventWait));
    const auto [x, y] = *frame;

    // Held well inside the card (its frame's margin is not the card's) and moved 150 right, 100 down.
    testsupport::dragOnTheSeat(x + 100, y + 100, 150, 100);
    EXPECT_TRUE(waitFor(
        [&] {
            frame = frameOf(*weston, *widget);
            return frame && frame->first > x + 100 && testsupport::keptWidgetPlace(preferences, "Streak") == frame;
        },
        kEventWait))
        << testsupport::readFile(preferences) << " " << (frame ? frame->first : -1) << ","
        << (frame ? frame->second : -1);
    testsupport::settleForScreenshot();
    EXPECT_TRUE(testsupport::saveScreenshot(weston->output(), "wayland-widget-dragged"));
}

}  // namespace
}  // namespace talvor
