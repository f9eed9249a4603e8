#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/desktop/Weston.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/program/ProgramOnStub.h"

// The main window on laptops' screens under weston, which tells its clients nothing of its top
// bar: the whole window, with its band, its menus and its border, fits the screen below the bar.
namespace talvor {
namespace {

using testsupport::kEventWait;
using testsupport::waitFor;

constexpr int kTopBar = 32;                         // weston's desktop shell's panel
constexpr std::uint32_t kWelcomeButton = 0x0A0A0A;  // "Get started"'s fill in the light look

void expectTheWindowFits(int width, int height) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    testsupport::TemporaryFolder folder;
    testsupport::Weston weston(folder.path(), width, height);
    ASSERT_TRUE(weston.ready()) << weston.log();
    testsupport::ProgramOnStub stub({.defaults = std::nullopt, .environment = weston.environment()});
    stub.start();
    std::optional<unsigned long> window;
    ASSERT_TRUE(waitFor([&] { return (window = weston.xwaylandWindow("Talvor Planner")).has_value(); }, kEventWait))
        << stub.log() << weston.log();
    // The welcome drawn, its button whole: the window is where weston keeps it.
    EXPECT_TRUE(testsupport::iterateUntil(
        [&] {
            const auto button = testsupport::rowsWith(weston.output(), kWelcomeButton, 300);
            return button && button->second - button->first + 1 >= 40;
        },
        kEventWait))
        << stub.log();
    testsupport::settleForScreenshot();
    // The X window is the whole of GTK's window: its border, the band, the menus and the page.
    const std::optional<GdkRectangle> whole = weston.placeOf(*window);
    EXPECT_TRUE(testsupport::saveScreenshot(
        weston.output(), "wayland-main-window-" + std::to_string(width) + "x" + std::to_string(height)));
    ASSERT_TRUE(whole);
    EXPECT_GE(whole->x, 0) << whole->x;
    EXPECT_GE(whole->y, kTopBar) << whole->y;
    EXPECT_LE(whole->x + whole->width, width) << whole->x << "+" << whole->width;
    EXPECT_LE(whole->y + whole->height, height) << whole->y << "+" << whole->height;
    EXPECT_EQ(stub.quit(), 0) << stub.log();
}

TEST(WaylandScreenFitDisplay, TheMainWindowsWholeFrameFitsTheScreenBelowTheTopBar) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    expectTheWindowFits(1366, 768);
    expectTheWindowFits(1440, 900);
}

}  // namespace
}  // namespace talvor
