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

#include "tests/support/ChildProcess.h"
#include "tests/support/ProgramOnStub.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestData.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WebFixtureServer.h"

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
    testsupport::TemporaryFolder folder;
    const fs::path config = folder.path() / "config";
    fs::create_directories(config / "talvor-planner");
    std::ofstream(config / "talvor-planner" / "defaults.json")
        << R"({"welcomeSeen": true, "focusFilterShowToday": true})";
    const std::string settings = "GSETTINGS_BACKEND=keyfile XDG_CONFIG_HOME='" + config.string() + "' ";
    ASSERT_TRUE(testsupport::runCommand(settings + "gsettings set org.gnome.desktop.notifications show-banners false"));
    testsupport::WebFixtureServer server(testsupport::fixture("web"));
    const auto properties = folder.path() / "properties.json";
    std::ofstream(properties) << R"({"PlannerURL": ")" << server.url("/planner.html") << R"("})";
    const auto output = folder.path() / "program.log";
    testsupport::ChildProcess program({TALVOR_PROGRAM}, output,
                                      {"TALVOR_PLANNER_PROPERTIES=" + properties.string(), "GSETTINGS_BACKEND=keyfile",
                                       "XDG_CONFIG_HOME=" + config.string()});
    const auto calls = [&](const std::string& call) {
        const auto heads = server.heads();
        return std::count_if(heads.begin(), heads.end(),
                             [&](const std::string& head) { return head.starts_with("GET /log?" + call + " "); });
    };
    ASSERT_TRUE(waitFor([&] { return calls("openFocusMode()") == 1; }, 60s)) << testsupport::readFile(output);
    // Still after: the page's later snapshots open nothing more.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(calls("openFocusMode()"), 1);
    const auto window = testsupport::findWindow("Talvor Planner");
    ASSERT_TRUE(window);
    EXPECT_TRUE(testsupport::waitUntilDrawn(*window, 30s));
    EXPECT_TRUE(testsupport::saveScreenshot(*window, "program-focus-at-launch"));
    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(60s), 0) << testsupport::readFile(output);
}

}  // namespace
}  // namespace talvor
