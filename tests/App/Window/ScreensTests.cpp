/*
 * Checks what three parts of the window show: the fills of the title band, the timed reveal of the
 * loading screen and the retry loop of the offline screen. The band test is a plain table of
 * widths and fills. The two timed tests run on a MainLoop with a virtual clock, so seconds pass
 * only as advance() moves it, and a CallLog built on the same loop stamps its entries with "@" and
 * the milliseconds. The expected lines therefore check both what happened and when.
 */
#include "App/Window/Screens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/program/FakeWebHost.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShell.h"

namespace talvor {
namespace {

using morvane::MainLoop;
using Lines = std::vector<std::string>;

// A fill is a left edge, a width and a color, and the main one across the whole band comes first.
// The sidebar width is brought into the band, so 252 on a band of 200 gives a side fill of 200,
// and the border takes the last unit of it: 200 - 1 = 199. Where the width comes out as zero, the
// side and border fills are left out.
TEST(TitleBand, FillsFollowTheSidebarWidthWithinTheBand) {
    const Color main{0.98, 0.98, 0.98, 1}, side{1, 1, 1, 1}, border{0.9, 0.9, 0.9, 1};
    using Fill = TitleBand::Fill;
    struct Case {
        const char* name;
        double sidebarWidth;
        double bandWidth;
        std::vector<Fill> fills;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"no sidebar", 0, 800, {{0, 800, main}}},
        {"a sidebar", 100, 800, {{0, 800, main}, {0, 100, side}, {99, 1, border}}},
        {"wider than the band", 252, 200, {{0, 200, main}, {0, 200, side}, {199, 1, border}}},
        {"negative", -5, 800, {{0, 800, main}}},
        {"NaN: the whole band", nan, 800, {{0, 800, main}, {0, 800, side}, {799, 1, border}}},
        {"a band of no width", 252, 0, {{0, 0, main}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chrome chrome;
        chrome.sidebarWidth = c.sidebarWidth;
        EXPECT_EQ(TitleBand::fills(chrome, c.bandWidth), c.fills);
    }
}

TEST(LoadingScreen, RevealsTheLogoTheBarAndTheHintOnTime) {
    struct Case {
        int loadMs;
        bool reduceMotion;
        Lines seen;  // the flags' changes while the screen is up: shown, bar, slow, breathe+slide
    };
    // A load of 300 ms ends before the first step at 400, so the logo is never seen. With reduced
    // motion nothing changes at 0, and the first entry comes at 400.
    const Case cases[] = {
        {300, false, {"@0 breathe slide"}},
        {2000, false, {"@0 breathe slide", "@400 shown breathe slide", "@600 shown bar breathe slide"}},
        {7000,
         false,
         {"@0 breathe slide", "@400 shown breathe slide", "@600 shown bar breathe slide",
          "@6000 shown bar slow breathe slide"}},
        {7000, true, {"@400 shown", "@600 shown bar", "@6000 shown bar slow"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loadMs);
        MainLoop loop{MainLoop::Clock::virtualTime};
        testsupport::CallLog seen{loop};
        auto flags = std::make_shared<Observed<LoadingScreen::Flags>>();
        bool up = true;
        flags->observe([&] {
            if (!up) return;
            const auto& f = flags->get();
            std::string line;
            for (const auto& [on, name] : {std::pair{f.shown, "shown"},
                                           {f.barShown, "bar"},
                                           {f.slow, "slow"},
                                           {f.breathe, "breathe"},
                                           {f.slide, "slide"}})
                if (on) line += std::string(line.empty() ? "" : " ") + name;
            seen.add(line);
        });
        auto task = morvane::spawn(LoadingScreen::reveal(flags, c.reduceMotion));
        loop.advance(MainLoop::Duration(c.loadMs));
        // Cleared before the cancel: the cancelled task still sets the flags it had not reached,
        // and they would otherwise be logged as if the screen had shown them.
        up = false;
        task.cancel();  // the page is in: the screen goes
        loop.runUntilIdle();
        EXPECT_TRUE(task.isDone());
        EXPECT_EQ(seen.take(), c.seen);
        EXPECT_TRUE(flags->get().slow);  // the task ran to its end on the model it kept
    }
    const auto light = LoadingScreen::colors(false);
    const auto dark = LoadingScreen::colors(true);
    EXPECT_EQ(light.bg, (Color{250 / 255.0, 250 / 255.0, 251 / 255.0, 1}));
    EXPECT_EQ(dark.primary, (Color{139 / 255.0, 134 / 255.0, 1, 1}));
}

TEST(OfflineScreen, LoadsAgainEveryTenSecondsWhileOffline) {
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    testsupport::FakeWebHost web{log, defaults};
    morvane::spawn(web.host.start());
    loop.runUntilIdle();
    auto fail = [&] {
        web.view->loadEvent(WebView::LoadEvent::failed, {WebView::LoadFailure::Domain::other, false, "no route"});
    };
    fail();
    // Drops the load that start() made, so that only the retries are compared.
    log.take();
    auto retrying = morvane::spawn(OfflineScreen::retry(web.host));
    loop.advance(MainLoop::Duration(10'000));
    // The retry at 10000 fails too, so the next one is due at 10000 + 10000 = 20000.
    fail();
    loop.advance(MainLoop::Duration(10'000));
    web.view->loadEvent(WebView::LoadEvent::finished);
    // Three more intervals pass after the finished load: no entry may follow, and the task must
    // have ended by itself.
    loop.advance(MainLoop::Duration(30'000));
    EXPECT_TRUE(retrying.isDone());
    EXPECT_EQ(log.take(), (Lines{"@10000 web.load http://127.0.0.1:8123/planner.html",
                                 "@20000 web.load http://127.0.0.1:8123/planner.html"}));
    // The host of the site being loaded, whichever it is.
    EXPECT_EQ(OfflineScreen::sentence("https://planner.talvor.app/"),
              "Talvor Planner opens as soon as this computer can reach planner.talvor.app.");
    EXPECT_EQ(OfflineScreen::sentence("http://127.0.0.1:9/planner.html?x"),
              "Talvor Planner opens as soon as this computer can reach 127.0.0.1.");
}

}  // namespace
}  // namespace talvor
