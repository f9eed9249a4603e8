#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

// After GoogleTest, whose names X11's macros would clash with.
#include <gdk/gdkx.h>

#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/desktop/WindowManager.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/program/ProgramOnStub.h"
#include "tests/support/program/WebFixtureServer.h"

// The program on a 1024x600 screen under a window manager with a 27-pixel top bar (its own
// display: see tests/ShellTests.cmake): the main window fits what is left.
namespace talvor {
namespace {

using namespace std::chrono_literals;

TEST(SmallScreenDisplay, TheMainWindowFitsUnderATopBar) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    // Its ctest entry asks scripts/with-display for the small screen: a run that asked and got
    // another size fails. Run by hand on another display, it has nothing to look at.
    const char* asked = std::getenv("TALVOR_DISPLAY_SIZE");
    if (!asked || std::string(asked) != "1024x600") GTEST_SKIP() << "runs on a 1024x600 display: TALVOR_DISPLAY_SIZE";
    GdkRectangle monitor{};
    gdk_monitor_get_geometry(gdk_display_get_monitor(gdk_display_get_default(), 0), &monitor);
    ASSERT_EQ(std::to_string(monitor.width) + "x" + std::to_string(monitor.height), "1024x600");
    testsupport::TemporaryFolder folder;

    // The window manager, then a top bar that reserves its height.
    testsupport::WindowManager manager(folder.path());
    ASSERT_TRUE(manager.managing()) << manager.log();
    GtkWidget* bar = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(bar), "Top bar");
    gtk_window_set_type_hint(GTK_WINDOW(bar), GDK_WINDOW_TYPE_HINT_DOCK);
    gtk_window_set_decorated(GTK_WINDOW(bar), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(bar), 1024, 27);
    gtk_window_move(GTK_WINDOW(bar), 0, 0);
    gtk_widget_realize(bar);
    const long strut[12] = {0, 0, 27, 0, 0, 0, 0, 0, 0, 1023, 0, 0};
    gdk_property_change(gtk_widget_get_window(bar), gdk_atom_intern_static_string("_NET_WM_STRUT_PARTIAL"),
                        gdk_atom_intern_static_string("CARDINAL"), 32, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar*>(strut), 12);
    gtk_widget_show_all(bar);
    testsupport::iterateUntil(
        [] { return testsupport::rootProperty("_NET_WORKAREA").find("0, 27, 1024, 573") != std::string::npos; },
        testsupport::kEventWait);
    ASSERT_NE(testsupport::rootProperty("_NET_WORKAREA").find("0, 27, 1024, 573"), std::string::npos)
        << testsupport::rootProperty("_NET_WORKAREA");

    // The program on the stub planner.
    testsupport::ProgramOnStub stub;
    stub.start();
    std::optional<unsigned long> window;
    testsupport::iterateUntil([&] { return (window = testsupport::findWindow("Talvor Planner")).has_value(); },
                              testsupport::kEventWait);
    ASSERT_TRUE(window) << stub.log();

    // Its smallest size is the work area's where 900x600 would not fit, and it lies within it
    // once the window manager has framed it (its frame extents set).
    std::string hints;
    testsupport::iterateUntil(
        [&] {
            hints = testsupport::runCommand("xprop -id " + std::to_string(*window) + " WM_NORMAL_HINTS").value_or("");
            return hints.find("program specified minimum size:") != std::string::npos;
        },
        testsupport::kEventWait);
    EXPECT_NE(hints.find("program specified minimum size: 900 by 573"), std::string::npos) << hints;
    GdkRectangle frame{};
    const auto framed = [&] {
        const std::string extents =
            testsupport::runCommand("xprop -id " + std::to_string(*window) + " _NET_FRAME_EXTENTS").value_or("");
        if (extents.find(" = ") == std::string::npos) return false;
        GdkWindow* foreign = gdk_x11_window_foreign_new_for_display(gdk_display_get_default(), *window);
        if (!foreign) return false;
        gdk_window_get_frame_extents(foreign, &frame);
        g_object_unref(foreign);
        return frame.y >= 27 && frame.y + frame.height <= 600 && frame.x + frame.width <= 1024;
    };
    testsupport::iterateUntil(framed, testsupport::kEventWait);
    const std::string where = std::to_string(frame.x) + "," + std::to_string(frame.y) + " " +
                              std::to_string(frame.width) + "x" + std::to_string(frame.height);
    EXPECT_GE(frame.y, 27) << where;
    EXPECT_LE(frame.y + frame.height, 600) << where;
    EXPECT_LE(frame.x + frame.width, 1024) << where;
    // The page in it, as a student sees it there, once the loading screen has left.
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return testsupport::pixelsOf(*window, testsupport::ProgramOnStub::kPageSidebar) > 1000; },
        testsupport::kEventWait))
        << stub.log();
    EXPECT_TRUE(testsupport::waitUntilDrawn(*window, testsupport::kEventWait));
    EXPECT_TRUE(testsupport::saveScreenshot(*window, "small-screen-main-window"));

    EXPECT_EQ(stub.quit(), 0) << stub.log();
    gtk_widget_destroy(bar);
}

}  // namespace
}  // namespace talvor
