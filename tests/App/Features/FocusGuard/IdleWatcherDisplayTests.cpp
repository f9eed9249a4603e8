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

#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/StandInService.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/program/ProgramOnStub.h"
#include "tests/support/program/WebFixtureServer.h"

// The idle watcher in the real program on a display without the X screen-saver extension (as
// under Wayland): GNOME's idle monitor on the session bus, here python3-dbusmock, tells the idle
// time.
namespace talvor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testsupport::kEventWait;
using testsupport::waitFor;

TEST(IdleWatcherDisplay, GnomesIdleMonitorPausesAFocusRunAndTheReturnBringsTheAwayPrompt) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    ASSERT_EQ(testsupport::runCommand("xdpyinfo -queryExtensions").value_or("").find("MIT-SCREEN-SAVER"),
              std::string::npos)
        << "the display must be started without the screen-saver extension";
    testsupport::TemporaryFolder folder;

    const std::string name = "org.gnome.Mutter.IdleMonitor";
    const std::string path = "/org/gnome/Mutter/IdleMonitor/Core";
    testsupport::ChildProcess monitor(testsupport::standInService({"--session", name, path, name}),
                                      folder.path() / "monitor.log");
    // The monitor answers `milliseconds` since the last input from now on.
    const auto idleFor = [&](const std::string& milliseconds) {
        return testsupport::runCommand("gdbus call --session --dest " + name + " --object-path " + path +
                                       " --method org.freedesktop.DBus.Mock.AddMethod '' GetIdletime '' t 'ret = " +
                                       milliseconds + "' 2>/dev/null")
            .has_value();
    };
    // Away for 400 s, past the one-minute threshold.
    ASSERT_TRUE(waitFor([&] { return idleFor("400000"); }, kEventWait))
        << testsupport::readFile(folder.path() / "monitor.log");

    testsupport::ProgramOnStub stub(
        {.query = "timer=running", .defaults = R"({"welcomeSeen": true, "idleMinutes": 1})"});
    stub.start();
    const auto output = stub.output();
    const auto pauses = [&] { return stub.calls("timerToggle()"); };

    // The first poll finds the student away and pauses the page's timer.
    ASSERT_TRUE(waitFor([&] { return pauses() == 1; }, testsupport::kEventWait)) << testsupport::readFile(output);
    // Back at the machine: the next poll sees the pause and input a moment ago, and asks.
    ASSERT_TRUE(idleFor("1000"));
    std::optional<unsigned long> prompt;
    ASSERT_TRUE(waitFor(
        [&] {
            const auto found = testsupport::runCommand("xdotool search --onlyvisible --name '^You were away for '");
            if (found && !found->empty()) prompt = std::stoul(*found);
            return prompt.has_value();
        },
        kEventWait))
        << testsupport::readFile(output);
    // 400 s before the pause, and at most two polls since.
    EXPECT_EQ(testsupport::runCommand("xdotool getwindowname " + std::to_string(*prompt)), "You were away for 7 min\n");
    EXPECT_TRUE(testsupport::waitUntilDrawn(*prompt, kEventWait));
    EXPECT_TRUE(testsupport::saveScreenshot(*prompt, "away-prompt-gnome-idle"));
    EXPECT_EQ(testsupport::readFile(output).find("idle time reads 0"), std::string::npos);

    EXPECT_EQ(stub.quit(), 0) << stub.log();
}

}  // namespace
}  // namespace talvor
