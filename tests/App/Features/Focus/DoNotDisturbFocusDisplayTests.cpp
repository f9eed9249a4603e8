#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/program/ProgramOnStub.h"
#include "tests/support/program/WebFixtureServer.h"

// The "Set Study Focus" filter in the real program: its switch set through the program's action
// as `gapplication` starts it, then GNOME's Do Not Disturb turned on and off with `gsettings`,
// both over a settings file of the test's own (GSettings' keyfile backend).
namespace talvor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testsupport::kEventWait;
using testsupport::stillAfter;
using testsupport::waitFor;

TEST(DoNotDisturbFocusDisplay, TheActionsSwitchIsPerformedWhenDoNotDisturbTurnsOnAndEndedWhenItTurnsOff) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    // The settings file is the display's, which `gsettings` here writes too.
    testsupport::ProgramOnStub stub({.ownFolders = false, .environment = {"GSETTINGS_BACKEND=keyfile"}});
    stub.start();
    const auto output = stub.output();
    const auto preferences = stub.preferences();
    const auto calls = [&](const std::string& call) { return stub.calls(call); };
    ASSERT_TRUE(stub.ready()) << stub.log();

    // "Show only today", as the student sets it.
    ASSERT_TRUE(waitFor(
        [] {
            return testsupport::runCommand(
                       "gapplication action com.talvorplanner.TalvorPlanner study-focus-show-today true 2>&1")
                .has_value();
        },
        kEventWait))
        << testsupport::readFile(output);
    ASSERT_TRUE(
        waitFor([&] { return testsupport::readFile(preferences).find("focusFilterShowToday") != std::string::npos; },
                kEventWait))
        << testsupport::readFile(preferences);

    const auto doNotDisturb = [](bool on) {
        return testsupport::runCommand(std::string("GSETTINGS_BACKEND=keyfile gsettings set "
                                                   "org.gnome.desktop.notifications show-banners ") +
                                       (on ? "false" : "true") + " 2>&1")
            .has_value();
    };
    ASSERT_TRUE(doNotDisturb(true));
    ASSERT_TRUE(waitFor([&] { return calls("openFocusMode()") == 1; }, kEventWait)) << testsupport::readFile(output);
    ASSERT_TRUE(doNotDisturb(false));
    ASSERT_TRUE(waitFor([&] { return calls("closeFocusMode()") == 1; }, kEventWait)) << stub.log();
    EXPECT_TRUE(stillAfter(500ms, [&] { return calls("openFocusMode()") == 1 && calls("closeFocusMode()") == 1; }))
        << stub.log();

    EXPECT_EQ(stub.quit(), 0) << stub.log();
}

// The student kept Do Not Disturb on from yesterday: the program launched into it performs the
// filter once its page is ready, as a change would, and once only.
TEST(DoNotDisturbFocusDisplay, DoNotDisturbOnBeforeTheLaunchIsPerformedOnce) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::ProgramOnStub stub({.defaults = R"({"welcomeSeen": true, "focusFilterShowToday": true})",
                                     .environment = {"GSETTINGS_BACKEND=keyfile"}});
    ASSERT_TRUE(testsupport::runCommand("GSETTINGS_BACKEND=keyfile XDG_CONFIG_HOME='" + stub.config().string() +
                                        "' gsettings set org.gnome.desktop.notifications show-banners false"));
    stub.start();
    const auto calls = [&](const std::string& call) { return stub.calls(call); };
    ASSERT_TRUE(waitFor([&] { return calls("openFocusMode()") == 1; }, kEventWait)) << stub.log();
    // The page's later snapshots open nothing more.
    EXPECT_TRUE(stillAfter(500ms, [&] { return calls("openFocusMode()") == 1; })) << stub.log();
    const auto window = stub.mainWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(testsupport::waitUntilDrawn(*window, kEventWait));
    testsupport::settleForScreenshot();
    EXPECT_TRUE(testsupport::saveScreenshot(*window, "program-focus-at-launch"));
    EXPECT_EQ(stub.quit(), 0) << stub.log();
}

}  // namespace
}  // namespace talvor
