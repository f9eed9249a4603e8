#include "Platform/Linux/GtkWindows.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <string>

#include "tests/support/GLibLoop.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestData.h"

// The program's windows on the test's display, with no window manager: the test hands the
// focus around as one would.
namespace talvor {
namespace {

using namespace std::chrono_literals;

GtkWidget* shownWindow(const char* title) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title);
    gtk_window_set_default_size(GTK_WINDOW(window), 300, 200);
    // On the screen, which the focus needs: the X server has told GTK the window is mapped.
    bool onScreen = false;
    g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer shown) -> gboolean {
                         *static_cast<bool*>(shown) = true;
                         return FALSE;
                     }),
                     &onScreen);
    gtk_widget_show_all(window);
    testsupport::iterateUntil([&] { return onScreen; }, 10s);
    g_signal_handlers_disconnect_by_data(window, &onScreen);
    return window;
}

void focus(GtkWidget* window) {
    testsupport::runCommand("xdotool windowfocus --sync " + std::to_string(testsupport::xWindowOf(window)));
    testsupport::iterateUntil([&] { return gtk_window_is_active(GTK_WINDOW(window)); }, 10s);
    testsupport::iterateUntil([] { return false; }, 300ms);  // the focus settles
}

TEST(GtkWindows, AnyOfTheProgramsWindowsTakingTheFocusActivatesTheProgramOnce) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    GtkApplication* application = gtk_application_new("com.talvorplanner.WindowsTest", G_APPLICATION_NON_UNIQUE);
    {
        GtkWindows windows(application, std::filesystem::path(TALVOR_RESOURCES_DIR) / "main-window.css");
        int activations = 0;
        windows.setBecameActive([&] { ++activations; });
        // A panel, not the main window, is the first to take the focus.
        GtkWidget* panel = shownWindow("Panel");
        focus(panel);
        EXPECT_EQ(activations, 1);
        // From one of the program's windows to another: still the one activation.
        GtkWidget* another = shownWindow("Another");
        focus(another);
        EXPECT_EQ(activations, 1);
        // The focus leaves the program, then comes back.
        gtk_widget_destroy(another);
        gtk_widget_destroy(panel);
        testsupport::iterateUntil([] { return false; }, 300ms);
        GtkWidget* back = shownWindow("Back");
        focus(back);
        EXPECT_EQ(activations, 2);
        gtk_widget_destroy(back);
    }
    g_object_unref(application);
}

}  // namespace
}  // namespace talvor
