#pragma once

#include <optional>
#include <string_view>

namespace talvor {

// An sRGB colour of the widgets' views, components 0...1.
struct Color {
    double red = 0, green = 0, blue = 0, opacity = 1;

    // A feed colour "#10B981" or "#abc", blanks (tab and space separators) trimmed at both ends,
    // line breaks not; none for anything else, an absent text included.
    [[nodiscard]] static std::optional<Color> hexString(std::optional<std::string_view> text);
    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace talvor
