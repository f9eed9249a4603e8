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

#include "tests/support/ChildProcess.h"
#include "tests/support/GLibLoop.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestData.h"
#include "tests/support/WebFixtureServer.h"

// The program on a 1024x600 screen under a window manager with a 27-pixel top bar (its own
// display: see tests/ShellTests.cmake): the main window fits what is left.
namespace talvor {
namespace {

using namespace std::chrono_literals;

std::string rootProperty(const char* name) {
    return testsupport::runCommand(std::string("xprop -root ") + name).value_or("");
}

TEST(SmallScreenDisplay, TheMainWindowFitsUnderATopBar) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    GdkRectangle monitor{};
    gdk_monitor_get_geometry(gdk_display_get_monitor(gdk_display_get_default(), 0), &monitor);
    if (monitor.width != 1024 || monitor.height != 600) GTEST_SKIP() << "needs a 1024x600 display";
    testsupport::TemporaryFolder folder;

    // The window manager, then a top bar that reserves its height.
    testsupport::ChildProcess manager({"/usr/bin/openbox", "--sm-disable"}, folder.path() / "openbox.log");
    const auto managing = [] {
        return rootProperty("_NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
    };
    testsupport::iterateUntil(managing, 20s);
    ASSERT_TRUE(managing()) << testsupport::readFile(folder.path() / "openbox.log");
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
        [] { return rootProperty("_NET_WORKAREA").find("0, 27, 1024, 573") != std::string::npos; }, 20s);
    ASSERT_NE(rootProperty("_NET_WORKAREA").find("0, 27, 1024, 573"), std::string::npos)
        << rootProperty("_NET_WORKAREA");

    // The program on the stub planner.
    testsupport::WebFixtureServer server(testsupport::fixture("web"));
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(config && *config);
    const auto preferences = std::filesystem::path(config) / "talvor-planner" / "defaults.json";
    std::filesystem::create_directories(preferences.parent_path());
    std::ofstream(preferences) << R"({"welcomeSeen": true})";
    const auto properties = folder.path() / "properties.json";
    std::ofstream(properties) << R"({"PlannerURL": ")" << server.url("/planner.html") << R"("})";
    const auto output = folder.path() / "program.log";
    testsupport::ChildProcess program({TALVOR_PROGRAM}, output, {"TALVOR_PLANNER_PROPERTIES=" + properties.string()});
    std::optional<unsigned long> window;
    testsupport::iterateUntil([&] { return (window = testsupport::findWindow("Talvor Planner")).has_value(); }, 60s);
    ASSERT_TRUE(window) << testsupport::readFile(output);

    // Its smallest size is the work area's where 900x600 would not fit, and it lies within it.
    const std::string hints =
        testsupport::runCommand("xprop -id " + std::to_string(*window) + " WM_NORMAL_HINTS").value_or("");
    EXPECT_NE(hints.find("program specified minimum size: 900 by 573"), std::string::npos) << hints;
    testsupport::iterateUntil([] { return false; }, 2s);
    GdkWindow* foreign = gdk_x11_window_foreign_new_for_display(gdk_display_get_default(), *window);
    ASSERT_TRUE(foreign);
    GdkRectangle frame{};
    gdk_window_get_frame_extents(foreign, &frame);
    g_object_unref(foreign);
    const std::string where = std::to_string(frame.x) + "," + std::to_string(frame.y) + " " +
                              std::to_string(frame.width) + "x" + std::to_string(frame.height);
    EXPECT_GE(frame.y, 27) << where;
    EXPECT_LE(frame.y + frame.height, 600) << where;
    EXPECT_LE(frame.x + frame.width, 1024) << where;
    EXPECT_TRUE(testsupport::waitUntilDrawn(*window, 30s));
    EXPECT_TRUE(testsupport::saveScreenshot(*window, "small-screen-main-window"));

    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(60s), 0) << testsupport::readFile(output);
    gtk_widget_destroy(bar);
}

}  // namespace
}  // namespace talvor
