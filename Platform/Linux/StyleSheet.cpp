/*
 * Loads a CSS file into a GTK provider and attaches it to the default screen, remembering the
 * paths it was given.
 */
#include "Platform/Linux/StyleSheet.h"

#include <gtk/gtk.h>

#include <set>

#include "Platform/Linux/GObjectHandle.h"

namespace talvor {

void addStyleSheet(const std::filesystem::path& file) {
    static std::set<std::filesystem::path> added;
    GdkScreen* screen = gdk_screen_get_default();
    // Without a screen the file is not recorded, so a later call can still add it; one that fails
    // to load below stays recorded and is not tried again.
    if (!screen || !added.insert(file).second) return;
    GObjectHandle<GtkCssProvider> sheet(gtk_css_provider_new());
    GError* error = nullptr;
    if (!gtk_css_provider_load_from_path(sheet.get(), file.c_str(), &error)) {
        g_warning("the style sheet %s was not read: %s", file.c_str(), error->message);
        g_error_free(error);
        return;
    }
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(sheet.get()),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace talvor
