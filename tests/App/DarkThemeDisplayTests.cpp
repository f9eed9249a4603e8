#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/desktop/DarkPortal.h"
#include "tests/support/desktop/NotificationDaemon.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/StatusNotifierHost.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/program/ProgramOnStub.h"
#include "tests/support/program/WebFixtureServer.h"

// The real program in GTK's dark theme, on a site it cannot reach, on a display with neither a
// status-notifier host nor a tray.
namespace talvor {
namespace {

using namespace std::chrono_literals;
using testsupport::kEventWait;

// The dark loading screen's background, which the offline screen's retries bring back for a while.
constexpr std::uint32_t kDarkLoadingScreen = 0x0A0A0D;

constexpr const char* kProgramName = "com.talvorplanner.TalvorPlanner";
constexpr const char* kItemPath = "/org/ayatana/NotificationItem/talvor_planner";

bool isDark(std::uint32_t pixel) {
    return ((pixel >> 16) & 0xff) < 0x80 && ((pixel >> 8) & 0xff) < 0x80 && (pixel & 0xff) < 0x80;
}

// Over the offline screen the title band shows the window's dark background from edge to edge:
// no strip of the light default colours where the page's sidebar would be. Then, with no status
// item on screen, the first close says once that the program keeps running; Open brings the
// window back and Quit quits.
TEST(Program, InADarkThemeTheOfflineBandIsDarkAndAClosedWindowSaysItKeepsRunning) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder mock;
    const auto notified = [&] { return testsupport::readFile(mock.path() / "daemon.log"); };
    testsupport::NotificationDaemon daemon(mock.path() / "daemon.log", mock.path() / "daemon.out");
    testsupport::ProgramOnStub stub(
        {.site = "http://127.0.0.1:9/planner.html", .environment = {"GTK_THEME=Adwaita:dark"}});
    stub.start();
    std::optional<unsigned long> window = stub.mainWindow();
    ASSERT_TRUE(window) << stub.log();
    // The offline screen, with its button, over the window's background (not the loading
    // screen of a retry), and the band in the same colour inside the window's frame: the rows
    // the wait read are the ones judged.
    std::vector<std::uint32_t> top, middle;
    const auto strayPixels = [&] {
        int other = 0;
        for (int x = 10; x < 400; ++x) other += top.at(x) != middle.at(100);
        return other;
    };
    const bool dark = testsupport::waitFor(
        [&] {
            top = testsupport::pixelRow(*window, 15);
            middle = testsupport::pixelRow(*window, 300);
            return top.size() > 400 && middle.size() > 400 && middle[100] != 0 && isDark(middle[100]) &&
                   middle[100] != kDarkLoadingScreen && strayPixels() == 0;
        },
        kEventWait);
    ASSERT_GT(top.size(), 400u) << stub.log();
    ASSERT_GT(middle.size(), 400u) << stub.log();
    EXPECT_TRUE(isDark(middle[100])) << std::hex << middle[100];
    EXPECT_NE(middle[100], kDarkLoadingScreen);
    EXPECT_EQ(strayPixels(), 0) << std::hex << top.at(10) << " " << middle[100];
    EXPECT_TRUE(dark) << stub.log();
    EXPECT_TRUE(testsupport::saveScreenshot(*window, "program-offline-dark"));

    testsupport::closeWindow(*window);
    const std::string running =
        "\"Talvor Planner is still running\" \"It keeps running for your reminders and hot keys.\"";
    ASSERT_TRUE(testsupport::waitFor([&] { return notified().find(running) != std::string::npos; }, kEventWait))
        << notified() << stub.log();
    // Open is the notice's default action, listed once; Quit its one button.
    EXPECT_NE(notified().find("[\"default\", \"Open\", \"quit\", \"Quit\"]"), std::string::npos) << notified();
    EXPECT_FALSE(testsupport::findWindow("Talvor Planner"));
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_TRUE(bus);
    testsupport::NotificationDaemon::emitActionInvoked(bus, 1, "default");
    window = stub.mainWindow();
    ASSERT_TRUE(window) << stub.log();
    testsupport::closeWindow(*window);  // said once a run
    testsupport::NotificationDaemon::emitActionInvoked(bus, 1, "quit");
    EXPECT_EQ(stub.program->wait(kEventWait), 0) << stub.log();
    stub.program.reset();
    EXPECT_EQ(notified().find(running), notified().rfind(running)) << notified();
    g_object_unref(bus);
}

// How many pixels of every other row of a window's rows [top, bottom) are near white.
std::size_t lightPixels(unsigned long window, int top, int bottom) {
    std::size_t count = 0;
    for (int y = top; y < bottom; y += 2)
        for (const std::uint32_t pixel : testsupport::pixelRow(window, y))
            count += ((pixel >> 16) & 0xff) > 0xc0 && ((pixel >> 8) & 0xff) > 0xc0 && (pixel & 0xff) > 0xc0;
    return count;
}

// Each way a desktop asks for a dark look gives a dark welcome with light text, a dark menu bar
// over the ready page, a dark top bar's panel and a dark quick add with light text: the portal's style, GTK_THEME, a
// dark theme chosen in settings.ini, and the dark variant asked for there.
TEST(Program, EveryWayOfADarkThemeGivesADarkWelcomeAndQuickAdd) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        std::string settings;  // settings.ini's lines
        bool portal;
    };
    const Case cases[] = {
        {"portal", {}, "", true},
        {"gtk-theme-env", {"GTK_THEME=Adwaita:dark"}, "", false},
        {"settings-theme", {}, "gtk-theme-name=Adwaita-dark", false},
        {"settings-prefer-dark", {}, "gtk-application-prefer-dark-theme=true", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stub's site, no preferences (so the welcome shows), the case's environment.
        testsupport::ProgramOnStub stub({.defaults = std::nullopt, .environment = c.environment});
        const auto& folder = stub.folder;
        const auto config = stub.config(), data = stub.data();
        std::filesystem::create_directories(config / "gtk-3.0");
        // The dark theme as distributions package it, under the name desktops choose it by.
        std::filesystem::create_directories(data / "themes" / "Adwaita-dark" / "gtk-3.0");
        std::ofstream(data / "themes" / "Adwaita-dark" / "gtk-3.0" / "gtk.css")
            << R"(@import url("resource:///org/gtk/libgtk/theme/Adwaita/gtk-contained-dark.css");)";
        if (!c.settings.empty())
            std::ofstream(config / "gtk-3.0" / "settings.ini") << "[Settings]\n" << c.settings << "\n";
        std::optional<testsupport::DarkPortal> portal;
        if (c.portal) {
            portal.emplace(folder.path());
            ASSERT_TRUE(portal->ready()) << portal->log();
        }
        // A top bar for the program's item, whose menu opens the panel.
        testsupport::StatusNotifierWatcher watcher(folder.path());
        ASSERT_TRUE(watcher.ready()) << watcher.log();
        stub.start();
        const auto output = stub.output();
        std::optional<unsigned long> window = stub.mainWindow();
        ASSERT_TRUE(window) << stub.log();
        // The welcome's dark ground, with its light title on it once it has come in.
        constexpr std::uint32_t kDarkGround = 0x0a0a0d;
        EXPECT_TRUE(testsupport::waitFor(
            [&] {
                const std::vector<std::uint32_t> row = testsupport::pixelRow(*window, 100);
                return row.size() > 100 && row[100] == kDarkGround && lightPixels(*window, 420, 480) > 200;
            },
            testsupport::kEventWait))
            << testsupport::readFile(output);
        EXPECT_TRUE(testsupport::saveScreenshot(*window, std::string("dark-welcome-") + c.name));
        // The menu bar, under the band, right of its menus.
        const auto menuBar = [&] { return testsupport::pixelRow(*window, 44); };
        EXPECT_TRUE(isDark(menuBar().at(900))) << std::hex << menuBar().at(900);

        // Past the welcome, the page: the stub's light sidebar under a dark menu bar (the band
        // takes the page's own colours).
        const std::string id = std::to_string(*window);
        testsupport::runCommand("xdotool windowfocus --sync " + id + " key Return");
        constexpr std::uint32_t kSidebar = 0xeef0ff;
        EXPECT_TRUE(testsupport::waitFor([&] { return testsupport::pixelRow(*window, 600).at(100) == kSidebar; },
                                         testsupport::kEventWait))
            << testsupport::readFile(output);
        testsupport::settleForScreenshot(500ms);
        EXPECT_TRUE(testsupport::saveScreenshot(*window, std::string("dark-ready-") + c.name));
        EXPECT_TRUE(isDark(menuBar().at(900))) << std::hex << menuBar().at(900);

        // The top bar's panel, opened from the item's menu: dark, its words and Start light.
        ASSERT_TRUE(
            testsupport::waitFor([&] { return testsupport::clickItemMenuEntry(kProgramName, kItemPath, "Open Panel"); },
                                 testsupport::kEventWait))
            << watcher.log();
        std::optional<unsigned long> panel;
        ASSERT_TRUE(
            testsupport::waitFor([&] { return (panel = testsupport::findWindow("Talvor Planner Panel")).has_value(); },
                                 testsupport::kEventWait))
            << testsupport::readFile(output);
        EXPECT_TRUE(testsupport::waitFor(
            [&] {
                const std::vector<std::uint32_t> row = testsupport::pixelRow(*panel, 6);
                return row.size() == 300 && row[6] != 0 && isDark(row[6]) && isDark(row[293]) &&
                       lightPixels(*panel, 0, 400) > 100;
            },
            testsupport::kEventWait))
            << testsupport::readFile(output);
        testsupport::settleForScreenshot(500ms);  // past the fade
        EXPECT_TRUE(testsupport::saveScreenshot(*panel, std::string("dark-panel-") + c.name));

        // Quick add, brought up by a link with a line to add, wears the same look: a dark ground
        // inside its edge, the line in light text on it.
        EXPECT_EQ(stub.launchWith("talvorplanner://add?text=Read%20chapter%20four"), 0) << stub.launchLog();
        std::optional<unsigned long> quickAdd;
        ASSERT_TRUE(testsupport::waitFor([&] { return (quickAdd = testsupport::findWindow("Quick Add")).has_value(); },
                                         testsupport::kEventWait))
            << testsupport::readFile(output);
        // Once the page has parsed the line, the panel grows by its row of chips.
        const auto parsed = [&] {
            const std::vector<std::string> heads = stub.server.heads();
            return std::any_of(heads.begin(), heads.end(), [](const std::string& head) {
                return head.starts_with("GET /log?quickAddParse(%22Read%20chapter%20four%22)");
            });
        };
        EXPECT_TRUE(testsupport::waitFor(parsed, testsupport::kEventWait)) << testsupport::readFile(output);
        EXPECT_TRUE(testsupport::waitFor(
            [&] {
                // Its ground at either end of its first row: a window not yet drawn shows what lies
                // under it (the light page), or black where nothing does.
                const std::vector<std::uint32_t> row = testsupport::pixelRow(*quickAdd, 8);
                return row.size() > 100 && row[8] != 0 && isDark(row[8]) && isDark(row[row.size() - 9]) &&
                       lightPixels(*quickAdd, 16, 56) > 60;
            },
            testsupport::kEventWait))
            << testsupport::readFile(output);
        // Grown by its chips, it shows its ground down to its new bottom, not black, which is what
        // X shows of a window where nothing has been drawn.
        const auto groundAt = [&](int y) {
            const std::vector<std::uint32_t> row = testsupport::pixelRow(*quickAdd, y);
            return row.size() > 100 && row[8] != 0 && isDark(row[8]) && row[row.size() - 9] != 0 &&
                   isDark(row[row.size() - 9]);
        };
        EXPECT_TRUE(testsupport::waitFor(
            [&] {
                for (int y = 70; y <= 100; y += 6)
                    if (!groundAt(y)) return false;
                return true;
            },
            testsupport::kEventWait))
            << testsupport::readFile(output);
        testsupport::settleForScreenshot(300ms);
        EXPECT_TRUE(testsupport::saveScreenshot(*quickAdd, std::string("dark-quick-add-") + c.name));
        EXPECT_EQ(stub.quit(), 0) << testsupport::readFile(output);
    }
}

}  // namespace
}  // namespace talvor
