#include "Platform/StyleSheetColor.h"

#include <cmath>
#include <cstdio>

namespace talvor {

std::string rgba(const Color& color, double opacity) {
    const auto channel = [](double value) { return static_cast<int>(std::lround(value * 255)); };
    char text[96];
    std::snprintf(text, sizeof text, "rgba(%d, %d, %d, %.3f)", channel(color.red), channel(color.green),
                  channel(color.blue), color.opacity * opacity);
    return text;
}

}  // namespace talvor
