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
#include "tests/support/ProgramOnStub.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestData.h"
#include "tests/support/WaitFor.h"

// The real program in GTK's dark theme, on a site it cannot reach, on a display with neither a
// status-notifier host nor a tray.
namespace talvor {
namespace {

using namespace std::chrono_literals;
using testsupport::kEventWait;

// The dark loading screen's background, which the offline screen's retries bring back for a while.
constexpr std::uint32_t kDarkLoadingScreen = 0x0A0A0D;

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
    EXPECT_NE(notified().find("\"open\", \"Open\", \"quit\", \"Quit\"]"), std::string::npos) << notified();
    EXPECT_FALSE(testsupport::findWindow("Talvor Planner"));
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_TRUE(bus);
    testsupport::NotificationDaemon::emitActionInvoked(bus, 1, "open");
    window = stub.mainWindow();
    ASSERT_TRUE(window) << stub.log();
    testsupport::closeWindow(*window);  // said once a run
    testsupport::NotificationDaemon::emitActionInvoked(bus, 1, "quit");
    EXPECT_EQ(stub.program->wait(kEventWait), 0) << stub.log();
    stub.program.reset();
    EXPECT_EQ(notified().find(running), notified().rfind(running)) << notified();
    g_object_unref(bus);
}

}  // namespace
}  // namespace talvor
