#pragma once

#include <gtk/gtk.h>

namespace talvor {

// Whether the student is looking at the planner: one of the program's windows has the
// keyboard focus, is visible and is not minimised.
bool mainWindowShowing(GtkApplication* application);

}  // namespace talvor
