/*
 * Puts a wallpaper window and a docked bar on the display, starts a window manager, writes a data
 * feed and runs the widgets program once for each widget, then measures the windows that appear
 * and reads the screen's pixels. The order matters: the manager runs before the bar shows, the
 * work area is awaited before any widget is added, and the feed is on disk before the program
 * first starts. The windows are found by title, and their ids and frames are kept in the order of
 * the titles, so one index names the same widget in every list. The widgets run in another
 * process, which the test ends through its process id.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

// After GoogleTest, whose names X11's macros would clash with.
#include <gdk/gdkx.h>

#include "Platform/Clock.h"
#include "Platform/Folders.h"
#include "Shared/SharedFolder.h"
#include "Shared/WidgetData.h"
#include "Widget/WidgetTimeline.h"
#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/desktop/WindowManager.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

// The four widgets added by hand on a 1440x900 screen under a window manager with a 27-pixel top
// bar and no compositor (its own display: see tests/ShellTests.cmake): each lies on the work
// area, none covers another, and the wallpaper shows in the cards' corners.
namespace talvor {
namespace {

using namespace std::chrono_literals;

// The same colour as the stylesheet in wallpaper(), as 0xRRGGBB. The pixel checks compare for
// equality, so the two must change together.
constexpr std::uint32_t kWallpaper = 0x3A6EA5;
// The order counts: frames[i] is reported under kTitles[i], and windows[2] is saved as the
// streak's picture.
constexpr const char* kTitles[] = {"Due Today", "Schedule", "Streak", "Study Timer"};

// A desktop window of one colour under everything, as a file manager's wallpaper is.
GtkWidget* wallpaper() {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Wallpaper");
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DESKTOP);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    GtkCssProvider* css = gtk_css_provider_new();
    // The length of -1 tells GTK that the text ends at its null character.
    gtk_css_provider_load_from_data(css, "window { background: #3a6ea5; }", -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The style context holds a reference of its own, so this gives up only the one from
    // gtk_css_provider_new.
    g_object_unref(css);
    gtk_widget_show_all(window);
    return window;
}

GtkWidget* topBar() {
    GtkWidget* bar = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(bar), "Top bar");
    gtk_window_set_type_hint(GTK_WINDOW(bar), GDK_WINDOW_TYPE_HINT_DOCK);
    gtk_window_set_decorated(GTK_WINDOW(bar), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(bar), 1440, 27);
    gtk_window_move(GTK_WINDOW(bar), 0, 0);
    // Realizing creates the GdkWindow without showing it. Before that gtk_widget_get_window
    // returns null, and the strut has to be on the window by the time the manager first sees it
    // mapped.
    gtk_widget_realize(bar);
    // Left, right, top and bottom widths come first, then a start and end for each side in the
    // same order. So 27 pixels are reserved at the top, from column 0 to column 1439 inclusive.
    // The elements are long because GDK takes format 32 data as an array of longs, whatever their
    // size.
    const long strut[12] = {0, 0, 27, 0, 0, 0, 0, 0, 0, 1439, 0, 0};
    gdk_property_change(gtk_widget_get_window(bar), gdk_atom_intern_static_string("_NET_WM_STRUT_PARTIAL"),
                        gdk_atom_intern_static_string("CARDINAL"), 32, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar*>(strut), 12);
    gtk_widget_show_all(bar);
    return bar;
}

// The frame in root coordinates with the window manager's decorations included. A window that is
// already gone gives an all-zero rectangle, which the width check of the test then catches.
GdkRectangle frameOf(unsigned long window) {
    GdkWindow* foreign = gdk_x11_window_foreign_new_for_display(gdk_display_get_default(), window);
    GdkRectangle frame{};
    if (!foreign) return frame;
    gdk_window_get_frame_extents(foreign, &frame);
    g_object_unref(foreign);
    return frame;
}

// A rectangle for failure messages: x 0, y 27, width 300 and height 200 read "0,27 300x200".
std::string text(const GdkRectangle& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

TEST(WidgetPlacesDisplay, FirstPlacesFitTheWorkAreaAndTheWallpaperShowsInTheCorners) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    GdkRectangle monitor{};
    gdk_monitor_get_geometry(gdk_display_get_monitor(gdk_display_get_default(), 0), &monitor);
    // The strut, the work area and the bounds below are all written for this one size.
    if (monitor.width != 1440 || monitor.height != 900) GTEST_SKIP() << "needs a 1440x900 display";
    // Without a compositor X11 doesn't blend a window's alpha with what lies beneath it, so
    // translucent corners alone wouldn't bring the wallpaper through.
    ASSERT_FALSE(gdk_screen_is_composited(gdk_screen_get_default()));
    testsupport::TemporaryFolder folder;

    // Declared after the folder it is given, so it is destroyed before the folder is.
    testsupport::WindowManager manager(folder.path());
    ASSERT_TRUE(manager.managing()) << manager.log();
    GtkWidget* desktop = wallpaper();
    GtkWidget* bar = topBar();
    // The screen less the bar: it starts at y 27 and is 900 - 27 = 873 high. The text is searched,
    // not compared whole, as the property repeats its four numbers for each virtual desktop.
    const auto workArea = [] {
        return testsupport::rootProperty("_NET_WORKAREA").find("0, 27, 1440, 873") != std::string::npos;
    };
    testsupport::iterateUntil(workArea, testsupport::kEventWait);
    ASSERT_TRUE(workArea()) << testsupport::rootProperty("_NET_WORKAREA");

    // A feed for every widget, so that the streak shows its count beside its flame.
    const Folders folders = Folders::fromEnvironment();
    SharedFolder::makeFolders(folders.support);
    const auto zone = WidgetEnvironment::currentZone();
    const double now = since1970::seconds(SystemClock().now());
    // The base sample gets its schedule and streak from their own samples, all made for the same
    // moment.
    WidgetData feed = WidgetData::sample(now);
    feed.schedule = WidgetData::scheduleSample(now, *zone).schedule;
    feed.streak = WidgetData::streakSample(now, *zone).streak;
    ASSERT_FALSE(SharedFolder::writeAtomically(WidgetData::file(folders.support), feed.json()));

    // Added as a student would, large ones first: the first adds starts the host.
    const std::vector<std::vector<std::string>> adds{{"--add", "due today", "--family", "large"},
                                                     {"--add", "schedule", "--family", "large"},
                                                     {"--add", "streak"},
                                                     {"--add", "study timer", "--family", "medium"}};
    // Each add must exit with 0 before the next begins, so the widgets arrive in the listed order.
    // Each has its own log, so a failure prints the output of that add alone.
    for (std::size_t i = 0; i < adds.size(); ++i) {
        std::vector<std::string> command{testsupport::widgetsProgram()};
        command.insert(command.end(), adds[i].begin(), adds[i].end());
        const auto output = folder.path() / ("add-" + std::to_string(i) + ".log");
        testsupport::ChildProcess add(command, output);
        ASSERT_EQ(add.wait(testsupport::kEventWait), 0) << testsupport::readFile(output);
    }
    std::vector<unsigned long> windows;
    for (const char* title : kTitles) {
        std::optional<unsigned long> window;
        testsupport::iterateUntil([&] { return (window = testsupport::findWindow(title)).has_value(); },
                                  testsupport::kEventWait);
        // Fatal, as the id is dereferenced next; a window that is merely slow to draw is reported
        // and the test goes on.
        ASSERT_TRUE(window) << title;
        EXPECT_TRUE(testsupport::waitUntilDrawn(*window, testsupport::kEventWait)) << title;
        windows.push_back(*window);
    }
    // Settling before the screenshots: where the window manager put them, drawn.
    testsupport::settleForScreenshot(1500ms, testsupport::loopMoment);

    std::vector<GdkRectangle> frames;
    for (const unsigned long window : windows) frames.push_back(frameOf(window));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const GdkRectangle& r = frames[i];
        SCOPED_TRACE(std::string(kTitles[i]) + " at " + text(r));
        EXPECT_GT(r.width, 0);
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 27);
        EXPECT_LE(r.x + r.width, 1440);
        EXPECT_LE(r.y + r.height, 900);
        // Comparing only with earlier frames takes each pair once, six for four widgets. Frames
        // that merely share an edge don't intersect.
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(gdk_rectangle_intersect(&r, &frames[j], nullptr)) << "over " << kTitles[j];
    }

    // The screen as the student sees it: the wallpaper just inside each card's corners, the card
    // a little further in.
    const unsigned long root = gdk_x11_get_default_root_xwindow();
    ASSERT_TRUE(testsupport::saveScreenshot(root, "widget-places-1440x900"));
    EXPECT_TRUE(testsupport::saveScreenshot(windows[2], "widget-places-streak"));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const GdkRectangle& r = frames[i];
        SCOPED_TRACE(kTitles[i]);
        // One pixel inside the frame: with y 27 and height 200 the frame covers rows 27 to 226,
        // and rows 28 and 225 are read.
        const std::vector<std::uint32_t> top = testsupport::pixelRow(root, r.y + 1);
        const std::vector<std::uint32_t> bottom = testsupport::pixelRow(root, r.y + r.height - 2);
        // The sizes are checked first because the frame's screen columns index straight into these
        // rows.
        ASSERT_EQ(top.size(), 1440u);
        ASSERT_EQ(bottom.size(), 1440u);
        for (const int x : {r.x + 1, r.x + r.width - 2}) {
            EXPECT_EQ(top[x], kWallpaper) << x;
            EXPECT_EQ(bottom[x], kWallpaper) << x;
        }
        // Halfway down, three pixels in from either side must already be card. Otherwise a window
        // that painted nothing would pass the corner checks too.
        const std::vector<std::uint32_t> middle = testsupport::pixelRow(root, r.y + r.height / 2);
        for (const int x : {r.x + 3, r.x + r.width - 4}) EXPECT_NE(middle[x], kWallpaper) << x;
    }

    // The host is the desktop's child, not the test's: ended by its window's process id.
    const auto pid = testsupport::runCommand("xdotool getwindowpid " + std::to_string(windows[0]));
    ASSERT_TRUE(pid && !pid->empty());
    // stol reads the leading digits and stops at the newline after them.
    ASSERT_EQ(::kill(static_cast<pid_t>(std::stol(*pid)), SIGTERM), 0);
    testsupport::iterateUntil([] { return !testsupport::findWindow("Due Today"); }, testsupport::kEventWait);
    gtk_widget_destroy(bar);
    gtk_widget_destroy(desktop);
}

}  // namespace
}  // namespace talvor
