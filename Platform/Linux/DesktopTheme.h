#pragma once

#include <optional>

// The desktop's dark or light look as every window of the program asks it (the main window, the
// top bar's panel, quick add, the hot keys' display, the floating timer): `DarkLook`'s rule over
// the portal's colour scheme, which the main window's windows follow and hand in, and GTK's
// theme as the desktop chose it, whatever the program has asked of GTK since. Main loop only.
namespace talvor::desktopTheme {

// The portal's colour scheme as it stands: dark, light, or none (no portal, no preference).
void setPortalDark(std::optional<bool> dark);
// The page's own choice over the desktop's, or none to follow the desktop; GTK's dark-variant
// setting follows, since GTK 3 draws its widgets by no other.
void setForced(std::optional<bool> dark);
// The desktop's look, whatever is forced.
[[nodiscard]] bool desktopDark();
// The look the program's windows wear: forced, or the desktop's.
[[nodiscard]] bool isDark();
// Sets GTK's dark-variant setting to the look the windows wear.
void apply();

}  // namespace talvor::desktopTheme
