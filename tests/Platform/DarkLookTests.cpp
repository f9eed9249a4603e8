#include "Platform/DarkLook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "Platform/Palette.h"
#include "Platform/WidgetDrawing.h"

namespace talvor {
namespace {

constexpr Color kAdwaitaBackground{0.965, 0.961, 0.957, 1}, kAdwaitaDarkBackground{0.208, 0.208, 0.208, 1};
constexpr Color kLightText{0.933, 0.933, 0.925, 1}, kDarkText{0.180, 0.204, 0.212, 1};

// The four ways a desktop asks for a dark look, and what must not pass for one.
TEST(DarkLook, ThePortalWinsThenTheThemesOwnColoursThenItsName) {
    struct Case {
        const char* desktop;
        DarkLook look;
        bool dark;
    };
    const Case cases[] = {
        {"the portal's dark style over a light theme", {true, kAdwaitaBackground, kDarkText, "Adwaita"}, true},
        {"the portal's light style over a dark theme",
         {false, kAdwaitaDarkBackground, kLightText, "Adwaita-dark"},
         false},
        {"GTK_THEME=Adwaita:dark, no portal", {std::nullopt, kAdwaitaDarkBackground, kLightText, "Adwaita:dark"}, true},
        {"gtk-theme-name=Adwaita-dark", {std::nullopt, kAdwaitaDarkBackground, kLightText, "Adwaita-dark"}, true},
        {"a dark theme by another name",
         {std::nullopt, kAdwaitaDarkBackground, kLightText, "HighContrastInverse"},
         true},
        {"the desktop's dark variant of a light theme",
         {std::nullopt, kAdwaitaDarkBackground, kLightText, "Adwaita:dark"},
         true},
        {"a light theme", {std::nullopt, kAdwaitaBackground, kDarkText, "Adwaita"}, false},
        // GTK falls back to its light default when a theme is not installed: the name alone
        // would draw a dark ground behind GTK's dark text.
        {"a dark name that is not installed", {std::nullopt, kAdwaitaBackground, kDarkText, "Adwaita-dark"}, false},
        {"a theme without a background colour", {std::nullopt, std::nullopt, kLightText, "Custom"}, true},
        {"a theme that tells no colours", {std::nullopt, std::nullopt, std::nullopt, "Arc-Dark"}, true},
        {"a theme that tells no colours, light", {std::nullopt, std::nullopt, std::nullopt, "Arc"}, false},
        {"a name that only ends in the letters", {std::nullopt, std::nullopt, std::nullopt, "Nodark"}, false},
        {"nothing at all", {}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.look.isDark(), c.dark) << c.desktop;
}

// A widget's card wears the look the panels wear, whatever the theme GTK draws with: under the
// portal's dark style over a light theme, whose text is dark, the card is dark and its text
// light; where the theme's text is the look's, the card keeps the theme's.
TEST(DarkLook, AWidgetsCardWearsThePanelsLookWithTextThatShowsOnIt) {
    struct Case {
        const char* desktop;
        DarkLook look;
        Color themeText;
        std::optional<Color> feedGround;
        bool darkGround;
        Color text;
    };
    constexpr Color kClassGreen{0.063, 0.725, 0.506, 1};
    const Case cases[] = {
        {"the portal's dark style over a light theme",
         {true, kAdwaitaBackground, kDarkText, "Adwaita"},
         kDarkText,
         std::nullopt,
         true,
         palette::textOnDark},
        {"the portal's light style over a dark theme",
         {false, kAdwaitaDarkBackground, kLightText, "Adwaita-dark"},
         kLightText,
         std::nullopt,
         false,
         palette::textOnLight},
        {"the dark variant loaded",
         {true, kAdwaitaDarkBackground, kLightText, "Adwaita"},
         kLightText,
         {},
         true,
         kLightText},
        {"a light theme", {std::nullopt, kAdwaitaBackground, kDarkText, "Adwaita"}, kDarkText, {}, false, kDarkText},
        {"a dark theme with the feed's ground",
         {std::nullopt, kAdwaitaDarkBackground, kLightText, "Adwaita-dark"},
         kLightText,
         kClassGreen,
         true,
         kLightText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop);
        const CardColours card = cardColours(c.look.isDark(), c.feedGround, c.themeText);
        if (c.feedGround)
            EXPECT_EQ(card.ground, *c.feedGround);
        else
            EXPECT_EQ(DarkLook::luminance(card.ground) < 0.5, c.darkGround);
        EXPECT_EQ(card.text, c.text);
    }
}

// WCAG's relative luminance of an sRGB colour, and the contrast of two colours (1 to 21).
double relativeLuminance(const Color& colour) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) + 0.0722 * linear(colour.blue);
}
double contrast(const Color& a, const Color& b) {
    const double one = relativeLuminance(a), other = relativeLuminance(b);
    return (std::max(one, other) + 0.05) / (std::min(one, other) + 0.05);
}
// `colour` at `opacity` over `ground`.
Color over(const Color& colour, double opacity, const Color& ground) {
    const auto mix = [&](double top, double below) { return top * opacity + below * (1 - opacity); };
    return {mix(colour.red, ground.red), mix(colour.green, ground.green), mix(colour.blue, ground.blue), 1};
}

// The widget card's own colours meet WCAG AA for text (4.5:1) on either card: its text, the
// secondary text the drawing makes of it, with the panels' text or a usual theme's own, and the
// overdue red. The accent, the widgets' one named colour in both looks, is kept: on the light
// card its numbers and its Start (the accent on its 0.15 fill) pass; on the dark one they fall
// short of it (2.2:1 and 2.0:1), as that colour does on any dark ground.
TEST(CardColours, TheCardsOwnTextMeetsAAInBothLooks) {
    for (const bool dark : {false, true}) {
        for (const Color& themeText :
             dark ? std::vector{palette::textOnDark, kLightText} : std::vector{palette::textOnLight, kDarkText}) {
            SCOPED_TRACE(testing::Message() << (dark ? "dark" : "light") << " card, theme text " << themeText.red);
            const CardColours card = cardColours(dark, std::nullopt, themeText);
            EXPECT_GE(contrast(card.text, card.ground), 4.5);
            EXPECT_GE(contrast(over(card.text, kSecondaryOpacity, card.ground), card.ground), 4.5);
            EXPECT_GE(contrast(palette::redFor(dark), card.ground), 4.5);
        }
    }
    // The red keeps the hue of the one it replaces (#FF3B30): red the strongest, blue the weakest,
    // green above blue by the same share of the span.
    for (const Color& red : {palette::red, palette::redOnDark}) {
        EXPECT_GT(red.red, red.green);
        EXPECT_GT(red.green, red.blue);
        EXPECT_NEAR((red.green - red.blue) / (red.red - red.blue), (0.231 - 0.188) / (1 - 0.188), 0.01);
    }
    const CardColours light = cardColours(false, std::nullopt, palette::textOnLight);
    EXPECT_EQ(palette::indigo, (Color{0.31, 0.275, 0.898, 1}));
    EXPECT_GE(contrast(palette::indigo, light.ground), 4.5);
    EXPECT_GE(contrast(palette::indigo, over(palette::indigo, 0.15, light.ground)), 4.5);
}

}  // namespace
}  // namespace talvor
