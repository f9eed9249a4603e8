#pragma once

#include <optional>
#include <string_view>

#include "Platform/Color.h"

namespace talvor {

// Whether the desktop looks dark: the one rule that the main window and every panel follow, so
// that none of them draws light text on a light ground or dark on dark.
struct DarkLook {
    // The desktop portal's colour scheme: dark, light, or none when no portal answers or it has
    // no preference.
    std::optional<bool> portalDark;
    // The colours of the theme as GTK draws it (GTK_THEME, the theme setting and the desktop's
    // dark-variant setting applied), for its windows: none when the theme defines none.
    std::optional<Color> themeBackground, themeText;
    // The theme's name as chosen, with its variant when one is asked for ("Adwaita:dark").
    std::string_view themeName;

    // The portal when it answers; else the theme's own colours (a dark ground, or else light
    // text); else its name.
    [[nodiscard]] bool isDark() const;
    // A colour's lightness, 0 for black to 1 for white: above one half, text is a dark look's.
    [[nodiscard]] static double luminance(const Color& color);
};

}  // namespace talvor
