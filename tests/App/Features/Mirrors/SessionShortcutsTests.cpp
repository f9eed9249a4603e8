/*
 * Checks that changes in the planner's timer run the scripts the student chose, and that the list
 * of scripts is read and sorted rightly. Most of it works on fakes: snapshots are told one after
 * another, the loop runs until idle, and the log of started processes is compared with the
 * expected lines. The last test puts real processes and the program's own tool on a temporary
 * folder instead, and reads what ran from the marks the scripts leave. That test changes the
 * environment of the whole process, so it has to put it back before it ends.
 */
#include "App/Features/Mirrors/SessionShortcuts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "Platform/PosixProcesses.h"
#include "Platform/ScriptsTool.h"
#include "tests/support/fixtures/RunTask.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestPaths.h"
#include "tests/support/program/Telling.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShell.h"

namespace talvor {
namespace {

PlannerSnapshot timer(const char* state, const char* kind = "focus", bool signedIn = true) {
    PlannerSnapshot snapshot;
    snapshot.signedIn = signedIn;
    snapshot.timer.state = state;
    snapshot.timer.kind = kind;
    return snapshot;
}

// The shortcuts work on the defaults and processes declared above them, so a test may change a
// default or queue a result after the fixture is made and still see it take effect.
struct Fixture {
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    testsupport::FakeProcesses processes{log};
    SessionShortcuts shortcuts{{defaults, processes, "/opt/tool"}};

    Fixture() {
        defaults.values["startShortcut"] = std::string("Focus on");
        // The spaces around the name are deliberate: they must reach the tool untouched, which is
        // why the expected end line has two spaces after "run".
        defaults.values["endShortcut"] = std::string(" Focus off ");
        // Empties the log, so that feed returns what the snapshots caused and nothing from the
        // setup.
        log.take();
    }
    std::vector<std::string> feed(const std::vector<std::optional<PlannerSnapshot>>& snapshots) {
        // All snapshots are told before the loop runs, so the log shows the outcome of the whole
        // sequence, not of one step.
        for (const auto& snapshot : snapshots) testsupport::tell(shortcuts, snapshot);
        loop.runUntilIdle();
        return log.take();
    }
};

TEST(SessionShortcuts, StartAndEndOfFocusRunsRunTheChosenScripts) {
    const std::string start = "@0 processes.run /opt/tool run Focus on";
    const std::string end = "@0 processes.run /opt/tool run  Focus off ";
    // Each row lists the snapshots told and the runs expected. Pausing and then stopping gives one
    // end, not two. A first snapshot that is already running starts nothing, as no earlier state
    // was seen. Two running snapshots around a sign-out give a single start.
    const struct {
        const char* name;
        std::vector<std::optional<PlannerSnapshot>> snapshots;
        std::vector<std::string> runs;
    } cases[] = {
        {"ready, running focus, running", {timer("ready"), timer("running"), timer("running")}, {start}},
        {"a break starts and ends", {timer("ready"), timer("running", "break"), timer("ready", "break")}, {}},
        {"running, paused, ready", {timer("running"), timer("paused"), timer("ready")}, {end}},
        {"running, ready, running", {timer("running"), timer("ready"), timer("running")}, {end, start}},
        {"the first snapshot runs", {timer("running")}, {}},
        {"signed out in between",
         {timer("ready"), timer("running", "focus", false), std::nullopt, timer("running")},
         {start}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each row, since the shortcuts remember the timer's last state and
        // would carry it into the next row.
        Fixture f;
        EXPECT_EQ(f.feed(c.snapshots), c.runs);
    }
    Fixture f;
    // An empty name means no script is chosen: the same step from ready to running that starts
    // "Focus on" above runs nothing here.
    f.defaults.values["startShortcut"] = std::string();
    EXPECT_TRUE(f.feed({timer("ready"), timer("running")}).empty());
}

TEST(SessionShortcuts, TheListIsSortedWithoutRegardToCaseKeepingTheToolsOrderOfEquals) {
    Fixture f;
    // The output has an empty line, which is dropped, and "cherry " with a trailing space, which
    // is kept because it is part of the name. A plain byte order would put "Apple" and "Banana"
    // before "apple".
    f.processes.results.push_back(Processes::Result{0, "cherry \nb\napple\n\nBanana\nApple\n"});
    // The second call gets no result at all from the process, and the list is then empty rather
    // than an error.
    f.processes.results.push_back(std::nullopt);
    EXPECT_EQ(testsupport::runTask(f.loop, f.shortcuts.availableShortcuts()),
              (std::vector<std::string>{"apple", "Apple", "b", "Banana", "cherry "}));
    EXPECT_TRUE(testsupport::runTask(f.loop, f.shortcuts.availableShortcuts()).empty());
}

// The tool the program installs, on a folder of scripts: it lists and runs only executables
// directly in the folder (a link is not one, wherever it leads), a name with a line feed is
// neither listed nor run, and a name is never read by a shell.
TEST(SessionShortcuts, TheInstalledToolRunsOnlyTheFoldersOwnScripts) {
    testsupport::TemporaryFolder home;
    const auto folder = home.path() / "talvor-planner" / "shortcuts";
    std::filesystem::create_directories(folder / "a folder");
    const auto marks = home.path() / "marks";
    std::filesystem::create_directory(marks);
    // Each script leaves a mark named after itself, so "Focus on" makes "ran-Focus on". The names
    // in the marks folder thus tell which scripts ran.
    const auto script = [&](const std::string& name, bool executable) {
        std::ofstream(folder / name) << "#!/bin/sh\ntouch \"" << (marks / "ran").string() << "-$(basename \"$0\")\"\n";
        std::filesystem::permissions(
            folder / name, executable ? std::filesystem::perms::owner_all
                                      : std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    };
    script("Focus on", true);
    script("plain", false);
    script(".hidden", true);
    script("two\nlines", true);
    // Lies beside the shortcuts' parent folder and leaves a mark of its own, "outside", should
    // "../outside" or the link ever lead to it.
    std::ofstream(home.path() / "outside") << "#!/bin/sh\ntouch '" << (marks / "outside").string() << "'\n";
    std::filesystem::permissions(home.path() / "outside", std::filesystem::perms::owner_all);
    std::filesystem::create_symlink(home.path() / "outside", folder / "link");

    const char* previous = std::getenv("XDG_CONFIG_HOME");
    // Copied into a string at once, as the pointer from getenv may no longer hold the old value
    // after setenv.
    const std::string saved = previous ? previous : "";
    ::setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    morvane::MainLoop loop(morvane::MainLoop::Clock::virtualTime);
    testsupport::CallLog log(loop);
    testsupport::FakeDefaults defaults(log);
    PosixProcesses processes;
    SessionShortcuts shortcuts({defaults, processes, scriptsTool(testsupport::plannerProgram())});
    EXPECT_EQ(testsupport::runTask(loop, shortcuts.availableShortcuts()), std::vector<std::string>{"Focus on"});
    // "two" is what a list split at line feeds would make of "two\nlines", and "$(touch pwned)"
    // would leave a file in the working folder if a shell read it. "Focus on" comes last, so the
    // wait below begins after all the other names were tried.
    for (const char* name :
         {"../outside", ".hidden", "plain", "a folder", "$(touch pwned)", "link", "two\nlines", "two", "Focus on"}) {
        defaults.values["startShortcut"] = std::string(name);
        // Ready and then running is the change that starts a script, so each name gets one
        // attempt.
        testsupport::tell(shortcuts, timer("ready"));
        testsupport::tell(shortcuts, timer("running"));
        loop.runUntilIdle();
    }
    // The loop's time is virtual but the script is a real process, so this sleeps in real time: at
    // most 100 times 20 ms, about 2 seconds.
    for (int wait = 0; wait < 100 && !std::filesystem::exists(marks / "ran-Focus on"); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Other tests in this process read the same environment; a variable that was not set before is
    // removed, not left empty.
    if (previous)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    std::vector<std::string> ran;
    for (const auto& entry : std::filesystem::directory_iterator(marks)) ran.push_back(entry.path().filename());
    EXPECT_EQ(ran, std::vector<std::string>{"ran-Focus on"});
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

}  // namespace
}  // namespace talvor
