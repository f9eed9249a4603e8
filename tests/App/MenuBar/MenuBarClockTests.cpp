#include "App/MenuBar/MenuBarClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/fixtures/SteppedClock.h"
#include "tests/support/program/FakePlannerPage.h"
#include "tests/support/services/CallLog.h"

namespace talvor {
namespace {

using morvane::JSONObject;
using morvane::MainLoop;
using Lines = std::vector<std::string>;

// The wall clock of the virtual loop: 1e12 ms since 1970 when the loop starts.
constexpr double kStart = 1e12;

struct ClockFixture {
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakePlannerPage page{loop, log};
    testsupport::LoopClock wallClock{loop, kStart / 1000};
    MenuBarClock clock{page.web, wallClock};

    void runningUntil(double endAt) {
        page.post(testsupport::plannerSnapshot({{"running", true}, {"state", "running"}, {"endAt", endAt}}));
    }
    void seconds(int count) { loop.advance(MainLoop::Duration(1000 * count)); }
};

const std::string kNudge = std::string("web.evaluate ") + MenuBarClock::kTickScript;

TEST(MenuBarClock, TicksEachSecondWithNothingSentWithoutASnapshot) {
    ClockFixture f;
    f.page.start();
    int changes = 0;
    f.clock.now().observe([&] { ++changes; });
    const auto created = f.clock.now().get();
    f.loop.advance(MainLoop::Duration(999));
    EXPECT_EQ(changes, 0);
    f.seconds(3);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(f.clock.now().get() - created, std::chrono::milliseconds(3000));
    EXPECT_EQ(f.log.take(), Lines{});
}

TEST(MenuBarClock, NudgesThePageOnceForEachEndThatPasses) {
    ClockFixture f;
    f.page.ready();
    // Ends 2.5 s from now: the tick at 3 s is the first after it; the same end is not nudged again.
    f.runningUntil(kStart + 2500);
    f.seconds(5);
    EXPECT_EQ(f.log.take(), (Lines{"@3000 " + kNudge}));

    // A new run with another end is nudged in its turn.
    f.runningUntil(kStart + 6000);
    f.seconds(3);
    EXPECT_EQ(f.log.take(), (Lines{"@6000 " + kNudge}));

    // Paused, or no end: never, whatever the time.
    f.page.post(testsupport::plannerSnapshot({{"running", false}, {"state", "paused"}, {"endAt", kStart}}));
    f.seconds(2);
    f.runningUntil(0);
    f.seconds(2);
    f.runningUntil(-5);
    f.seconds(2);
    EXPECT_EQ(f.log.take(), Lines{});
}

TEST(MenuBarClock, AnEndThatPassesWhileThePageLoadsIsNeverNudged) {
    ClockFixture f;
    f.page.start();
    f.runningUntil(kStart + 500);
    f.seconds(2);
    f.page.finishLoad();
    f.seconds(3);
    EXPECT_EQ(f.log.take(), Lines{});
    // The next run is nudged as usual.
    f.runningUntil(kStart + 5500);
    f.seconds(2);
    EXPECT_EQ(f.log.take(), (Lines{"@6000 " + kNudge}));
}

}  // namespace
}  // namespace talvor
