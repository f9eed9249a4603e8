/*
 * Switches launching at login on and off through setLaunchAtLogin against a temporary folder, then
 * checks the autostart file, the value returned and the beeps. The returned state tells whether
 * the item is on after the attempt, so a failed switch on gives false. FakeBeep writes to the
 * CallLog, whose empty or filled list tells success from failure.
 */
#include "Platform/AutostartLoginItem.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "App/MenuBar/LaunchAtLogin.h"
#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeHotKeys.h"

namespace talvor {
namespace {

using Lines = std::vector<std::string>;

TEST(AutostartLoginItem, TheSwitchFollowsTheAutostartFile) {
    morvane::MainLoop loop(morvane::MainLoop::Clock::virtualTime);
    testsupport::CallLog log(loop);
    testsupport::FakeBeep beep(log);
    testsupport::TemporaryFolder folder;
    AutostartLoginItem item(folder.path(), "/opt/Talvor \"Planner\"/bin/talvor-planner");
    EXPECT_FALSE(item.isEnabled());

    // On: the desktop file, its Exec quoted.
    EXPECT_TRUE(setLaunchAtLogin(item, beep, true));
    const std::string entry = testsupport::readFile(folder.path() / "autostart" / "talvor-planner.desktop");
    // The quote in the path is escaped twice, once for Exec's quoting and once for the desktop
    // file's string value, so the file holds two backslashes before it.
    EXPECT_NE(entry.find("Exec=\"/opt/Talvor \\\\\"Planner\\\\\"/bin/talvor-planner\"\n"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("Hidden"), std::string::npos);

    // Off: removed; off again is no failure.
    EXPECT_FALSE(setLaunchAtLogin(item, beep, false));
    EXPECT_FALSE(std::filesystem::exists(item.file()));
    EXPECT_FALSE(setLaunchAtLogin(item, beep, false));
    EXPECT_EQ(log.take(), Lines{});

    // A file made elsewhere reads on from the start, unless it hides itself.
    std::ofstream(item.file()) << "[Desktop Entry]\nType=Application\nExec=talvor-planner\n";
    // Another executable path reads the same file as on, so the state does not depend on Exec
    // matching this program.
    EXPECT_TRUE(AutostartLoginItem(folder.path(), "/usr/bin/talvor-planner").isEnabled());
    std::ofstream(item.file()) << "[Desktop Entry]\nType=Application\nExec=talvor-planner\nHidden=true\n";
    EXPECT_FALSE(item.isEnabled());
}

TEST(AutostartLoginItem, AFolderThatIsAFileBeepsAndReadsOff) {
    morvane::MainLoop loop(morvane::MainLoop::Clock::virtualTime);
    testsupport::CallLog log(loop);
    testsupport::FakeBeep beep(log);
    testsupport::TemporaryFolder folder;
    std::ofstream(folder.path() / "autostart") << "not a folder";  // root ignores file modes
    AutostartLoginItem item(folder.path(), "/usr/bin/talvor-planner");
    EXPECT_FALSE(setLaunchAtLogin(item, beep, true));
    // The loop's clock is virtual and has not moved, hence the time 0.
    EXPECT_EQ(log.take(), (Lines{"@0 beep"}));
    EXPECT_EQ(testsupport::readFile(folder.path() / "autostart"), "not a folder");
}

}  // namespace
}  // namespace talvor
