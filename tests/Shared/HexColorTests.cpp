/*
 * Runs colorFromHex over a table of texts, present and absent, and compares the answer with the
 * expected Color or with none. HexSign::accepted is passed throughout, so the signed rows hold for
 * that mode.
 */
#include "Shared/HexColor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace talvor {
namespace {

TEST(HexColor, ReadsTheClassColoursThePagePosts) {
    struct Case {
        std::optional<std::string> text;
        std::optional<Color> color;
    };
    // Channels are byte values over 255 with alpha 1, so 0x1a is expected as 26 / 255.0.
    const auto rgb = [](int r, int g, int b) { return Color{r / 255.0, g / 255.0, b / 255.0, 1}; };
    // A sign takes one of the six places: "+12345" reads as 0x012345, giving 01, 23, 45, while
    // "-00000" passes because it is still zero.
    const Case cases[] = {
        {"#FFF", rgb(255, 255, 255)},
        {"#1a2b3c", rgb(0x1a, 0x2b, 0x3c)},
        {" \t#1a2b3c\u00A0\u3000", rgb(0x1a, 0x2b, 0x3c)},  // spaces of category Zs and tabs
        {"#abc", rgb(0xaa, 0xbb, 0xcc)},
        {"#+12345", rgb(0x01, 0x23, 0x45)},
        {"#-00000", rgb(0, 0, 0)},
        {"#-00001", std::nullopt},
        {"#+-1234", std::nullopt},
        {"1a2b3c", std::nullopt},
        {"#1a2b3c4d", std::nullopt},
        {"#12345", std::nullopt},
        {"#123456\n", std::nullopt},  // line breaks are not trimmed
        {"\n#123456", std::nullopt},
        {"#GGGGGG", std::nullopt},
        {"#", std::nullopt},
        {"", std::nullopt},
        {"#e\u0301e\u0301e\u0301", std::nullopt},  // three characters, but no digits
        {"#\uFF11\uFF12\uFF13", std::nullopt},     // full-width digits
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.value_or("(absent)"));
        EXPECT_EQ(colorFromHex(c.text ? std::optional<std::string_view>(*c.text) : std::nullopt, HexSign::accepted),
                  c.color);
    }
}

}  // namespace
}  // namespace talvor
