#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>

#include "App/Features/QuickAdd/QuickAddForm.h"
#include "Morvane/Logic/WebURL/WebURL.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/desktop/WindowManager.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/program/ProgramOnStub.h"
#include "tests/support/program/RefusedPage.h"
#include "tests/support/program/WebFixtureServer.h"

// The program on the stub page, its quick-add panel brought up by a talvorplanner://add link
// and by Super+Alt+Space, keys pressed with xdotool. In a process and on a display of its own:
// after key presses GTK dates that process's focus requests by the keys' time.
namespace talvor {
namespace {

using namespace std::chrono_literals;

using testsupport::kEventWait;
using testsupport::ProgramOnStub;
using testsupport::waitFor;

constexpr std::uint32_t kPanelGround = 0xF6F5F4;  // the light theme's window background

TEST(QuickAddDisplay, AnAddLinkShowsTheParsedLineAndReturnAddsItWithItsLink) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    ProgramOnStub stub;
    stub.start();
    ASSERT_TRUE(stub.ready()) << stub.log();
    ASSERT_TRUE(stub.holdsThePagesState()) << stub.log();
    EXPECT_EQ(stub.launchWith("talvorplanner://add?text=Unit%203%20test&url=https%3A%2F%2Fexample.org%2Fa&label=Notes"),
              0)
        << stub.launchLog();
    std::optional<unsigned long> panel;
    ASSERT_TRUE(
        waitFor([&] { return (panel = testsupport::findWindow("Quick Add")).has_value(); }, testsupport::kEventWait))
        << stub.log();
    ASSERT_TRUE(waitFor([&] { return stub.called("quickAddParse(%22Unit%203%20test%22)"); }, kEventWait)) << stub.log();
    EXPECT_TRUE(testsupport::waitUntilDrawn(*panel, kEventWait));
    testsupport::settleForScreenshot();
    EXPECT_TRUE(testsupport::saveScreenshot(*panel, "quick-add"));

    const std::string id = std::to_string(*panel);
    // The panel shows what it added for a moment before it goes: counted from before the key,
    // which the add can only follow.
    const auto pressed = std::chrono::steady_clock::now();
    ASSERT_TRUE(testsupport::runCommand("xdotool windowactivate --sync " + id +
                                        " 2>/dev/null; xdotool windowfocus --sync " + id + " && xdotool key Return"));
    ASSERT_TRUE(
        waitFor([&] { return stub.called("__plannerQuickAdd(%22Unit%203%20test%22)"); }, testsupport::kEventWait))
        << stub.log();
    EXPECT_TRUE(waitFor(
        [&] {
            return stub.callsLike("GET /log?__plannerAttachLink(%22a",
                                  "%22%2C%20%22https%3A%2F%2Fexample.org%2Fa%22%2C%20%22Notes%22)") == 1;
        },
        testsupport::kEventWait));
    EXPECT_TRUE(testsupport::saveScreenshot(*panel, "quick-add-added"));
    ASSERT_TRUE(waitFor([&] { return !testsupport::findWindow("Quick Add"); }, testsupport::kEventWait));
    EXPECT_GE(std::chrono::steady_clock::now() - pressed, QuickAddForm::kCloseAfterDone);
}

// A shared file's name stands selected in the entry: the first key typed replaces it.
TEST(QuickAddDisplay, TypingReplacesASharedFilesName) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    ProgramOnStub stub;
    stub.start();
    ASSERT_TRUE(stub.ready()) << stub.log();
    ASSERT_TRUE(stub.holdsThePagesState()) << stub.log();
    const std::filesystem::path shared = stub.support() / "Inbox" / "0F8FAD5B-D9CB-469F-A165-70867728950E";
    std::filesystem::create_directories(shared);
    std::ofstream(shared / "Week 3 notes.pdf") << "%PDF-1.4\n";
    EXPECT_EQ(stub.launchWith(
                  "talvorplanner://add?text=Week%203%20notes&file=" +
                  morvane::WebURL::percentEncode((shared / "Week 3 notes.pdf").string(), testsupport::kUnreserved)),
              0)
        << stub.launchLog();
    std::optional<unsigned long> panel;
    ASSERT_TRUE(waitFor([&] { return (panel = testsupport::findWindow("Quick Add")).has_value(); }, kEventWait))
        << stub.log();
    ASSERT_TRUE(waitFor([&] { return stub.called("quickAddParse(%22Week%203%20notes%22)"); }, kEventWait))
        << stub.log();
    EXPECT_TRUE(testsupport::waitUntilDrawn(*panel, kEventWait));
    testsupport::settleForScreenshot();
    EXPECT_TRUE(testsupport::saveScreenshot(*panel, "quick-add-shared-name"));
    const std::string id = std::to_string(*panel);
    ASSERT_TRUE(testsupport::runCommand("xdotool windowactivate --sync " + id +
                                        " 2>/dev/null; xdotool windowfocus --sync " + id + " && xdotool type Essay"));
    ASSERT_TRUE(waitFor([&] { return stub.called("quickAddParse(%22Essay%22)"); }, kEventWait)) << stub.log();
    EXPECT_EQ(stub.callsLike("GET /log?quickAddParse(%22Week%203%20notesE"), 0u) << stub.log();
}

// With the site unreachable, quick add says so (not that the student should sign in), and
// Return waits for the page: the offline screen's own reload brings it back, and the line is
// added then, once.
TEST(QuickAddDisplay, OfflineItSaysThePlannerCannotBeReachedAndReturnAddsOnceItIsBack) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    ProgramOnStub stub;
    const auto proxy = testsupport::startWithThePageRefused(stub);
    ASSERT_TRUE(stub.showsTheOfflineScreen()) << stub.log();
    EXPECT_EQ(stub.launchWith("talvorplanner://add?text=Unit%203%20test"), 0) << stub.launchLog();
    std::optional<unsigned long> panel;
    ASSERT_TRUE(waitFor([&] { return (panel = testsupport::findWindow("Quick Add")).has_value(); }, kEventWait))
        << stub.log();
    EXPECT_TRUE(testsupport::waitUntilDrawn(*panel, kEventWait));
    EXPECT_TRUE(waitFor([&] { return testsupport::pixelsOf(*panel, kPanelGround) > 20000; }, kEventWait));
    testsupport::settleForScreenshot();
    EXPECT_TRUE(testsupport::saveScreenshot(*panel, "quick-add-offline"));

    const std::string id = std::to_string(*panel);
    ASSERT_TRUE(testsupport::runCommand("xdotool windowactivate --sync " + id +
                                        " 2>/dev/null; xdotool windowfocus --sync " + id + " && xdotool key Return"));
    // Pressed again while it waits: still one add.
    ASSERT_TRUE(testsupport::runCommand("xdotool key Return"));
    proxy->stopFaults();
    ASSERT_TRUE(waitFor([&] { return stub.called("__plannerQuickAdd(%22Unit%203%20test%22)"); }, kEventWait))
        << stub.log();
    EXPECT_TRUE(waitFor([&] { return !testsupport::findWindow("Quick Add"); }, kEventWait));
    EXPECT_EQ(stub.calls("__plannerQuickAdd(%22Unit%203%20test%22)"), 1u) << stub.log();
}

TEST(QuickAddDisplay, SuperAltSpaceTogglesThePanel) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    ProgramOnStub stub;
    stub.start();
    ASSERT_TRUE(stub.ready()) << stub.log();
    ASSERT_TRUE(stub.holdsThePagesState()) << stub.log();
    ASSERT_TRUE(testsupport::runCommand("xdotool key super+alt+space"));
    std::optional<unsigned long> panel;
    ASSERT_TRUE(
        waitFor([&] { return (panel = testsupport::findWindow("Quick Add")).has_value(); }, testsupport::kEventWait))
        << stub.log();
    EXPECT_TRUE(testsupport::waitUntilDrawn(*panel, testsupport::kEventWait));
    // Its own ground: a window mapped and not yet drawn shows what lies beneath it.
    EXPECT_TRUE(waitFor([&] { return testsupport::pixelsOf(*panel, kPanelGround) > 20000; }, kEventWait));
    EXPECT_TRUE(testsupport::saveScreenshot(*panel, "quick-add-empty"));
    ASSERT_TRUE(testsupport::runCommand("xdotool key super+alt+space"));
    EXPECT_TRUE(waitFor([&] { return !testsupport::findWindow("Quick Add"); }, testsupport::kEventWait)) << stub.log();
}

// Opened by add highlighted text (Super+Alt+Q, nothing highlighted) and closed by Escape, the
// panel brings back the application that was in front at the key, through the window manager
// (openbox here): also when it was minimised meanwhile, where the window manager alone would
// give the focus to the program's window.
TEST(QuickAddDisplay, EscapeBringsBackTheApplicationInFrontAtAddHighlightedText) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    testsupport::WindowManager windowManager(folder.path());
    ASSERT_TRUE(windowManager.managing()) << windowManager.log();
    // The stand-in, installed by its desktop entry before the program reads them.
    const char* data = std::getenv("XDG_DATA_HOME");
    ASSERT_TRUE(data && *data);
    const auto applications = std::filesystem::path(data) / "applications";
    std::filesystem::create_directories(applications);
    const auto standIn = testsupport::fixture("desktop/stand-in-app.py").string();
    std::ofstream(applications / "org.example.Open.desktop")
        << "[Desktop Entry]\nType=Application\nName=Open Stand-in\nExec=/usr/bin/python3 " << standIn
        << " 'Open Stand-in' OpenStandIn\nStartupWMClass=OpenStandIn\n";
    testsupport::ChildProcess app({"/usr/bin/python3", standIn, "Open Stand-in", "OpenStandIn"},
                                  folder.path() / "app.log");
    std::optional<unsigned long> front;
    ASSERT_TRUE(waitFor([&] { return (front = testsupport::findWindow("Open Stand-in")).has_value(); },
                        testsupport::kEventWait));

    // The program reads the display's data folder, where the stand-in is installed.
    ProgramOnStub stub({.ownFolders = false});
    stub.start();
    ASSERT_TRUE(stub.ready()) << stub.log();
    const auto main = testsupport::findWindow("Talvor Planner");
    ASSERT_TRUE(main);
    ASSERT_TRUE(stub.holdsThePagesState()) << stub.log();
    const auto activate = [](unsigned long window) {
        return testsupport::runCommand("xdotool windowactivate --sync " + std::to_string(window) + " 2>/dev/null");
    };
    const auto active = [] {
        const auto found = testsupport::runCommand("xdotool getactivewindow 2>/dev/null");
        return found && !found->empty() ? std::optional(std::stoul(*found)) : std::nullopt;
    };
    activate(*main);
    activate(*front);
    ASSERT_TRUE(waitFor([&] { return active() == front; }, testsupport::kEventWait));

    // A key that the X server gives no client now and then (with openbox, under load) is pressed again.
    std::optional<unsigned long> panel;
    ASSERT_TRUE(testsupport::askUntil([] { testsupport::runCommand("xdotool key super+alt+q"); },
                                      [&] { return (panel = testsupport::findWindow("Quick Add")).has_value(); }, 10s))
        << stub.log();
    ASSERT_TRUE(waitFor([&] { return active() == panel; }, testsupport::kEventWait)) << stub.log();
    ASSERT_TRUE(testsupport::runCommand("xdotool windowminimize --sync " + std::to_string(*front)));
    ASSERT_EQ(active(), panel);
    ASSERT_TRUE(testsupport::runCommand("xdotool key Escape"));
    ASSERT_TRUE(waitFor([&] { return !testsupport::findWindow("Quick Add"); }, testsupport::kEventWait)) << stub.log();
    EXPECT_TRUE(waitFor([&] { return active() == front; }, testsupport::kEventWait)) << stub.log();
}

// A hot key recorded in the settings, the program quit with Ctrl+Q, then a share starts it
// again with quick add in front: the keys typed there reach quick add, Return adds the
// assignment, and the hot keys act. The stub page runs its command file's last command again
// when the new program loads it: a page that asks for a recording while its window is not even
// shown, which once swallowed every key quick add was given and held the hot keys off.
TEST(QuickAddDisplay, AfterARecordingAndCtrlQASharedTextTakesKeys) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    testsupport::WindowManager windowManager(folder.path());
    ASSERT_TRUE(windowManager.managing()) << windowManager.log();
    ProgramOnStub stub({.commands = true});
    stub.start();
    ASSERT_TRUE(stub.ready()) << stub.log();
    ASSERT_TRUE(stub.holdsThePagesState()) << stub.log();
    // The share reaches the program through the desktop files its launch registers.
    ASSERT_TRUE(waitFor(
        [&] {
            return std::filesystem::exists(stub.data() / "applications" / "talvor-share.desktop") &&
                   stub.handlesPlannerLinks();
        },
        kEventWait))
        << stub.log();
    const auto active = [] {
        const auto found = testsupport::runCommand("xdotool getactivewindow 2>/dev/null");
        return found && !found->empty() ? std::optional(std::stoul(*found)) : std::nullopt;
    };
    const auto main = stub.mainWindow();
    ASSERT_TRUE(main);
    testsupport::runCommand("xdotool windowactivate --sync " + std::to_string(*main) + " 2>/dev/null");
    ASSERT_TRUE(waitFor([&] { return active() == main; }, kEventWait));

    // Super+Alt+K recorded for the timer, pressed until the recording under way takes it.
    const auto replies = [&] { return stub.callsLike("GET /log?settingsReply("); };
    ASSERT_TRUE(stub.command(R"("settings": {"op": "record", "name": "timerToggle"}, "show": ["shortcuts"])"));
    ASSERT_TRUE(testsupport::askUntil([] { testsupport::runCommand("xdotool key super+alt+k"); },
                                      [&] { return replies() == 1; }, 2s))
        << stub.log();
    ASSERT_NE(stub.log().find("%22timerToggle%22%3A%22Alt%2BSuper%2BK%22"), std::string::npos) << stub.log();
    ASSERT_TRUE(testsupport::runCommand("xdotool key ctrl+q"));
    ASSERT_EQ(stub.program->wait(kEventWait), 0) << stub.log();
    stub.program.reset();

    testsupport::ChildProcess share({testsupport::shareProgram(), "--text", "Lab report"},
                                    stub.folder.path() / "share.log", stub.environment);
    ASSERT_EQ(share.wait(kEventWait), 0) << testsupport::readFile(stub.folder.path() / "share.log");
    std::optional<unsigned long> panel;
    ASSERT_TRUE(waitFor([&] { return (panel = testsupport::findWindow("Quick Add")).has_value(); }, kEventWait))
        << stub.log();
    // That program is the desktop's child, not the test's: ended by its window's process id.
    const auto pid = testsupport::runCommand("xdotool getwindowpid " + std::to_string(*panel));
    ASSERT_TRUE(pid && !pid->empty());
    struct Ending {
        pid_t pid;
        ~Ending() {
            ::kill(pid, SIGTERM);
            // Gone, or a zombie when nobody reaps the orphan.
            waitFor(
                [this] {
                    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
                    std::string stat;
                    std::getline(in, stat);
                    const auto state = stat.find(") ");
                    return state == std::string::npos || stat[state + 2] == 'Z';
                },
                kEventWait);
        }
    } ending{static_cast<pid_t>(std::stol(*pid))};
    ASSERT_TRUE(waitFor([&] { return stub.called("quickAddParse(%22Lab%20report%22)"); }, kEventWait)) << stub.log();
    // Its page asked for the recording again, and then for the state, answered after it.
    ASSERT_TRUE(waitFor([&] { return stub.events("command-ran-1") == 2; }, kEventWait)) << stub.log();
    ASSERT_TRUE(stub.command(R"("settings": {"op": "state"}, "show": ["shortcutError"])"));
    ASSERT_TRUE(waitFor([&] { return stub.called("settingsReply(%22%22)"); }, kEventWait)) << stub.log();
    ASSERT_TRUE(waitFor([&] { return active() == panel; }, kEventWait)) << stub.log();

    ASSERT_TRUE(testsupport::runCommand("xdotool key --delay 50 space n o w"));
    ASSERT_TRUE(waitFor([&] { return stub.called("quickAddParse(%22Lab%20report%20now%22)"); }, kEventWait))
        << stub.log();
    ASSERT_TRUE(testsupport::runCommand("xdotool key Return"));
    EXPECT_TRUE(waitFor([&] { return stub.called("__plannerQuickAdd(%22Lab%20report%20now%22)"); }, kEventWait))
        << stub.log();
    ASSERT_TRUE(waitFor([&] { return !testsupport::findWindow("Quick Add"); }, kEventWait)) << stub.log();
    EXPECT_TRUE(testsupport::askUntil([] { testsupport::runCommand("xdotool key super+alt+space"); },
                                      [&] { return testsupport::findWindow("Quick Add").has_value(); }, 10s))
        << stub.log();
}

}  // namespace
}  // namespace talvor
