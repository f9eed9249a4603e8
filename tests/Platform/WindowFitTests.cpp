/*
 * Checks that a wanted window size is cut to the screen's work area, each side on its own, and
 * left alone when there is no usable area.
 */
#include "Platform/WindowFit.h"

#include <gtest/gtest.h>

namespace talvor {
namespace {

TEST(WindowFit, TheMainWindowFitsTheWorkArea) {
    struct Case {
        const char* screen;
        std::optional<WindowFit> area;
        WindowFit minimum, first;
    };
    // In 1024x573 the wanted 900x600 loses only height, while 1280x848 is cut on both sides. A 0x0
    // area counts as no screen; cutting to it would leave a window of no size.
    const Case cases[] = {
        {"1440x900 with a top bar", WindowFit{1440, 873}, {900, 600}, {1280, 848}},
        {"1024x600 with a top bar", WindowFit{1024, 573}, {900, 573}, {1024, 573}},
        {"800x480, no panel", WindowFit{800, 480}, {800, 480}, {800, 480}},
        {"no screen", std::nullopt, {900, 600}, {1280, 848}},
        {"an empty work area", WindowFit{0, 0}, {900, 600}, {1280, 848}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowFit::within({900, 600}, c.area), c.minimum) << c.screen;
        EXPECT_EQ(WindowFit::within({1280, 848}, c.area), c.first) << c.screen;
    }
}

}  // namespace
}  // namespace talvor
