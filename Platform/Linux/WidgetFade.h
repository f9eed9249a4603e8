#pragma once

#include <gtk/gtk.h>

#include "Platform/Motion.h"

namespace talvor {

// Fades `widget` in from nothing over `timing`, counted from its first frame; one fade a
// widget, ending with the widget. Runs whatever the desktop's animation setting, which GTK's own
// transitions follow.
void fadeIn(GtkWidget* widget, const motion::Timing& timing);

}  // namespace talvor
