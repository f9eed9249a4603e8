#include "Platform/Linux/WindowFocus.h"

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
    g_list_free(windows);
    return active;
}

}  // namespace talvor
