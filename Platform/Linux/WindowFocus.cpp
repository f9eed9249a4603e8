/*
 * Answers whether the program's windows hold the focus, and brings a window forward with a
 * timestamp the window manager can accept.
 */
#include "Platform/Linux/WindowFocus.h"

#include <gdk/gdkx.h>

namespace talvor {

bool anyActive(GList* windows, bool mappedOnly) {
    for (GList* item = windows; item; item = item->next) {
        if (mappedOnly && !gtk_widget_get_mapped(GTK_WIDGET(item->data))) continue;
        if (gtk_window_is_active(GTK_WINDOW(item->data))) return true;
    }
    return false;
}

bool anyWindowActive(bool mappedOnly) {
    GList* windows = gtk_window_list_toplevels();
    const bool active = anyActive(windows, mappedOnly);
    // Frees only the list; the windows in it belong to GTK.
    g_list_free(windows);
    return active;
}

void presentWithFocus(GtkWidget* window) {
    guint32 time = gtk_get_current_event_time();
    GdkWindow* gdk = gtk_widget_get_window(window);
    // Without an event, time stays 0 off X11 or before the window is realized.
    if (!time && gdk && GDK_IS_X11_WINDOW(gdk)) time = gdk_x11_get_server_time(gdk);
    gtk_window_present_with_time(GTK_WINDOW(window), time);
}

}  // namespace talvor
