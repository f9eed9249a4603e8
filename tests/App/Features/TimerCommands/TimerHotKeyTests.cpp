#include "App/Features/TimerCommands/TimerHotKey.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/fixtures/SteppedClock.h"
#include "tests/support/program/FakePlannerPage.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeHotKeys.h"

namespace talvor {
namespace {

using morvane::MainLoop;
using testsupport::plannerSnapshot;
using Lines = std::vector<std::string>;

struct DisplayFixture {
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakePlannerPage page{loop, log};
    testsupport::FakeHUDPanel panel{log};
    testsupport::FakeBeep beep{log};
    testsupport::FakeHotKeys keys{log};
    testsupport::SteppedClock clock{1'700'000'000};
    TimerHotKey hotKey{{page.web, panel, beep, clock}};

    void at(int millis) { loop.advance(MainLoop::Duration(millis) - loop.now()); }
};

TEST(TimerHotKey, AReleaseTogglesAndShowsWhatItDid) {
    DisplayFixture f;
    f.page.ready(plannerSnapshot({{"state", "paused"}, {"secs", 300}}));
    f.hotKey.install(f.keys);
    EXPECT_EQ(f.log.take(), (Lines{"@0 keys.bind timerToggle Super+Alt+T"}));
    f.keys.release("timerToggle");
    EXPECT_EQ(f.log.take(), (Lines{"@0 web.evaluate timerToggle()", "@0 panel.content play.fill | Resumed | 05:00 left",
                                   "@0 panel.orderFront"}));
    EXPECT_EQ(f.panel.frame, (HUDPanel::Rect{610, 751, 220, 56}));  // 1440x900 at (0, 27)
    EXPECT_EQ(f.panel.shown.iconColor, (Color{0.31, 0.275, 0.898, 1}));

    // Signed out: a beep, nothing shown.
    f.page.post(plannerSnapshot({}, {{"signedIn", false}}));
    f.keys.release("timerToggle");
    EXPECT_EQ(f.log.take(), (Lines{"@0 beep"}));
}

TEST(TimerHotKey, TheDisplayFadesOutAfterTheLastShow) {
    DisplayFixture f;
    // Shown at 0: fades from 1.4 s, out at 1.7 s.
    f.hotKey.show("play.fill", "Timer started", "25:00");
    f.at(1600);
    EXPECT_GT(f.panel.alpha(), 0);
    EXPECT_LT(f.panel.alpha(), 1);
    f.at(1800);
    EXPECT_EQ(f.log.take(), (Lines{"@0 panel.content play.fill | Timer started | 25:00", "@0 panel.orderFront",
                                   "@1700 panel.orderOut"}));

    // Again at 1.0 s after a show: one fade, 1.4 s after the second.
    f.loop.advance(MainLoop::Duration(200));  // 2000
    f.hotKey.show("pause.fill", "Paused", "24:59 left");
    f.at(3000);
    f.hotKey.show("play.fill", "Resumed", "24:59 left");
    f.at(4800);
    EXPECT_EQ(f.log.take(), (Lines{"@2000 panel.content pause.fill | Paused | 24:59 left", "@2000 panel.orderFront",
                                   "@3000 panel.content play.fill | Resumed | 24:59 left", "@3000 panel.orderFront",
                                   "@4700 panel.orderOut"}));

    // A show during the fade (which began at 6.4 s) keeps it opaque until its own hide.
    f.at(5000);
    f.hotKey.show("alarm", "Alarm stopped", std::nullopt);
    f.at(6500);
    f.hotKey.show("alarm", "Alarm stopped", "");
    EXPECT_EQ(f.panel.alpha(), 1);
    f.at(7000);
    EXPECT_EQ(f.panel.alpha(), 1);
    EXPECT_TRUE(f.panel.visible);
    f.at(9000);
    EXPECT_EQ(f.log.take(),
              (Lines{"@5000 panel.content alarm | Alarm stopped", "@5000 panel.orderFront",
                     "@6500 panel.content alarm | Alarm stopped", "@6500 panel.orderFront", "@8200 panel.orderOut"}));
    EXPECT_FALSE(f.panel.shown.detail);  // an empty detail is no detail
}

TEST(TimerHotKey, TheViewFollowsTheAppearanceAndTheFrameTheWorkArea) {
    const TimerHUDView dark = TimerHotKey::view("alarm", "Alarm stopped", "", true);
    EXPECT_FALSE(dark.detail);
    EXPECT_EQ(dark.iconColor, (Color{0.553, 0.518, 1.0, 1}));
    EXPECT_EQ(TimerHotKey::view("play.fill", "Timer started", "25:00", false).detail, "25:00");
    // A wider display stays centred; a work area off the origin moves it along.
    EXPECT_EQ(TimerHotKey::frame({1600, 0, 1920, 1080}, {301, 56}), (HUDPanel::Rect{2409.5, 904, 301, 56}));

    // Without a monitor the frame is left as it was.
    DisplayFixture f;
    f.panel.area.reset();
    f.hotKey.show("play.fill", "Timer started", std::nullopt);
    EXPECT_FALSE(f.panel.frame);
    EXPECT_TRUE(f.panel.visible);
}

// Offline or still loading, a press waits for the page as the page's other calls do: the display
// says so at once and stays, then it shows what the press did once the page is back within the
// wait, or that it could not. A second press meanwhile is the same wish: one toggle.
TEST(TimerHotKey, APressWhileThePageIsAwayWaitsForItOrSaysSo) {
    const Lines unreachable{"@20000 beep",
                            "@20000 panel.content exclamationmark.triangle.fill | Can\u2019t reach Planner | The "
                            "timer is as it was. Try again once it\u2019s back.",
                            "@20000 panel.orderFront", "@21700 panel.orderOut"};
    const Lines waiting{"@0 panel.content hourglass | Waiting for Planner\u2026", "@0 panel.orderFront"};
    for (const bool offline : {true, false}) {
        for (const bool back : {true, false}) {
            SCOPED_TRACE(std::string(offline ? "offline" : "loading") + (back ? ", back" : ", never back"));
            DisplayFixture f;
            f.page.start();
            if (offline)
                f.page.view->loadEvent(WebView::LoadEvent::failed,
                                       {WebView::LoadFailure::Domain::other, false, "no route"});
            f.loop.runUntilIdle();
            f.log.take();
            f.hotKey.install(f.keys);
            f.log.take();
            f.keys.release("timerToggle");
            EXPECT_EQ(f.log.take(), waiting);
            f.at(3000);
            f.keys.release("timerToggle");
            f.at(5000);
            EXPECT_EQ(f.log.take(), Lines{});  // no beep, no second wait, the display still there
            EXPECT_TRUE(f.panel.visible);
            EXPECT_EQ(f.panel.alpha(), 1);
            if (back) {
                f.page.finishLoad();
                f.page.post(plannerSnapshot({{"state", "paused"}, {"secs", 300}}));
                f.at(30'000);
                EXPECT_EQ(f.log.take(), (Lines{"@5200 web.evaluate timerToggle()",
                                               "@5200 panel.content play.fill | Resumed | 05:00 left",
                                               "@5200 panel.orderFront", "@6900 panel.orderOut"}));
                continue;
            }
            f.at(30'000);
            Lines seen = f.log.take();
            std::erase_if(seen, [](const std::string& line) {
                return line.find("beep") == std::string::npos && line.find("panel.") == std::string::npos;
            });
            EXPECT_EQ(seen, unreachable);
        }
    }
}

// Back within the wait but signed out: the beep, and the display that said the press waits goes.
TEST(TimerHotKey, APressThatWaitedForASignedOutPlannerBeepsAndTheDisplayGoes) {
    DisplayFixture f;
    f.page.start();
    f.loop.runUntilIdle();
    f.hotKey.install(f.keys);
    f.log.take();
    f.keys.release("timerToggle");
    f.at(1000);
    f.page.finishLoad();
    f.page.post(plannerSnapshot({}, {{"signedIn", false}}));
    f.at(30'000);
    Lines seen = f.log.take();
    std::erase_if(seen, [](const std::string& line) {
        return line.find("beep") == std::string::npos && line.find("panel.") == std::string::npos &&
               line.find("timerToggle") == std::string::npos;
    });
    // The wait's last look at 20 s finds a page still signed out.
    EXPECT_EQ(seen, (Lines{"@0 panel.content hourglass | Waiting for Planner\u2026", "@0 panel.orderFront",
                           "@20000 beep", "@20300 panel.orderOut"}));

    // The next press, the page there, is a press like any other.
    f.keys.release("timerToggle");
    EXPECT_EQ(f.log.take(), (Lines{"@30000 beep"}));
}

}  // namespace
}  // namespace talvor
