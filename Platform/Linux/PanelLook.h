#pragma once

#include <cairo.h>
#include <gtk/gtk.h>

#include <string>
#include <string_view>

#include "Platform/Color.h"

// What the program's floating panels share in looks: materials, symbols as theme icons, the
// desktop's dark setting.
namespace talvor::panelLook {

inline constexpr Color kLightMaterial{0.96, 0.96, 0.97, 1};
inline constexpr Color kDarkMaterial{0.17, 0.17, 0.18, 1};

// A symbol's icon of the desktop's theme; "image-missing-symbolic" for one without.
[[nodiscard]] const char* iconName(std::string_view symbol);
void roundedRectangle(cairo_t* cairo, double width, double height, double radius);
// A button's tooltip; for a button that shows only an icon, also the name a screen reader reads,
// which GTK would otherwise take from the icon ("Leave Fullscreen") or leave empty.
void setHelp(GtkWidget* button, const std::string& help);
// Draws a one-pixel edge in the theme's border colour round a panel's window, over what it
// holds, where no compositor shows its shadow: without one a panel would read as part of the
// page behind it. For the window's life.
void addEdge(GtkWidget* window);
// The look the program's windows wear (desktopTheme::isDark).
[[nodiscard]] bool isDark();

}  // namespace talvor::panelLook
