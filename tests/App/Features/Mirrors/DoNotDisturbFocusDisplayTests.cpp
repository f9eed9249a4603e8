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

using testsupport::waitFor;

TEST(DoNotDisturbFocusDisplay, TheActionsSwitchIsPerformedWhenDoNotDisturbTurnsOnAndEndedWhenItTurnsOff) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(config && *config);
    const auto preferences = fs::path(config) / "talvor-planner" / "defaults.json";
    fs::create_directories(preferences.parent_path());
    std::ofstream(preferences) << R"({"welcomeSeen": true})";
    testsupport::WebFixtureServer server(testsupport::fixture("web"));
    const auto properties = folder.path() / "properties.json";
    std::ofstream(properties) << R"({"PlannerURL": ")" << server.url("/planner.html") << R"("})";
    const auto output = folder.path() / "program.log";
    testsupport::ChildProcess program(
        {TALVOR_PROGRAM}, output, {"TALVOR_PLANNER_PROPERTIES=" + properties.string(), "GSETTINGS_BACKEND=keyfile"});
    const auto calls = [&](const std::string& call) {
        const auto heads = server.heads();
        return std::count_if(heads.begin(), heads.end(),
                             [&](const std::string& head) { return head.starts_with("GET /log?" + call + " "); });
    };
    ASSERT_TRUE(waitFor([&] { return testsupport::findWindow("Talvor Planner").has_value(); }, 60s))
        << testsupport::readFile(output);
    ASSERT_TRUE(waitFor(
        [&] {
            const auto asked = server.requests();
            return std::find(asked.begin(), asked.end(), "/planner-stub.js") != asked.end();
        },
        60s));

    // "Show only today", as the student sets it.
    ASSERT_TRUE(waitFor(
        [] {
            return testsupport::runCommand(
                       "gapplication action com.talvorplanner.TalvorPlanner study-focus-show-today true 2>&1")
                .has_value();
        },
        30s))
        << testsupport::readFile(output);
    ASSERT_TRUE(waitFor(
        [&] { return testsupport::readFile(preferences).find("focusFilterShowToday") != std::string::npos; }, 10s))
        << testsupport::readFile(preferences);

    const auto doNotDisturb = [](bool on) {
        return testsupport::runCommand(std::string("GSETTINGS_BACKEND=keyfile gsettings set "
                                                   "org.gnome.desktop.notifications show-banners ") +
                                       (on ? "false" : "true") + " 2>&1")
            .has_value();
    };
    ASSERT_TRUE(doNotDisturb(true));
    ASSERT_TRUE(waitFor([&] { return calls("openFocusMode()") == 1; }, 30s)) << testsupport::readFile(output);
    ASSERT_TRUE(doNotDisturb(false));
    ASSERT_TRUE(waitFor([&] { return calls("closeFocusMode()") == 1; }, 30s)) << testsupport::readFile(output);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(calls("openFocusMode()"), 1);
    EXPECT_EQ(calls("closeFocusMode()"), 1);

    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(60s), 0) << testsupport::readFile(output);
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
