/*
 * Checks when the updater may run, how the automatic check choice is kept, and how the running
 * widget is stopped. The first tests drive Updates and HeadlessUpdater over fake or file-backed
 * defaults on a virtual clock. The widget tests go from the escaped pattern, to the pkill command
 * line recorded by a fake, to a real pkill run against two live processes.
 */
#include "App/Updates.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "Platform/FileDefaults.h"
#include "Platform/PosixFiles.h"
#include "Platform/PosixProcesses.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/RunTask.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShell.h"

namespace talvor {
namespace {

using Strings = std::vector<std::string>;

TEST(Updates, TheSiteOverrideKeepsTheUpdaterStoppedUnlessTesting) {
    struct Case {
        std::optional<std::string> plannerURL;
        // A Value and not a bool, so that a case can store the text "true" under the same key.
        std::optional<Defaults::Value> updateTest;
        bool canCheck;
        int checks;
    };
    // With a plannerURL set, only a boolean true in updateTest lets the updater start; false, the
    // text "true" and an unset key all leave it stopped. Where updateTest is true, start itself
    // makes one check.
    const Case cases[] = {
        {std::nullopt, std::nullopt, true, 0},       {"http://127.0.0.1:8000/", std::nullopt, false, 0},
        {"http://127.0.0.1:8000/", false, false, 0}, {"http://127.0.0.1:8000/", std::string("true"), false, 0},
        {"http://127.0.0.1:8000/", true, true, 1},   {std::nullopt, true, true, 1},
    };
    for (const Case& c : cases) {
        morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
        testsupport::CallLog log{loop};
        testsupport::FakeDefaults defaults{log};
        if (c.plannerURL) defaults.values["plannerURL"] = *c.plannerURL;
        if (c.updateTest) defaults.values["updateTest"] = *c.updateTest;
        std::vector<std::string> told;
        HeadlessUpdater updater(defaults, [&](const std::string& text) { told.push_back(text); });
        Updates updates(updater, defaults);
        // Before start no check is possible, whatever the defaults hold.
        EXPECT_FALSE(updates.canCheck());
        updates.start();
        EXPECT_EQ(updates.canCheck(), c.canCheck) << c.plannerURL.value_or("-");
        EXPECT_EQ(updater.checks(), c.checks);
        // The menu item records one check, brings the program forward first, and says who
        // updates the program; a background check says nothing.
        int activations = 0;
        // The menu's check is recorded even where canCheck is false. In the last case the count
        // goes from 1 to 2, yet one text is told, as the check made by start was silent.
        updates.checkForUpdates([&] { ++activations; });
        EXPECT_EQ(updater.checks(), c.checks + 1);
        EXPECT_EQ(activations, 1);
        EXPECT_EQ(told, Strings{HeadlessUpdater::kExplanation});
    }
}

TEST(Updates, TheAutomaticCheckChoiceOutlivesTheProgram) {
    testsupport::TemporaryFolder folder;
    PosixFiles files;
    const auto file = folder.path() / "defaults.json";
    for (const bool on : {false, true}) {
        morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
        {
            // The block ends the first defaults and updater before the file is opened again, so
            // the choice read below can only come from the file. Both values go through one file,
            // so the second pass must also replace a saved false.
            FileDefaults defaults(files, file, loop, [](const std::string&) {});
            HeadlessUpdater updater(defaults, [](const std::string&) {});
            updater.setAutomaticallyChecks(on);
        }
        FileDefaults defaults(files, file, loop, [](const std::string&) {});
        EXPECT_EQ(HeadlessUpdater(defaults, [](const std::string&) {}).automaticallyChecks(), on);
    }
    // Never chosen: the updater checks by itself.
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    FileDefaults fresh(files, folder.path() / "fresh.json", loop, [](const std::string&) {});
    EXPECT_TRUE(HeadlessUpdater(fresh, [](const std::string&) {}).automaticallyChecks());
}

TEST(Updates, TheWidgetPathReachesPkillAsOneLiteralPattern) {
    EXPECT_EQ(Updates::literalPattern("/opt/Talvor Planner (2)/lib/talvor-widget.bin"),
              "/opt/Talvor Planner \\(2\\)/lib/talvor-widget\\.bin");
    // Every character special to an extended regular expression gets a backslash, the backslash
    // itself included.
    EXPECT_EQ(Updates::literalPattern("a+b*c?[d]{e}^$|\\"), "a\\+b\\*c\\?\\[d\\]\\{e\\}\\^\\$\\|\\\\");
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeProcesses processes{log};
    processes.results.push_back(std::nullopt);  // the tool could not start: nothing more happens
    testsupport::runTask(loop, Updates::stopWidgetProcess(processes, "/opt/Talvor Planner/widget"));
    EXPECT_EQ(log.take(), Strings{"@0 processes.run /usr/bin/pkill -f /opt/Talvor Planner/widget"});
}

TEST(Updates, PkillEndsOnlyTheWidgetOfThisCopy) {
    testsupport::TemporaryFolder folder;
    // The two paths differ just by the parentheses. Unescaped, "(2)" would be a group that matches
    // a bare 2, so the pattern would hit the other copy and miss this one.
    const std::string widget = (folder.path() / "Talvor Planner (2)" / "talvor-widget").string();
    const std::string similar = (folder.path() / "Talvor Planner 2" / "talvor-widget").string();
    // Each stand-in holds the path in its command line as the shell's name for the script.
    auto standIn = [&](const std::string& path, const char* output) {
        // The loop keeps the shell itself alive; given one simple command, some shells replace
        // themselves with it, and the path would be gone from the command line.
        return std::make_unique<testsupport::ChildProcess>(
            std::vector<std::string>{"/bin/sh", "-c", "while :; do sleep 0.05; done", path}, folder.path() / output);
    };
    auto mine = standIn(widget, "mine.txt");
    auto other = standIn(similar, "other.txt");
    // A real clock, since a real pkill has to run and finish.
    morvane::MainLoop loop{morvane::MainLoop::Clock::real};
    PosixProcesses processes;
    testsupport::runTask(loop, Updates::stopWidgetProcess(processes, widget));
    // The wait must come before the check: signal 0 still finds a child that has ended but was not
    // yet reaped.
    mine->wait(std::chrono::seconds(5));    // a signal ends it, so no status
    EXPECT_EQ(::kill(mine->pid(), 0), -1);  // reaped: it ended
    // No status alone would not prove that it lives, since an end by signal gives none either; the
    // signal 0 below settles it.
    EXPECT_FALSE(other->wait(std::chrono::milliseconds(300)).has_value());
    EXPECT_EQ(::kill(other->pid(), 0), 0);
}

}  // namespace
}  // namespace talvor
