#pragma once

#include <string>

#include "Platform/Color.h"

namespace talvor {

// The colour as a style sheet's "rgba(r, g, b, a)": each channel rounded to the nearest of 0 to
// 255, the alpha the colour's opacity times `opacity`, to three places.
[[nodiscard]] std::string rgba(const Color& color, double opacity = 1);

}  // namespace talvor
