#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Color.h"

namespace talvor {

// A widget's font as its view names it ("system 12 semibold", "rounded 30 semibold
// monospacedDigit", "caption"): the size in points and the weight on the 100-900 scale.
struct FontSpec {
    double size = 13;
    int weight = 400;
    bool rounded = false;
    bool monospacedDigits = false;
};
[[nodiscard]] FontSpec parseFont(std::string_view name);

// What a drawn widget is made of, placed: each piece in points from the widget's top left, in
// drawing order (a shape before what sits on it). `target` is the index of the click target
// the piece belongs to, or -1.
struct DrawnPiece {
    enum class Kind { text, symbol, circle, ring, capsule, roundedRect, bar, progress };
    Kind kind = Kind::text;
    double x = 0, y = 0, width = 0, height = 0;
    std::string text;  // a text's words, a symbol's name
    FontSpec font;
    // A colour, else the primary or secondary text colour of the light or dark look, or the
    // look's red.
    std::optional<Color> color;
    bool secondary = false;
    bool red = false;
    double opacity = 1;
    double lineWidth = 0;  // rings
    double value = 0;      // progress, 0...1
    int lineLimit = 0;     // 0: as many lines as the height holds
};

// A widget's card in the program's light or dark look (the panels' and windows' one decision,
// `DarkLook`): its ground, the feed's colour where it gives one, and the colour of the pieces
// that name none, the theme's text where it is the look's (light on dark, dark on light), else
// the panels' text for the look. A theme that is light under a desktop that asks for dark (the
// portal's dark style over a light theme) thus gets a dark card with light text.
struct CardColours {
    Color ground, text;
};
[[nodiscard]] CardColours cardColours(bool dark, std::optional<Color> background, const Color& themeText);

// The card's text at this opacity is its secondary text: faint enough to step back, still
// 4.5:1 on either card with the panels' text or a usual theme's.
inline constexpr double kSecondaryOpacity = 0.7;

// Sizes of texts as the desktop's fonts set them, wrapped to a width when `maxWidth` > 0.
struct TextSize {
    double width = 0, height = 0;
};
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    [[nodiscard]] virtual TextSize measure(const std::string& text, const FontSpec& font, double maxWidth) const = 0;
};

}  // namespace talvor
