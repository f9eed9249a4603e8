/*
 * Builds the colour text from rounded channels and a fixed-point alpha; a channel of 0.5 gives
 * 127.5, which `lround` takes to 128.
 */
#include "Platform/StyleSheetColor.h"

#include <cmath>

#include "Morvane/JSON/DecimalText.h"

namespace talvor {

std::string rgba(const Color& color, double opacity) {
    const auto channel = [](double value) { return std::to_string(std::lround(value * 255)); };
    return "rgba(" + channel(color.red) + ", " + channel(color.green) + ", " + channel(color.blue) + ", " +
           morvane::decimal::fixed(color.opacity * opacity, 3) + ")";
}

}  // namespace talvor
