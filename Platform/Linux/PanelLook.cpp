/*
 * Gives GTK panels their shared look: theme icons for symbol names, tooltips with matching
 * accessible names, rounded outlines and a drawn window edge. The functions are independent of
 * each other and keep no state between calls; what they set lives in the widget or cairo context
 * passed in. addEdge is the one whose work goes on after it returns, through a handler that runs
 * at each draw of the window.
 */
#include "Platform/Linux/PanelLook.h"

#include <gtk/gtk.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "Platform/Linux/DesktopTheme.h"
#include "Platform/Linux/SymbolIcons.h"

namespace talvor::panelLook {

namespace {

// Symbols may share an icon: "alarm" and "clock" both lead to alarm-symbolic.
constexpr SymbolIcon kSymbols[] = {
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
    {"hourglass", "content-loading-symbolic"},
};

}  // namespace

const char* iconName(std::string_view symbol) {
    return iconOf(kSymbols, symbol, "image-missing-symbolic");
}

void setHelp(GtkWidget* button, const std::string& help) {
    // GTK returns a copy of the text, or null when there is no tooltip, so it is freed here.
    gchar* old = gtk_widget_get_tooltip_text(button);
    // The tooltip is set only when it differs, so repeated calls with the same text cost little.
    // An empty help passes null, which removes the tooltip.
    if (!old || help != old) gtk_widget_set_tooltip_text(button, help.empty() ? nullptr : help.c_str());
    g_free(old);
    if (!GTK_IS_BUTTON(button) || help.empty()) return;
    // An icon can be the button's direct child, or its image property with no label beside it. A
    // button with visible text keeps the accessible name it has.
    const bool iconOnly = GTK_IS_IMAGE(gtk_bin_get_child(GTK_BIN(button))) ||
                          (gtk_button_get_image(GTK_BUTTON(button)) && !gtk_button_get_label(GTK_BUTTON(button)));
    if (!iconOnly) return;
    AtkObject* accessible = gtk_widget_get_accessible(button);
    const char* name = accessible ? atk_object_get_name(accessible) : nullptr;
    if (accessible && (!name || help != name)) atk_object_set_name(accessible, help.c_str());
}

// Only adds the path; the caller fills or strokes it. The new sub-path keeps cairo from drawing a
// line from an earlier current point, and each arc is joined to the one before by a straight side.
// With width 100 and radius 10, the first arc runs from (90, 0) to (100, 10). The radius should be
// at most half the shorter side, or the corners overlap.
void roundedRectangle(cairo_t* cairo, double width, double height, double radius) {
    cairo_new_sub_path(cairo);
    cairo_arc(cairo, width - radius, radius, radius, -M_PI / 2, 0);
    cairo_arc(cairo, width - radius, height - radius, radius, 0, M_PI / 2);
    cairo_arc(cairo, radius, height - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cairo, radius, radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cairo);
}

void addEdge(GtkWidget* window) {
    // Asked once, at the call: a compositor that starts or stops later changes nothing for this
    // window.
    if (gdk_screen_is_composited(gtk_widget_get_screen(window))) return;
    // Connected after the default handler, which draws the window's children, so that the edge
    // lands on top of them.
    g_signal_connect_after(window, "draw", G_CALLBACK(+[](GtkWidget* widget, cairo_t* cairo) -> gboolean {
                               GtkStyleContext* style = gtk_widget_get_style_context(widget);
                               GdkRGBA edge{};
                               // Adwaita's and most themes' name for it; else faint text.
                               if (!gtk_style_context_lookup_color(style, "borders", &edge) &&
                                   !gtk_style_context_lookup_color(style, "unfocused_borders", &edge)) {
                                   gtk_style_context_get_color(style, GTK_STATE_FLAG_NORMAL, &edge);
                                   edge.alpha *= 0.25;
                               }
                               cairo_save(cairo);
                               cairo_set_source_rgba(cairo, edge.red, edge.green, edge.blue, edge.alpha);
                               cairo_set_line_width(cairo, 1);
                               // The half-pixel inset puts the one-pixel line on whole pixels: at
                               // x = 0.5 it covers 0 to 1, and in a window 200 wide the right side
                               // at 199.5 covers 199 to 200.
                               cairo_rectangle(cairo, 0.5, 0.5, gtk_widget_get_allocated_width(widget) - 1,
                                               gtk_widget_get_allocated_height(widget) - 1);
                               cairo_stroke(cairo);
                               cairo_restore(cairo);
                               return FALSE;
                           }),
                           nullptr);
}

bool isDark() {
    return desktopTheme::isDark();
}

}  // namespace talvor::panelLook
