#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Color.h"

namespace talvor {

// A colour the page reports, components as given (not clamped): "rgb…" (lower case) with at
// least three numbers, the first three over 255, the fourth as opacity (else 1). Numbers are the
// runs of digits and points; any other character separates them, so "-5" reads 5 and "50%"
// reads 50; a run such as "1.2.3" is skipped. Anything else (hex, names, hsl) gives no colour.
[[nodiscard]] std::optional<Color> readCSSColor(std::string_view css);

// The window colours the page reports; a NaN width equals nothing.
struct Chrome {
    double sidebarWidth = 252;
    Color sidebarBg{1, 1, 1, 1};
    Color sidebarBorder{0.9, 0.9, 0.9, 1};
    Color mainBg{0.98, 0.98, 0.98, 1};
    bool dark = false;
    std::string theme = "system";
    friend bool operator==(const Chrome&, const Chrome&) = default;
};

}  // namespace talvor
