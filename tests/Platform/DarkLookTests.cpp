#include "Platform/DarkLook.h"

#include <gtest/gtest.h>

#include <optional>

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

}  // namespace
}  // namespace talvor
