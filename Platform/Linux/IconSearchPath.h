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

// Has the default icon theme look at its folders now. By itself GTK looks again only at a lookup
// 5 s or more after its last look, and a folder changed since then makes it reload every theme
// and restyle every window in that lookup's turn (half a second in the sanitizer build), however
// late in the program's run: a folder the program changes is taken while the program starts.
inline void rescanIconTheme() {
    if (gdk_screen_get_default()) (void)gtk_icon_theme_rescan_if_needed(gtk_icon_theme_get_default());
}

// Makes the icon named `name` every window's, those already made included: GTK's default
// reaches only the windows that show after it. GTK lists a named icon's sizes from the theme's
// folders only, so an icon found on the search path alone (a first launch from the build tree,
// before the desktop has its copy) would give the windows none: that one is drawn at 48 px.
inline void setProgramIcon(const char* name) {
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    gint* sizes = theme ? gtk_icon_theme_get_icon_sizes(theme, name) : nullptr;
    const bool themed = sizes && sizes[0] != 0;
    g_free(sizes);
    GdkPixbuf* drawn =
        themed || !theme ? nullptr : gtk_icon_theme_load_icon(theme, name, 48, GtkIconLookupFlags(0), nullptr);
    if (drawn) {
        gtk_window_set_default_icon(drawn);
    } else {
        gtk_window_set_default_icon_name(name);
    }
    GList* windows = gtk_window_list_toplevels();
    for (GList* each = windows; each; each = each->next) {
        GtkWindow* window = GTK_WINDOW(each->data);
        if (gtk_window_get_icon_name(window) || gtk_window_get_icon(window)) continue;
        if (drawn) {
            gtk_window_set_icon(window, drawn);
        } else {
            gtk_window_set_icon_name(window, name);
        }
    }
    g_list_free(windows);
    if (drawn) g_object_unref(drawn);
}

}  // namespace talvor
