#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <string>

namespace talvor {

// Puts the program's own icon folder on the default icon theme's search path, once.
inline void addIconFolder(const std::filesystem::path& folder) {
    const std::string text = folder.string();
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    if (!theme) return;
    gchar** paths = nullptr;
    gint count = 0;
    gtk_icon_theme_get_search_path(theme, &paths, &count);
    bool known = false;
    for (gint i = 0; i < count && !known; ++i) known = text == paths[i];
    g_strfreev(paths);
    if (!known) gtk_icon_theme_append_search_path(theme, text.c_str());
}

// Makes the icon named `name` every window's, those already made included: GTK's default
// reaches only the windows that show after it.
inline void setProgramIcon(const char* name) {
    gtk_window_set_default_icon_name(name);
    GList* windows = gtk_window_list_toplevels();
    for (GList* each = windows; each; each = each->next) {
        GtkWindow* window = GTK_WINDOW(each->data);
        if (!gtk_window_get_icon_name(window) && !gtk_window_get_icon(window)) gtk_window_set_icon_name(window, name);
    }
    g_list_free(windows);
}

}  // namespace talvor
