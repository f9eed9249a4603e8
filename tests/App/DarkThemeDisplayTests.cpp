#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/NotificationDaemon.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestData.h"
#include "tests/support/WaitFor.h"

// The real program in GTK's dark theme, on a site it cannot reach, on a display with neither a
// status-notifier host nor a tray.
namespace talvor {
namespace {

using namespace std::chrono_literals;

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
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(config && *config);
    const auto preferences = std::filesystem::path(config) / "talvor-planner" / "defaults.json";
    std::filesystem::create_directories(preferences.parent_path());
    std::ofstream(preferences) << R"({"welcomeSeen": true})";
    testsupport::TemporaryFolder folder;
    const auto properties = folder.path() / "properties.json";
    std::ofstream(properties) << R"({"PlannerURL": "http://127.0.0.1:9/planner.html"})";
    const auto output = folder.path() / "program.log";
    testsupport::ChildProcess program({TALVOR_PROGRAM}, output,
                                      {"TALVOR_PLANNER_PROPERTIES=" + properties.string(), "GTK_THEME=Adwaita:dark"});
    std::optional<unsigned long> window;
    ASSERT_TRUE(
        testsupport::waitFor([&] { return (window = testsupport::findWindow("Talvor Planner")).has_value(); }, 60s))
        << testsupport::readFile(output);
    ASSERT_TRUE(testsupport::waitUntilDrawn(*window, 30s));
    // The offline screen, with its button, over the window's background.
    const auto band = [&] { return testsupport::pixelRow(*window, 15); };
    const auto screen = [&] { return testsupport::pixelRow(*window, 300); };
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            const std::vector<std::uint32_t> row = screen();
            return row.size() > 400 && row[100] != 0 && isDark(row[100]) && band().at(100) == row[100];
        },
        30s))
        << testsupport::readFile(output);
    EXPECT_TRUE(testsupport::saveScreenshot(*window, "program-offline-dark"));
    const std::vector<std::uint32_t> top = band();
    const std::uint32_t background = screen().at(100);
    int other = 0;
    for (int x = 10; x < 400; ++x) other += top.at(x) != background;  // inside the window's frame
    EXPECT_EQ(other, 0) << std::hex << top.at(0) << " " << background;

    testsupport::closeWindow(*window);
    const std::string running =
        "\"Talvor Planner is still running\" \"It keeps running for your reminders and hot keys.\"";
    ASSERT_TRUE(testsupport::waitFor([&] { return notified().find(running) != std::string::npos; }, 30s))
        << notified() << testsupport::readFile(output);
    EXPECT_NE(notified().find("\"open\", \"Open\", \"quit\", \"Quit\"]"), std::string::npos) << notified();
    EXPECT_FALSE(testsupport::findWindow("Talvor Planner"));
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_TRUE(bus);
    testsupport::NotificationDaemon::emitActionInvoked(bus, 1, "open");
    EXPECT_TRUE(
        testsupport::waitFor([&] { return (window = testsupport::findWindow("Talvor Planner")).has_value(); }, 30s));
    testsupport::closeWindow(*window);  // said once a run
    testsupport::NotificationDaemon::emitActionInvoked(bus, 1, "quit");
    EXPECT_EQ(program.wait(60s), 0) << testsupport::readFile(output);
    EXPECT_EQ(notified().find(running), notified().rfind(running)) << notified();
    g_object_unref(bus);
}

}  // namespace
}  // namespace talvor
