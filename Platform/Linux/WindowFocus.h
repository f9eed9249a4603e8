#pragma once

#include <gtk/gtk.h>

namespace talvor {

// Whether one of `windows` has the keyboard focus; with `mappedOnly`, one that is on screen.
[[nodiscard]] bool anyActive(GList* windows, bool mappedOnly = false);

// Whether a window of this program has the focus: its panels (quick add, the notes) too, which
// are not the application's windows.
[[nodiscard]] bool anyWindowActive(bool mappedOnly = false);

}  // namespace talvor
