#pragma once

#include <gtk/gtk.h>

#include <vector>

namespace testsupport {

// The test process's own top-level windows that GTK has mapped, of `type` (any window unless
// told), in GTK's order.
inline std::vector<GtkWidget*> mappedToplevels(GType type = GTK_TYPE_WINDOW) {
    std::vector<GtkWidget*> mapped;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next)
        if (G_TYPE_CHECK_INSTANCE_TYPE(item->data, type) && gtk_widget_get_mapped(GTK_WIDGET(item->data)))
            mapped.push_back(GTK_WIDGET(item->data));
    g_list_free(toplevels);
    return mapped;
}

}  // namespace testsupport
