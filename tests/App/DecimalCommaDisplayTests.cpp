#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/Linux/GtkHUDPanel.h"
#include "Shared/SharedFolder.h"
#include "Shared/WidgetData.h"
#include "Widget/WidgetTimeline.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/StatusNotifierHost.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/ProcessLocale.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestPaths.h"
#include "tests/support/program/ProgramOnStub.h"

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

// The hot keys' display, drawn in this process with its numbers German's: its icon in the colour
// its style sheet gives, which GTK refused with a comma.
TEST(DecimalCommaDisplay, TheHotKeysDisplayWearsItsColours) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::ProcessLocale locale("de_DE.UTF-8");
    ASSERT_TRUE(locale.set()) << "the build made no de_DE.UTF-8 in " << testsupport::localeDir();
    GtkHUDPanel hud{std::filesystem::path(testsupport::resourcesDir()) / "timer-display.css"};
    TimerHUDView view;
    view.icon = "pause.fill";
    view.title = "Paused";
    view.detail = "24:59";
    view.iconColor = {0.31, 0.275, 0.898, 1};
    const HUDPanel::Size size = hud.setContent(view);
    hud.setFrame({200, 200, size.width, size.height});
    hud.setAlpha(1);
    hud.orderFront();
    const unsigned long window = testsupport::xWindowOf(hud.window());
    EXPECT_TRUE(testsupport::waitUntilDrawn(window, kEventWait));
    EXPECT_TRUE(waitFor([&] { return testsupport::pixelsOf(window, kIndigo) > 20; }, kEventWait))
        << testsupport::pixelsOf(window, kIndigo);
    EXPECT_TRUE(testsupport::saveScreenshot(window, "decimal-comma-hud"));
}

// The Streak widget's pixels, drawn by a host of its own over a streak's feed, in a session whose
// numbers are German's and whose words are not (ICU's weekdays as under "C"); none when it did
// not show.
std::optional<std::vector<std::vector<std::uint32_t>>> streakDrawn(const std::string& numbers) {
    testsupport::TemporaryFolder folder;
    const auto config = folder.path() / "config", data = folder.path() / "data";
    std::filesystem::create_directories(config / "talvor-widgets");
    std::ofstream(config / "talvor-widgets" / "widgets.json")
        << R"({"widgets": [{"kind": "Streak", "family": "small", "x": 10, "y": 10}]})";
    const auto support = data / "Talvor Planner";
    SharedFolder::makeFolders(support);
    const auto zone = WidgetEnvironment::currentZone();
    const double now = since1970::seconds(SystemClock().now());
    WidgetData feed = WidgetData::sample(now);
    feed.streak = WidgetData::streakSample(now, *zone).streak;
    if (SharedFolder::writeAtomically(WidgetData::file(support), feed.json())) return std::nullopt;
    testsupport::ChildProcess host({testsupport::widgetsProgram()}, folder.path() / "host.log",
                                   {"XDG_CONFIG_HOME=" + config.string(), "XDG_DATA_HOME=" + data.string(), "LANG=C",
                                    "LC_ALL=", "LC_NUMERIC=" + numbers, "LOCPATH=" + testsupport::localeDir()});
    std::optional<unsigned long> window;
    if (!waitFor([&] { return (window = testsupport::findWindow("Streak")).has_value(); }, kEventWait) ||
        !testsupport::waitUntilDrawn(*window, kEventWait))
        return std::nullopt;
    testsupport::settleForScreenshot();
    testsupport::saveScreenshot(*window, "decimal-comma-streak-" + (numbers == "C" ? std::string("c") : numbers));
    std::vector<std::vector<std::uint32_t>> rows;
    for (std::vector<std::uint32_t> row; !(row = testsupport::pixelRow(*window, int(rows.size()))).empty();)
        rows.push_back(std::move(row));
    host.signal(SIGTERM);
    host.wait(kEventWait);
    waitFor([] { return !testsupport::findWindow("Streak"); }, kEventWait);
    return rows;
}

// The flame's size is a number in its font's name: read with a comma, it fell back to the
// default size.
TEST(DecimalCommaDisplay, AStreakWidgetsFlameIsDrawnAsUnderC) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    ASSERT_TRUE(std::filesystem::exists(testsupport::localeDir() + "/de_DE.UTF-8/LC_NUMERIC"))
        << "the build made no de_DE.UTF-8 in " << testsupport::localeDir();
    const auto plain = streakDrawn("C");
    ASSERT_TRUE(plain);
    const auto german = streakDrawn("de_DE.UTF-8");
    ASSERT_TRUE(german);
    ASSERT_GT(plain->size(), 100u);
    std::size_t differing = 0;
    for (std::size_t y = 0; y < std::min(plain->size(), german->size()); ++y)
        for (std::size_t x = 0; x < std::min((*plain)[y].size(), (*german)[y].size()); ++x)
            differing += (*plain)[y][x] != (*german)[y][x];
    EXPECT_EQ(german->size(), plain->size());
    EXPECT_EQ(differing, 0u);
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
