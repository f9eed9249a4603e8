/*
 * Decides between a dark and a light look from the first source that has an answer, falling back
 * from reported scheme to colours to name.
 */
#include "Platform/DarkLook.h"

#include "Morvane/JSON/ASCII.h"

namespace talvor {

namespace {

bool namedDark(std::string_view name) {
    // Keeps the subtractions below from wrapping; a bare "dark" has no separator and doesn't
    // count.
    if (name.size() < 5) return false;
    const char separator = name[name.size() - 5];
    if (separator != '-' && separator != ':' && separator != '_') return false;
    return morvane::ascii::equalsCaseless(name.substr(name.size() - 4), "dark");
}

}  // namespace

bool DarkLook::isDark() const {
    if (portalDark) return *portalDark;
    if (themeBackground) return luminance(*themeBackground) < 0.5;
    if (themeText) return luminance(*themeText) > 0.5;
    return namedDark(themeName);
}

double DarkLook::luminance(const Color& color) {
    return 0.2126 * color.red + 0.7152 * color.green + 0.0722 * color.blue;
}

}  // namespace talvor
