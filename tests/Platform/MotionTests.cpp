#include "Platform/Motion.h"

#include <gtest/gtest.h>

namespace talvor::motion {
namespace {

TEST(Motion, CurvesEaseAsCSSCubicBeziersDo) {
    struct Case {
        const char* curve;
        Curve c;
        double time, value;
    };
    // Values of the same curves found by a separate, finer search.
    const Case cases[] = {
        {"ease-out", kEaseOut, 0.25, 0.378138}, {"ease-out", kEaseOut, 0.5, 0.684643},
        {"ease-out", kEaseOut, 0.75, 0.906535}, {"ease-in-out", kEaseInOut, 0.25, 0.129162},
        {"ease-in-out", kEaseInOut, 0.5, 0.5},  {"sweep", {0.45, 0, 0.55, 1}, 0.25, 0.120155},
        {"ease-out", kEaseOut, -1, 0},          {"ease-out", kEaseOut, 0, 0},
        {"ease-out", kEaseOut, 1, 1},           {"ease-out", kEaseOut, 7, 1},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.c.at(c.time), c.value, 1e-6) << c.curve << " at " << c.time;
}

TEST(Motion, ATransitionRunsItsTimingAndTurnsBackFromWhereItStands) {
    Transition fade;
    EXPECT_TRUE(fade.settled(0));
    fade.to(1, 10, {0.5, kEaseOut, 0.1});
    EXPECT_EQ(fade.at(10.05), 0);  // the delay: nothing shows yet
    EXPECT_NEAR(fade.at(10.35), kEaseOut.at(0.5), 1e-9);
    EXPECT_FALSE(fade.settled(10.55));
    EXPECT_EQ(fade.at(10.6), 1);
    EXPECT_TRUE(fade.settled(10.6));

    // Asked back halfway: it leaves from where it stands, not from the end.
    Transition back;
    back.to(1, 0, {1, kEaseOut});
    const double halfway = back.at(0.5);
    back.to(0, 0.5, {0.25, kEaseOut});
    EXPECT_NEAR(back.at(0.5), halfway, 1e-9);
    EXPECT_NEAR(back.at(0.75), 0, 1e-9);
    // The same target again keeps the pace it had.
    back.to(1, 1, {1, kEaseOut});
    back.to(1, 1.5, {1, kEaseOut});
    EXPECT_NEAR(back.at(2), 1, 1e-9);

    back.jump(0.3);
    EXPECT_EQ(back.at(0), 0.3);
    EXPECT_TRUE(back.settled(0));
}

TEST(Motion, LoopsStartAgainOrRunBack) {
    const Loop sweep{1.1, {0.45, 0, 0.55, 1}, false};
    EXPECT_EQ(sweep.at(0), 0);
    EXPECT_NEAR(sweep.at(0.55), 0.5, 1e-9);
    EXPECT_NEAR(sweep.at(1.1 + 0.55), 0.5, 1e-9);
    EXPECT_NEAR(sweep.at(1.0999), 1, 1e-3);
    EXPECT_NEAR(sweep.at(1.1001), 0, 1e-3);  // from the start again

    const Loop breathe{0.7, kEaseInOut, true};
    EXPECT_NEAR(breathe.at(0.7), 1, 1e-9);
    EXPECT_NEAR(breathe.at(0.7 + 0.175), kEaseInOut.at(0.75), 1e-9);  // on its way back
    EXPECT_NEAR(breathe.at(1.4), 0, 1e-9);
    EXPECT_NEAR(breathe.at(1.4 + 0.175), kEaseInOut.at(0.25), 1e-9);
}

}  // namespace
}  // namespace talvor::motion
