/*
 * Checks the idle watcher on a virtual clock: a fake page posts timer snapshots, a fake presence
 * tells the idle time and sends sleep, lock and display events, and the watcher's pauses, prompts
 * and corrections come back as time-stamped log lines. The usual path is that the last input grows
 * old, the page is told to pause, a paused snapshot confirms it, fresh input brings the prompt,
 * and a button closes it and sends a correction. Taking the log empties it, so an expectation
 * covers only what was logged since the last take.
 */
#include "App/Features/FocusGuard/IdleWatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fixtures/SteppedClock.h"
#include "tests/support/program/FakePlannerPage.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakePresence.h"

namespace talvor {
namespace {

using morvane::JSONObject;
using morvane::MainLoop;
using testsupport::plannerSnapshot;
using Lines = std::vector<std::string>;
using Event = Presence::Event;

const JSONObject kRunning{{"state", "running"}, {"running", true}};
const JSONObject kPaused{{"state", "paused"}, {"running", false}};
// Log lines without their time: stamp() puts that in front. The prompt's text starts after the
// minutes, which the tests work out for themselves.
const std::string kPause = std::string("web.evaluate ") + IdleWatcher::kPauseScript;
const std::string kPrompt =
    "| Your study timer paused itself. Should that time count? | [Count It] [Remove Away Time*]";

// Members are built top to bottom and destroyed bottom to top: the loop and the log come first
// because the fakes are made from them, and the watcher goes before the services it was given.
struct IdleFixture {
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakePlannerPage page{loop, log};
    testsupport::FakePresence presence;
    testsupport::FakeNotePanel panel{log};
    double lastInput = 0;  // seconds on the loop's clock
    testsupport::LoopClock wallClock{loop, 0.0};
    std::optional<IdleWatcher> watcher;

    // The page is ready with its snapshot before the watcher is installed, and the lines of that
    // start are dropped.
    explicit IdleFixture(const JSONObject& timer = kRunning, const JSONObject& top = {}) {
        page.ready(plannerSnapshot(timer, top));
        log.take();
        // Worked out whenever it is asked for: moving the clock alone makes the student idle, and
        // setting lastInput alone brings them back.
        presence.idle = [this] { return seconds() - lastInput; };
        watcher.emplace(IdleWatcher::Services{page.web, page.defaults, presence, panel, wallClock});
        watcher->install();
    }
    [[nodiscard]] double seconds() const { return static_cast<double>(loop.now().count()) / 1000; }
    // Moves the clock to `at` seconds, running what falls due.
    void at(double at) { loop.advance(MainLoop::Duration(static_cast<std::int64_t>(at * 1000)) - loop.now()); }
    // Runs what falls due up to `when` before the input counts, so polls on the way still see the
    // old idle time.
    void input(double when) {
        at(when);
        lastInput = when;
    }
    // Also drops lines logged before the post; what a test means to check must be taken first.
    void post(const JSONObject& timer) {
        page.post(plannerSnapshot(timer));
        log.take();
    }
};

std::string stamp(double seconds, const std::string& line) {
    return "@" + std::to_string(static_cast<std::int64_t>(seconds * 1000)) + " " + line;
}

// With no idleMinutes set, the threshold is 300 s, looked at every 10 s.
TEST(IdleWatcher, PausesAtTheFirstPollPastTheThresholdThenPromptsOnReturn) {
    struct Case {
        double lastInput, pausedAt;
    };
    // 299 s without input at the poll of 300 s is not yet away.
    for (const Case& c : {Case{0, 300}, Case{1, 310}}) {
        SCOPED_TRACE(c.lastInput);
        IdleFixture f;
        f.input(c.lastInput);
        f.at(c.pausedAt - 0.001);
        EXPECT_EQ(f.log.take(), Lines{});
        f.at(c.pausedAt);
        EXPECT_EQ(f.log.take(), Lines{stamp(c.pausedAt, kPause)});
        f.at(c.pausedAt + 60);
        EXPECT_EQ(f.log.take(), Lines{});  // no snapshot shows the pause yet, but within 60 s of it: waits

        // The page paused; the student is back only once input is under 5 s old.
        f.post(kPaused);
        f.at(c.pausedAt + 200);
        EXPECT_EQ(f.log.take(), Lines{});
        // Four seconds old at the poll that follows, so under the limit of 5 s.
        f.input(c.pausedAt + 206);
        f.at(c.pausedAt + 210);
        // The prompt counts from the last input to the return: in the first case 510 s, or 8.5
        // min, shown as 9.
        const std::int64_t minutes = IdleWatcher::promptMinutes(c.pausedAt + 210 - c.lastInput);
        EXPECT_EQ(f.log.take(), Lines{stamp(c.pausedAt + 210, "note.show You were away for " + std::to_string(minutes) +
                                                                  " min " + kPrompt)});
        f.at(c.pausedAt + 300);
        EXPECT_EQ(f.log.take(), Lines{});  // one prompt at a time

        f.panel.press("Remove Away Time");
        // Only the time from the last input to the pause, 300 s and 309 s, is given back: the
        // timer stood still after that.
        const auto away = static_cast<std::int64_t>(c.pausedAt - c.lastInput);
        EXPECT_EQ(f.log.take(), (Lines{stamp(c.pausedAt + 300, "note.close"),
                                       stamp(c.pausedAt + 300, "web.evaluate " + IdleWatcher::removeScript(away))}));
        // The first answer used the prompt up; a second must not give the time back twice.
        f.panel.press("Remove Away Time");
        EXPECT_EQ(f.log.take(), Lines{});
    }
    // Spelled out because the other checks build their expected lines from these same functions.
    // Removing adds to the seconds left, up to the total; counting takes from them but leaves at
    // least 1. Both act only on a timer still paused, then set it running.
    EXPECT_EQ(IdleWatcher::removeScript(300),
              "if (timerUIState() === 'paused') { _timerSecs = Math.min(_timerTotal, _timerSecs + 300); "
              "timerSaveState(); timerRenderUI(); timerToggle(); }");
    EXPECT_EQ(IdleWatcher::keepScript(755),
              "if (timerUIState() === 'paused') { _timerSecs = Math.max(1, _timerSecs - 755); "
              "timerSaveState(); timerRenderUI(); timerToggle(); }");
}

// A page still loading may already have posted a running timer; the pause it cannot take yet
// is taken at the first poll once it can.
TEST(IdleWatcher, APausePollWhileThePageLoadsIsTakenAtTheNextPollOnceLoaded) {
    IdleFixture f;
    f.page.web.load();
    f.loop.runUntilIdle();
    f.post(kRunning);
    f.log.take();
    // The page's own load retries log as well; only the pause matters here.
    const auto pauses = [&] {
        Lines found;
        for (const auto& line : f.log.take())
            if (line.ends_with(kPause)) found.push_back(line);
        return found;
    };
    f.at(300);
    EXPECT_EQ(pauses(), Lines{});
    f.page.finishLoad();
    // The load's end sends no pause by itself; the next poll does.
    f.at(310);
    EXPECT_EQ(pauses(), Lines{stamp(310, kPause)});
}

TEST(IdleWatcher, CountItTakesThePausedSecondsRoundedHalfAway) {
    IdleFixture f;
    f.at(300);
    f.post(kPaused);
    f.input(306);
    f.at(310);
    f.log.take();
    // Paused at 300, so 754.5 s were spent paused, and the half rounds up to 755.
    f.at(1054.5);
    f.panel.press("Count It");
    EXPECT_EQ(f.log.take(),
              (Lines{stamp(1054.5, "note.close"), stamp(1054.5, "web.evaluate " + IdleWatcher::keepScript(755))}));
}

TEST(IdleWatcher, PromptMinutesRoundHalvesAwayAndNeverFallBelowOne) {
    // 150 s is 2.5 min and gives 3, where rounding to even would give 2; 20 s and 0 s would round
    // to 0 and are raised to 1.
    const std::pair<double, std::int64_t> cases[] = {{89, 1}, {90, 2}, {20, 1}, {0, 1}, {149, 2}, {150, 3}};
    for (const auto& [seconds, minutes] : cases) EXPECT_EQ(IdleWatcher::promptMinutes(seconds), minutes) << seconds;
}

TEST(IdleWatcher, SleepAndLockPauseAtOnceFromTheLastInputAndASecondLockMovesNothing) {
    IdleFixture f;
    f.input(60);
    f.at(100);
    // Only 40 s idle: sleep does not wait for the threshold.
    f.presence.send(Event::willSleep);
    EXPECT_EQ(f.log.take(), Lines{stamp(100, kPause)});
    f.post(kPaused);
    f.at(105);
    f.presence.send(Event::screenLocked);
    f.at(1000);
    // Set once the poll at 1000 has run, so it is the wake that finds input 1 s old and asks at
    // once.
    f.lastInput = 999;
    EXPECT_EQ(f.log.take(), Lines{});
    f.presence.send(Event::didWake);
    EXPECT_EQ(f.log.take(), Lines{stamp(1000, "note.show You were away for 16 min " + kPrompt)});
    f.panel.press("Remove Away Time");
    // From the input at 60 to the sleep at 100; counted to the lock at 105 it would be 45.
    EXPECT_EQ(f.log.take()[1], stamp(1000, "web.evaluate " + IdleWatcher::removeScript(40)));
}

// The displays sleeping (at the desktop's timeout, or turned off by a key) is leaving now; their
// waking is a check, as the machine's.
TEST(IdleWatcher, TheDisplaysSleepingPausesAtOnceAndTheirWakingBringsThePrompt) {
    IdleFixture f;
    f.input(30);
    f.at(90);
    f.presence.send(Event::displaysSlept);
    EXPECT_EQ(f.log.take(), Lines{stamp(90, kPause)});
    f.post(kPaused);
    f.at(400);
    f.lastInput = 400;
    f.presence.send(Event::displaysWoke);
    // 370 s since the input at 30 shows as 6 min, while the removal below covers only the 60 s up
    // to the pause at 90.
    EXPECT_EQ(f.log.take(), Lines{stamp(400, "note.show You were away for 6 min " + kPrompt)});
    f.panel.press("Remove Away Time");
    EXPECT_EQ(f.log.take()[1], stamp(400, "web.evaluate " + IdleWatcher::removeScript(60)));
}

TEST(IdleWatcher, NoAbsenceWithoutAFocusRunOnThisDeviceOrWithDetectionOff) {
    struct Case {
        const char* name;
        JSONObject timer, top;
        std::optional<Defaults::Value> idleMinutes;
    };
    // An empty idleMinutes keeps the default threshold. The last value is the smallest number of
    // minutes whose seconds overflow 64 bits; it must not wrap round into a short threshold.
    const Case cases[] = {
        {"break", {{"state", "running"}, {"kind", "break"}}, {}, {}},
        {"other device", {{"state", "running"}, {"mine", false}}, {}, {}},
        {"locked", kRunning, {{"locked", true}}, {}},
        {"signed out", kRunning, {{"signedIn", false}}, {}},
        {"not running", kPaused, {}, {}},
        {"off", kRunning, {}, std::int64_t{0}},
        {"negative", kRunning, {}, std::int64_t{-2}},
        {"threshold past 64 bits", kRunning, {}, std::numeric_limits<std::int64_t>::max() / 60 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IdleFixture f(c.timer, c.top);
        if (c.idleMinutes) f.page.defaults.values["idleMinutes"] = *c.idleMinutes;
        f.at(100);
        f.presence.send(Event::willSleep);
        f.presence.send(Event::displaysSlept);
        f.presence.send(Event::screenLocked);
        f.at(3600);
        EXPECT_EQ(f.log.take(), Lines{});
    }
}

TEST(IdleWatcher, AnUnconfirmedPauseIsForgottenOnlyPastSixtySeconds) {
    struct Case {
        double pausedSnapshotAt;
        bool prompts;
    };
    // With the snapshot at 361, the poll at 360 is exactly 60 s past the pause and still keeps it.
    // The poll at 370 then finds input 2 s old and asks about 370 s, shown as 6 min.
    for (const Case& c : {Case{361, true}, Case{371, false}}) {
        SCOPED_TRACE(c.pausedSnapshotAt);
        IdleFixture f;
        f.at(300);
        f.log.take();
        f.at(c.pausedSnapshotAt);
        f.post(kPaused);
        f.lastInput = 368;
        f.at(c.pausedSnapshotAt + 9);
        const Lines shown{stamp(370, "note.show You were away for 6 min " + kPrompt)};
        EXPECT_EQ(f.log.take(), c.prompts ? shown : Lines{});
    }
}

TEST(IdleWatcher, AResumeInThePageClosesThePromptAndCorrectsNothing) {
    IdleFixture f;
    f.at(300);
    f.post(kPaused);
    f.input(306);
    f.at(310);
    f.log.take();
    f.post(kRunning);
    // The prompt closes at the poll that finds the timer running, and its buttons do nothing from
    // then on.
    f.at(320);
    EXPECT_EQ(f.log.take(), Lines{stamp(320, "note.close")});
    f.panel.press("Count It");
    f.panel.press("Remove Away Time");
    EXPECT_EQ(f.log.take(), Lines{});
}

TEST(IdleWatcher, APageThatIsNotReadyGetsNoScriptAndTheButtonsOutliveTheWatcher) {
    {
        IdleFixture f;
        f.at(300);
        f.post(kPaused);
        f.input(306);
        f.at(310);
        f.log.take();
        // The page reloads under an open prompt: the button still closes the note, but no
        // correction is sent.
        f.page.web.load();
        f.loop.runUntilIdle();
        f.log.take();
        f.panel.press("Count It");
        EXPECT_EQ(f.log.take(), Lines{stamp(310, "note.close")});
    }
    IdleFixture g;
    g.at(300);
    g.post(kPaused);
    g.input(306);
    g.at(310);
    g.log.take();
    // The panel still holds the button actions. A press must do nothing now, and no poll may act
    // up to 400.
    g.watcher.reset();
    g.panel.press("Count It");
    g.at(400);
    EXPECT_EQ(g.log.take(), Lines{});
}

}  // namespace
}  // namespace talvor
