/*
 * Walks the application's windows and answers true at the first application window that is active,
 * visible and not iconified; one without a GDK window yet does not count, nor do plain dialogs.
 */
#include "Platform/Linux/MainWindowShowing.h"

namespace talvor {

bool mainWindowShowing(GtkApplication* application) {
    for (GList* item = gtk_application_get_windows(application); item; item = item->next) {
        GtkWindow* window = GTK_WINDOW(item->data);
        if (!GTK_IS_APPLICATION_WINDOW(window) || !gtk_window_is_active(window) ||
            !gtk_widget_get_visible(GTK_WIDGET(window)))
            continue;
        GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
        if (surface && !(gdk_window_get_state(surface) & GDK_WINDOW_STATE_ICONIFIED)) return true;
    }
    return false;
}

}  // namespace talvor
