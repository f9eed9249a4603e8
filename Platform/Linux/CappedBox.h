#pragma once

#include <gtk/gtk.h>

namespace talvor {

// A GtkBox that never asks for more than `width` (unless its children cannot be narrower), so
// that a long text ellipsizes instead of widening its window off the screen.
[[nodiscard]] GtkWidget* cappedBox(GtkOrientation orientation, int spacing, int width);
void setCap(GtkWidget* cappedBox, int width);

}  // namespace talvor
