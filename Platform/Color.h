#pragma once

namespace talvor {

// A colour in the sRGB space, each component from 0 to 1.
struct Color {
    double red = 0, green = 0, blue = 0, opacity = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace talvor
