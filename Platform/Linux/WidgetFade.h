#pragma once

#include <gtk/gtk.h>

#include "Platform/Motion.h"

namespace talvor {

// Fades `widget` in from nothing over `timing`, counted from its first frame; one fade a
// widget, ending with the widget. Runs whatever the desktop's animation setting: callers that
// follow it pass no fade at all.
void fadeIn(GtkWidget* widget, const motion::Timing& timing);

}  // namespace talvor
