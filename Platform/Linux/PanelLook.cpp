#include "Platform/Linux/PanelLook.h"

#include <gtk/gtk.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

namespace talvor::panelLook {

namespace {

struct Symbol {
    std::string_view name;
    const char* icon;
};
constexpr Symbol kSymbols[] = {
    {"play.fill", "media-playback-start-symbolic"},
    {"pause.fill", "media-playback-pause-symbolic"},
    {"alarm", "alarm-symbolic"},
    {"clock.arrow.circlepath", "document-open-recent-symbolic"},
    {"checkmark.circle", "emblem-ok-symbolic"},
    {"arrow.up.left.and.arrow.down.right", "view-fullscreen-symbolic"},
    {"bell.slash.fill", "notifications-disabled-symbolic"},
    {"ellipsis", "view-more-symbolic"},
    {"square.and.pencil", "document-edit-symbolic"},
    {"chevron.down", "pan-down-symbolic"},
    {"waveform", "audio-x-generic-symbolic"},
    {"music.note", "audio-x-generic-symbolic"},
    {"backward.fill", "media-skip-backward-symbolic"},
    {"forward.fill", "media-skip-forward-symbolic"},
    {"trash", "user-trash-symbolic"},
    {"macwindow", "window-new-symbolic"},
    {"pip", "view-restore-symbolic"},
    {"gearshape", "emblem-system-symbolic"},
    {"checkmark.circle.fill", "emblem-ok-symbolic"},
    {"graduationcap.fill", "talvor-cap-symbolic"},
    {"bolt", "talvor-bolt-symbolic"},
    {"calendar", "x-office-calendar-symbolic"},
    {"tag", "bookmark-new-symbolic"},
    {"flag", "emblem-important-symbolic"},
    {"gauge.with.dots.needle.33percent", "power-profile-balanced-symbolic"},
    {"clock", "alarm-symbolic"},
    {"repeat", "media-playlist-repeat-symbolic"},
    {"link", "talvor-link-symbolic"},
    {"book.closed", "accessories-dictionary-symbolic"},
    {"doc.richtext", "x-office-document-symbolic"},
    {"photo", "image-x-generic-symbolic"},
    {"doc.on.doc", "edit-copy-symbolic"},
    {"exclamationmark.triangle.fill", "dialog-warning-symbolic"},
};

}  // namespace

const char* iconName(std::string_view symbol) {
    for (const Symbol& entry : kSymbols)
        if (entry.name == symbol) return entry.icon;
    return "image-missing-symbolic";
}

std::string rgba(const Color& color, double opacity) {
    char text[96];
    std::snprintf(text, sizeof text, "rgba(%d, %d, %d, %.3f)", static_cast<int>(std::lround(color.red * 255)),
                  static_cast<int>(std::lround(color.green * 255)), static_cast<int>(std::lround(color.blue * 255)),
                  opacity);
    return text;
}

void roundedRectangle(cairo_t* cairo, double width, double height, double radius) {
    cairo_new_sub_path(cairo);
    cairo_arc(cairo, width - radius, radius, radius, -M_PI / 2, 0);
    cairo_arc(cairo, width - radius, height - radius, radius, 0, M_PI / 2);
    cairo_arc(cairo, radius, height - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cairo, radius, radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cairo);
}

bool isDark() {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return false;
    gboolean preferDark = FALSE;
    gchar* name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &preferDark, "gtk-theme-name", &name, nullptr);
    const std::string theme = name ? name : "";
    g_free(name);
    if (preferDark || theme.ends_with("-dark") || theme.ends_with(":dark")) return true;
    // A dark theme by another name ("Arc-Dark", "HighContrastInverse"): its windows' background,
    // looked up once per theme since the panels ask on every drawing.
    static std::optional<std::pair<std::string, bool>> known;
    if (known && known->first == theme) return known->second;
    GtkStyleContext* context = gtk_style_context_new();
    GtkWidgetPath* path = gtk_widget_path_new();
    gtk_widget_path_append_type(path, GTK_TYPE_WINDOW);
    gtk_style_context_set_path(context, path);
    gtk_widget_path_unref(path);
    gtk_style_context_set_screen(context, gdk_screen_get_default());
    GdkRGBA background{};
    const bool found = gtk_style_context_lookup_color(context, "theme_bg_color", &background);
    g_object_unref(context);
    const bool dark = found && 0.2126 * background.red + 0.7152 * background.green + 0.0722 * background.blue < 0.5;
    known = std::pair{theme, dark};
    return dark;
}

}  // namespace talvor::panelLook
