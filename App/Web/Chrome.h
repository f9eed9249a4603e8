#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talvor {

// An sRGB colour, components as given (not clamped).
struct CSSColor {
    double red = 0, green = 0, blue = 0, alpha = 1;

    // "rgb…" (lower case) with at least three numbers: the first three over 255, the fourth
    // as alpha (else 1). Numbers are the runs of digits and points; any other character
    // separates them, so "-5" reads 5 and "50%" reads 50; a run such as "1.2.3" is skipped.
    // Anything else (hex, names, hsl) gives no colour.
    [[nodiscard]] static std::optional<CSSColor> parse(std::string_view css);
    friend bool operator==(const CSSColor&, const CSSColor&) = default;
};

// The window colours the page reports; a NaN width equals nothing.
struct Chrome {
    double sidebarWidth = 252;
    CSSColor sidebarBg{1, 1, 1, 1};
    CSSColor sidebarBorder{0.9, 0.9, 0.9, 1};
    CSSColor mainBg{0.98, 0.98, 0.98, 1};
    bool dark = false;
    std::string theme = "system";
    friend bool operator==(const Chrome&, const Chrome&) = default;
};

}  // namespace talvor
