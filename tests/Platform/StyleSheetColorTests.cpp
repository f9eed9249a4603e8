#include "Platform/StyleSheetColor.h"

#include <gtest/gtest.h>

namespace talvor {
namespace {

// Each channel rounds to its nearest step (0.07 is 17.85: 18, not 17), and the opacity asked
// for scales the colour's own.
TEST(StyleSheetColor, StyleSheetTextRoundsEachChannelAndScalesTheOpacity) {
    const struct {
        Color color;
        double opacity;
        const char* text;
    } cases[] = {
        {{0.07, 0.07, 0.08, 1}, 1, "rgba(18, 18, 20, 1.000)"},
        {{0.5, 0.25, 1, 1}, 0.6, "rgba(128, 64, 255, 0.600)"},
        {{0, 0, 0, 0.5}, 0.5, "rgba(0, 0, 0, 0.250)"},
        {{1, 1, 1, 0}, 1, "rgba(255, 255, 255, 0.000)"},
    };
    for (const auto& c : cases) EXPECT_EQ(rgba(c.color, c.opacity), c.text);
}

}  // namespace
}  // namespace talvor
