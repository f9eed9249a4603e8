#pragma once

#include <filesystem>

namespace talvor {

// Adds a style sheet of the program's resources to the screen's styles at the application's
// priority, once per file for the life of the process. Values that follow the view (its colours,
// a few sizes) are not in the file: an adapter defines them in a provider of its own, the colours
// as named colours (`@define-color`) that the file uses. A file that cannot be read or parsed is
// reported as a warning; the widgets keep the theme's look.
void addStyleSheet(const std::filesystem::path& file);

}  // namespace talvor
