#pragma once

#include <gtk/gtk.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Platform/Linux/PanelLook.h"
#include "Platform/Linux/SignalConnection.h"
#include "Platform/MenuBarWindow.h"

// The small pieces the menu-bar panel's parts are made of, for GtkMenuBarWindow's files alone.
namespace talvor::menuBarParts {

inline constexpr int kWidth = 300;
inline constexpr double kDialLineWidth = 7.56;

inline void addClass(GtkWidget* widget, const char* name) {
    gtk_style_context_add_class(gtk_widget_get_style_context(widget), name);
}

inline GtkWidget* label(const std::string& text, const char* style = nullptr) {
    GtkWidget* made = gtk_label_new(text.c_str());
    gtk_label_set_ellipsize(GTK_LABEL(made), PANGO_ELLIPSIZE_END);
    if (style) addClass(made, style);
    return made;
}

inline std::string markupColour(const Color& colour) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>(std::lround(colour.red * 255)),
                  static_cast<int>(std::lround(colour.green * 255)), static_cast<int>(std::lround(colour.blue * 255)));
    return text;
}

// What the student does may redraw the panel, which must not destroy a widget inside its own
// signal: the panel's buttons and items act a turn later.
inline void onClicked(GtkWidget* button, const std::weak_ptr<int>& alive, std::function<void()> action) {
    SignalConnection::deferredForObjectLifetime(button, "clicked", alive, std::move(action));
}

inline void onActivated(GtkWidget* item, const std::weak_ptr<int>& alive, std::function<void()> action) {
    SignalConnection::deferredForObjectLifetime(item, "activate", alive, std::move(action));
}

}  // namespace talvor::menuBarParts
