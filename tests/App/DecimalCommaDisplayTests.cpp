#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/ProgramOnStub.h"
#include "tests/support/Screenshot.h"
#include "tests/support/StatusNotifierHost.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitFor.h"

// The real program in a German session (a decimal comma), the locale the build made found
// through LOCPATH: every window wears the colours its style sheet gives, and GTK refuses none of
// them.
namespace talvor {
namespace {

using namespace std::chrono_literals;

using testsupport::kEventWait;
using testsupport::waitFor;

constexpr const char* kProgramName = "com.talvorplanner.TalvorPlanner";
constexpr const char* kItemPath = "/org/ayatana/NotificationItem/talvor_planner";
constexpr std::uint32_t kWelcomeButton = 0x0A0A0A;  // "Get started" on the light welcome
constexpr std::uint32_t kCardGround = 0xF5F5F7;     // the floating timer's card without a compositor
constexpr std::uint32_t kIndigo = 0x4F46E5;         // the panel's Pause while a run goes on

std::vector<std::string> germanSession() {
    return {"LANG=de_DE.UTF-8", "LC_ALL=de_DE.UTF-8", "LOCPATH=" + testsupport::localeDir()};
}

TEST(DecimalCommaDisplay, TheWelcomeTheFloatingTimerAndThePanelWearTheirColours) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    ASSERT_TRUE(std::filesystem::exists(testsupport::localeDir() + "/de_DE.UTF-8/LC_NUMERIC"))
        << "the build made no de_DE.UTF-8 in " << testsupport::localeDir();
    testsupport::ProgramOnStub stub(
        {.commands = true,
         .defaults = R"({"showWelcome": true, "floatingTimerAutoShow": true, "idleMinutes": 0})",
         .environment = germanSession()});
    testsupport::StatusNotifierWatcher watcher(stub.folder.path());
    ASSERT_TRUE(watcher.ready()) << watcher.log();
    const auto log = [&] { return stub.log(); };
    stub.start();
    const std::optional<unsigned long> window = stub.mainWindow();
    ASSERT_TRUE(window) << log();
    ASSERT_TRUE(stub.holdsThePagesState()) << log();

    // The welcome's button, filled: white words alone would not show on the welcome's ground.
    EXPECT_TRUE(waitFor([&] { return testsupport::pixelsOf(*window, kWelcomeButton) > 5000; }, kEventWait))
        << testsupport::pixelsOf(*window, kWelcomeButton) << log();
    EXPECT_TRUE(testsupport::saveScreenshot(*window, "decimal-comma-welcome"));

    // A run: the floating timer's card on its own ground.
    const auto endAt = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch() + 25min)
                           .count();
    ASSERT_TRUE(stub.command(R"("update": {"timer": {"state": "running", "running": true, "endAt": )" +
                             std::to_string(endAt) + "}}"))
        << log();
    std::optional<unsigned long> card;
    ASSERT_TRUE(waitFor([&] { return (card = testsupport::findWindow("Floating Timer")).has_value(); }, kEventWait))
        << log();
    EXPECT_TRUE(testsupport::waitUntilDrawn(*card, kEventWait));
    EXPECT_TRUE(waitFor([&] { return testsupport::pixelsOf(*card, kCardGround) > 20'000; }, kEventWait))
        << testsupport::pixelsOf(*card, kCardGround) << log();
    testsupport::settleForScreenshot();
    EXPECT_TRUE(testsupport::saveScreenshot(*card, "decimal-comma-floating-timer"));

    // The top bar's panel: its Pause in the timer's tint.
    ASSERT_TRUE(waitFor([&] { return watcher.registered(kItemPath); }, kEventWait)) << log() << watcher.log();
    ASSERT_TRUE(testsupport::clickItemMenuEntry(kProgramName, kItemPath, "Open Panel"));
    std::optional<unsigned long> panel;
    ASSERT_TRUE(
        waitFor([&] { return (panel = testsupport::findWindow("Talvor Planner Panel")).has_value(); }, kEventWait))
        << log();
    EXPECT_TRUE(testsupport::waitUntilDrawn(*panel, kEventWait));
    EXPECT_TRUE(waitFor([&] { return testsupport::pixelsOf(*panel, kIndigo) > 3000; }, kEventWait))
        << testsupport::pixelsOf(*panel, kIndigo) << log();
    testsupport::settleForScreenshot(1500ms);
    EXPECT_TRUE(testsupport::saveScreenshot(*panel, "decimal-comma-panel"));

    EXPECT_EQ(log().find("Theme parsing error"), std::string::npos) << log();
    EXPECT_EQ(stub.quit(), 0) << log();
}

// A language the C library has no locale for leaves the program as under "C": it starts and draws
// its welcome, and says nothing of its style sheets.
TEST(DecimalCommaDisplay, AnUnknownLanguageDrawsAsUnderC) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::ProgramOnStub stub(
        {.defaults = R"({"showWelcome": true})", .environment = {"LANG=xx_YY.UTF-8", "LC_ALL=", "LC_NUMERIC="}});
    const auto log = [&] { return stub.log(); };
    stub.start();
    const std::optional<unsigned long> window = stub.mainWindow();
    ASSERT_TRUE(window) << log();
    EXPECT_TRUE(waitFor([&] { return testsupport::pixelsOf(*window, kWelcomeButton) > 5000; }, kEventWait))
        << testsupport::pixelsOf(*window, kWelcomeButton) << log();
    EXPECT_TRUE(testsupport::saveScreenshot(*window, "unknown-language-welcome"));
    const std::string said = testsupport::readFile(stub.output());
    EXPECT_EQ(said.find("Theme parsing error"), std::string::npos) << said;
    EXPECT_EQ(said.find("WARNING"), std::string::npos) << said;
    EXPECT_EQ(said.find("CRITICAL"), std::string::npos) << said;
    EXPECT_EQ(stub.quit(), 0) << log();
}

}  // namespace
}  // namespace talvor
