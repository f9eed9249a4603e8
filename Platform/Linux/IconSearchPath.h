#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <string>

#include "Platform/Linux/GObjectHandle.h"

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

// The program's logo at `size` pixels as the build rendered it from its SVG (logo-SIZE.png among
// the resources, App/CMakeLists.txt): drawn from the SVG, as the icon theme would, the logo loads
// the SVG library into the program, 6 MB of its memory. Null where the folder has none that size.
inline GObjectHandle<GdkPixbuf> loadLogo(const std::filesystem::path& folder, int size) {
    if (folder.empty()) return {};
    const std::string file = (folder / ("logo-" + std::to_string(size) + ".png")).string();
    return GObjectHandle<GdkPixbuf>(gdk_pixbuf_new_from_file(file.c_str(), nullptr));
}

// The theme's icon `name` drawn at 48 px where the windows would otherwise get none: GTK lists a
// named icon's sizes from the theme's folders only, so an icon found on the search path alone (a
// first launch from the build tree, before the desktop has its copy) gives them no icon.
inline GObjectHandle<GdkPixbuf> unlistedIcon(const char* name) {
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    if (!theme) return {};
    gint* sizes = gtk_icon_theme_get_icon_sizes(theme, name);
    const bool listed = sizes && sizes[0] != 0;
    g_free(sizes);
    if (listed) return {};
    return GObjectHandle<GdkPixbuf>(gtk_icon_theme_load_icon(theme, name, 48, GtkIconLookupFlags(0), nullptr));
}

// Makes the program's icon every window's, those already made included: GTK's default reaches
// only the windows that show after it. The icon is the logo's 48 px rendering in `logos`, the
// size GTK draws a scalable theme icon at for a window; without it, the theme's icon `name`.
inline void setProgramIcon(const std::filesystem::path& logos, const char* name) {
    GObjectHandle<GdkPixbuf> drawn = loadLogo(logos, 48);
    if (!drawn) drawn = unlistedIcon(name);
    if (drawn) {
        gtk_window_set_default_icon(drawn.get());
    } else {
        gtk_window_set_default_icon_name(name);
    }
    GList* windows = gtk_window_list_toplevels();
    for (GList* each = windows; each; each = each->next) {
        GtkWindow* window = GTK_WINDOW(each->data);
        if (gtk_window_get_icon_name(window) || gtk_window_get_icon(window)) continue;
        if (drawn) {
            gtk_window_set_icon(window, drawn.get());
        } else {
            gtk_window_set_icon_name(window, name);
        }
    }
    g_list_free(windows);
}

}  // namespace talvor
