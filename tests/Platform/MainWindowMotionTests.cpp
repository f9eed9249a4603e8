#include "Platform/MainWindowMotion.h"

#include <gtest/gtest.h>

namespace talvor {
namespace {

using Loading = MainWindowView::Loading;

Loading flags(bool shown, bool bar, bool slow, bool moving) {
    Loading loading;
    loading.shown = shown;
    loading.barShown = bar;
    loading.slow = slow;
    loading.moving = moving;
    return loading;
}

// The loading screen as its timeline sets it: moving at once, shown at 0.4 s, the bar at 0.6 s
// and the hint at 6.0 s.
MainWindowMotion loadingFrom(double start, bool moving) {
    MainWindowMotion motion;
    motion.showLoading(flags(false, false, false, false), start);
    motion.showLoading(flags(false, false, false, moving), start);
    motion.showLoading(flags(true, false, false, moving), start + 0.4);
    motion.showLoading(flags(true, true, false, moving), start + 0.6);
    return motion;
}

TEST(MainWindowMotion, TheLoadingScreenFadesInBreathesAndSweepsUntilItGoes) {
    MainWindowMotion motion = loadingFrom(100, true);
    EXPECT_EQ(motion.at(100.3).loading, 0);
    MainWindowMotion unseen;
    unseen.showLoading(flags(false, false, false, true), 100);
    EXPECT_TRUE(unseen.settled(100.3));                                     // nothing to draw before it shows
    EXPECT_NEAR(motion.at(100.5).loading, motion::kEaseOut.at(0.5), 1e-9);  // 0.2 s in
    EXPECT_EQ(motion.at(100.6).loading, 1);
    EXPECT_EQ(motion.at(100.6).bar, 0);
    EXPECT_EQ(motion.at(100.8).bar, 1);

    // The logo swells to 1.03 in 0.7 s and back in as long; the highlight runs from just
    // before the track to just past it in 1.1 s, then again.
    EXPECT_NEAR(motion.at(100).logoScale, 1, 1e-9);
    EXPECT_NEAR(motion.at(100.7).logoScale, 1.03, 1e-9);
    EXPECT_NEAR(motion.at(101.4).logoScale, 1, 1e-9);
    EXPECT_NEAR(motion.at(100).highlight, -22.4, 1e-9);
    EXPECT_NEAR(motion.at(100.55).highlight, 16.8, 1e-9);
    EXPECT_NEAR(motion.at(101.65).highlight, 16.8, 1e-6);
    EXPECT_FALSE(motion.settled(130));  // it moves as long as it is up

    motion.showLoading(flags(true, true, true, true), 106);
    EXPECT_NEAR(motion.at(106.15).hint, motion::kEaseOut.at(0.5), 1e-9);
    EXPECT_EQ(motion.at(106.3).hint, 1);

    // Ready: it fades out over 0.25 s, still moving, then everything rests.
    motion.showPage(107);
    EXPECT_NEAR(motion.at(107.125).loading, 1 - motion::kEaseOut.at(0.5), 1e-9);
    EXPECT_FALSE(motion.settled(107.2));
    EXPECT_EQ(motion.at(107.25).loading, 0);
    EXPECT_TRUE(motion.settled(107.25));
}

// The loading screen's ground is there from its first frame, the window's first at the start:
// only what stands on it waits its 0.4 s. It goes with the screen, from the offline one too.
TEST(MainWindowMotion, TheLoadingScreensGroundIsThereFromItsFirstFrame) {
    MainWindowMotion motion;
    motion.showLoading(flags(false, false, false, true), 10);
    motion.windowMade(10);
    EXPECT_EQ(motion.at(10).ground, 1);
    EXPECT_EQ(motion.at(10).loading, 0);
    EXPECT_TRUE(motion.settled(10.1));  // nothing moves on it yet
    motion.showPage(11);
    EXPECT_NEAR(motion.at(11.125).ground, 1 - motion::kEaseOut.at(0.5), 1e-9);
    EXPECT_EQ(motion.at(11.25).ground, 0);
    motion.showLoading(flags(false, false, false, true), 12);
    EXPECT_EQ(motion.at(12).ground, 1);
    motion.showOffline(13);
    EXPECT_EQ(motion.at(13.25).ground, 0);
    EXPECT_TRUE(motion.settled(13.25));
}

TEST(MainWindowMotion, WithoutMotionTheLoadingScreenOnlyFades) {
    MainWindowMotion motion = loadingFrom(0, false);
    for (double now : {0.0, 0.35, 0.7, 1.0, 2.2}) {
        EXPECT_EQ(motion.at(now).logoScale, 1) << now;
    }
    EXPECT_NEAR(motion.at(0.5).loading, motion::kEaseOut.at(0.5), 1e-9);
    EXPECT_TRUE(motion.settled(0.8));  // nothing to draw until the next change
}

TEST(MainWindowMotion, ANewLoadingScreenStartsWithItsBarAndHintUnseen) {
    MainWindowMotion motion = loadingFrom(0, true);
    motion.showLoading(flags(true, true, true, true), 6);
    motion.showOffline(7);
    EXPECT_NEAR(motion.at(7.125).offline, motion::kEaseOut.at(0.5), 1e-9);
    EXPECT_EQ(motion.at(7.25).loading, 0);
    EXPECT_TRUE(motion.settled(7.25));
    motion.showLoading(flags(false, false, false, true), 8);
    EXPECT_EQ(motion.at(8).bar, 0);
    EXPECT_EQ(motion.at(8).hint, 0);
    EXPECT_NEAR(motion.at(8.7).logoScale, 1.03, 1e-9);  // breathing from this screen's start
    EXPECT_EQ(motion.at(8.25).offline, 0);
}

TEST(MainWindowMotion, TheWelcomesHeadingAndButtonComeInAMomentAfterIt) {
    struct Case {
        const char* name;
        bool rises;
        double drop;  // halfway in
    };
    for (const Case c : {Case{"rising", true, 8 * (1 - motion::kEaseOut.at(0.5))}, Case{"fading only", false, 0}}) {
        MainWindowMotion motion;
        motion.showWelcome(c.rises, 10);
        EXPECT_EQ(motion.at(10).welcome, 1) << c.name;  // it covers the window at once
        EXPECT_EQ(motion.at(10.1).welcomeContent, 0) << c.name;
        EXPECT_EQ(motion.at(10.1).headingDrop, c.rises ? 8 : 0) << c.name;
        EXPECT_NEAR(motion.at(10.35).welcomeContent, motion::kEaseOut.at(0.5), 1e-9) << c.name;
        EXPECT_NEAR(motion.at(10.35).headingDrop, c.drop, 1e-9) << c.name;
        // Shown again with new colours: no new entrance.
        motion.showWelcome(c.rises, 10.4);
        EXPECT_EQ(motion.at(10.6).welcomeContent, 1) << c.name;
        EXPECT_EQ(motion.at(10.6).headingDrop, 0) << c.name;

        motion.hideWelcome(11);
        EXPECT_NEAR(motion.at(11.15).welcome, 1 - motion::kEaseOut.at(0.5), 1e-9) << c.name;
        EXPECT_EQ(motion.at(11.3).welcome, 0) << c.name;
    }
}

TEST(MainWindowMotion, ANewWindowShowsItsScreensAtOnceAndTheWelcomeComesInAfresh) {
    MainWindowMotion motion;
    motion.showOffline(0);
    motion.showWelcome(true, 0);
    motion.windowMade(5);
    EXPECT_EQ(motion.at(5).offline, 1);
    EXPECT_EQ(motion.at(5).welcome, 1);
    EXPECT_EQ(motion.at(5.05).welcomeContent, 0);
    EXPECT_EQ(motion.at(5.6).welcomeContent, 1);
    EXPECT_TRUE(motion.settled(5.6));
}

}  // namespace
}  // namespace talvor
