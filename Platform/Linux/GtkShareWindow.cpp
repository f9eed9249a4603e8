/*
 * Runs one piece of asynchronous work behind a small label window, blocking the caller in a GLib
 * main loop until it ends. The window's first map event starts the work, and the wrapper coroutine
 * quits the loop when the work completes, which lets the caller tear the window down and return.
 */
#include "Platform/Linux/GtkShareWindow.h"

#include <gtk/gtk.h>

#include "Platform/Linux/GLibMainLoop.h"
#include "Platform/Linux/SignalConnection.h"

namespace talvor {
namespace {

// 260 by 60, the line 240 by 20 at (10, 20).
constexpr int kWidth = 260, kHeight = 60, kLabelX = 10, kLabelY = 20, kLabelWidth = 240, kLabelHeight = 20;

// Takes the task by value, so this coroutine's frame owns it while it is suspended. The loop is
// only borrowed: its reference is dropped after g_main_loop_run returns.
morvane::Task<void> thenQuit(morvane::Task<void> work, GMainLoop* main) {
    co_await std::move(work);
    g_main_loop_quit(main);
}

}  // namespace

bool GtkShareWindow::runWhile(morvane::MainLoop& loop, const std::string& label,
                              std::function<morvane::Task<void>()> work) {
    if (!gtk_init_check(nullptr, nullptr)) return false;
    GLibMainLoop glib(loop);
    GMainLoop* main = g_main_loop_new(nullptr, FALSE);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Talvor Planner");
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    GtkWidget* fixed = gtk_fixed_new();
    GtkWidget* line = gtk_label_new(label.c_str());
    gtk_widget_set_size_request(line, kLabelWidth, kLabelHeight);
    // Centres the text in the line, which itself has equal margins: 10 + 240 + 10 across, 20 + 20
    // + 20 down.
    gtk_label_set_xalign(GTK_LABEL(line), 0.5f);
    gtk_fixed_put(GTK_FIXED(fixed), line, kLabelX, kLabelY);
    gtk_container_add(GTK_CONTAINER(window), fixed);
    bool started = false;
    SignalConnection mapped =
        SignalConnection::connect<gboolean(GtkWidget*, GdkEvent*)>(window, "map-event", [&](GtkWidget*, GdkEvent*) {
            // A window can be mapped more than once; the work must start only once.
            if (!started) {
                started = true;
                morvane::spawn(thenQuit(work(), main));
            }
            return gboolean(FALSE);
        });
    gtk_widget_show_all(window);
    g_main_loop_run(main);
    // The handler refers to this function's locals, so it goes before the window does.
    mapped.disconnect();
    gtk_widget_destroy(window);
    g_main_loop_unref(main);
    return true;
}

}  // namespace talvor
