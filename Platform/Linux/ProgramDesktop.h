#pragma once

#include <filesystem>

#include <gtk/gtk.h>

namespace talvor {

// The program's About dialog, over `parent` (none: on its own).
void showAbout(GtkWindow* parent, const char* version);

// The desktop's Downloads folder; without a name for it, the usual one in the home folder when
// it is there, else the home folder: never the folder the program was started from.
[[nodiscard]] std::filesystem::path downloadsFolder();

}  // namespace talvor
