#pragma once

#include <gtk/gtk.h>

namespace talvor {

// Whether one of `windows` has the keyboard focus; with `mappedOnly`, one that is on screen.
[[nodiscard]] bool anyActive(GList* windows, bool mappedOnly = false);

// Whether a window of this program has the focus: its panels (quick add, the notes) too, which
// are not the application's windows.
[[nodiscard]] bool anyWindowActive(bool mappedOnly = false);

// Brings the window forward with the focus. What a menu's click or a hot key opens reaches us
// without its event: the server's time now is at least as late, which the desktop accepts.
void presentWithFocus(GtkWidget* window);

}  // namespace talvor
