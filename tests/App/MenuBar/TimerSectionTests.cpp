/*
 * Checks which controls the timer section offers for a timer's state, and what pressing them sends
 * to the page. The first two tests need no page: they build a snapshot, pass it to make with two
 * flags and compare the View that comes back. The last two press buttons against a fake page on a
 * virtual clock and read the scripts back from the CallLog, which the page and the test share.
 * pressMain also returns whether the panel is to close, so its test checks that answer beside the
 * scripts.
 */
#include "App/MenuBar/TimerSection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Timer/TimerScripts.h"
#include "tests/support/program/FakePlannerPage.h"
#include "tests/support/services/CallLog.h"

namespace talvor {
namespace {

using morvane::MainLoop;
using Lines = std::vector<std::string>;
using Key = TimerSection::Button::Key;

// canMore counts only while the alarm rings, so it can default to true: the quiet rows of the
// first table pass true and still expect no More button.
PlannerSnapshot::Timer timerOf(const char* state, bool ringing, bool canMore = true) {
    PlannerSnapshot::Timer timer;
    timer.state = state;
    timer.ringing = ringing;
    timer.canMore = canMore;
    timer.kind = "focus";
    return timer;
}

TEST(TimerSection, ShowsTheButtonsOfEachTimerState) {
    struct Case {
        const char* state;
        bool ringing, canMore;
        // End and Discard share one column because they come and go together.
        bool lengths, more, endAndDiscard;
        const char* main;
        const char* symbol;
        Key key;
        const char* displayState;
    };
    // A ringing alarm overrides the state for the main button, its key and the display state, and
    // takes the lengths away. End and Discard still follow the state underneath: ringing over
    // "running" keeps them, ringing over "ready" has none. The two ringing "ready" rows differ
    // only in canMore, which alone decides More there.
    const Case cases[] = {
        {"ready", false, true, true, false, false, "Start", "play.fill", Key::returnKey, "ready"},
        {"running", false, true, false, false, true, "Pause", "pause.fill", Key::returnKey, "running"},
        {"paused", false, true, false, false, true, "Resume", "play.fill", Key::returnKey, "paused"},
        {"break", false, true, false, false, true, "Start", "play.fill", Key::returnKey, "break"},
        {"ready", true, true, false, true, false, "Stop Alarm", "bell.slash.fill", Key::escape, "ringing"},
        {"ready", true, false, false, false, false, "Stop Alarm", "bell.slash.fill", Key::escape, "ringing"},
        {"running", true, true, false, true, true, "Stop Alarm", "bell.slash.fill", Key::escape, "ringing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state) + (c.ringing ? " ringing" : "") + (c.canMore ? "" : " no more"));
        PlannerSnapshot snapshot;
        snapshot.timer = timerOf(c.state, c.ringing, c.canMore);
        const TimerSection::View view = TimerSection::make(snapshot, false, true);
        EXPECT_EQ(view.lengths, c.lengths);
        // The custom length follows the lengths only because make's last flag is true here; the
        // next test passes false and gets none even when ready.
        EXPECT_EQ(view.customLength, c.lengths);
        EXPECT_EQ(view.more.has_value(), c.more);
        EXPECT_EQ(view.end.has_value(), c.endAndDiscard);
        EXPECT_EQ(view.discard.has_value(), c.endAndDiscard);
        EXPECT_EQ(view.main.title, c.main);
        EXPECT_EQ(view.main.symbol, c.symbol);
        EXPECT_EQ(view.main.key, c.key);
        EXPECT_EQ(view.displayState, c.displayState);
    }
}

TEST(TimerSection, TitlePickersAndTint) {
    PlannerSnapshot snapshot;
    snapshot.timer = timerOf("ready", false);
    snapshot.timer.asgnChoices = {{"a1", "Lab report"}};
    snapshot.timer.classId = "c9";
    TimerSection::View view = TimerSection::make(snapshot, false, false);
    EXPECT_FALSE(view.title);
    EXPECT_FALSE(view.classPicker);
    // Assignment choices alone bring no picker: the timer's classId must also name a listed class,
    // and "c9" names none.
    EXPECT_FALSE(view.assignmentPicker);
    EXPECT_FALSE(view.customLength);
    EXPECT_EQ(view.tint, (Color{0.31, 0.275, 0.898, 1}));
    // The second argument picks the appearance, here the dark one with its lighter indigo.
    EXPECT_EQ(TimerSection::make(snapshot, true, false).tint, (Color{0.553, 0.518, 1.0, 1}));

    // Classes, but none named by the timer: the class picker alone.
    snapshot.classes = {{"c1", "Chemistry", "#0a0"}};
    snapshot.timer.sessionTitle = "Essay draft";
    view = TimerSection::make(snapshot, false, false);
    EXPECT_EQ(view.title, "Essay draft");
    EXPECT_TRUE(view.classPicker);
    EXPECT_FALSE(view.assignmentPicker);
    snapshot.timer.classId = "c1";
    EXPECT_TRUE(TimerSection::make(snapshot, false, false).assignmentPicker);

    // A break is green in both appearances.
    snapshot.timer.kind = "break";
    // The tint follows the timer's kind, not its state, which is still "ready" here.
    EXPECT_EQ(TimerSection::make(snapshot, false, false).tint, (Color{0.204, 0.78, 0.349, 1}));
    EXPECT_EQ(TimerSection::make(snapshot, true, false).tint, (Color{0.188, 0.82, 0.345, 1}));
}

TEST(TimerSection, TheMainButtonClosesThePanelWhenTheFloatingTimerTakesOver) {
    struct Case {
        const char* name;
        const char* state;
        bool ringing;
        const char* setting;  // a default set to true, or none
        bool floatingVisible, ready;
        std::vector<std::string> sent;
        bool closes;
    };
    // Only a start closes the panel, and any one of the three floating timer conditions is enough
    // for it. The answer does not depend on the script going out: while the page loads nothing is
    // sent, yet the panel closes.
    const Case cases[] = {
        {"start, auto-show", "ready", false, "floatingTimerAutoShow", false, true, {"timerToggle()"}, true},
        {"start, auto-show, page loading", "ready", false, "floatingTimerAutoShow", false, false, {}, true},
        {"start, floating timer open", "ready", false, "floatingTimerOpen", false, true, {"timerToggle()"}, true},
        {"start, floating panel visible", "ready", false, nullptr, true, true, {"timerToggle()"}, true},
        {"start, none of them", "ready", false, nullptr, false, true, {"timerToggle()"}, false},
        {"pause, auto-show", "running", false, "floatingTimerAutoShow", true, true, {"timerToggle()"}, false},
        {"ringing never closes", "ready", true, "floatingTimerAutoShow", true, true, {"timerStopAlarm()"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own loop, log and page, so no default or log line carries over to the
        // next.
        MainLoop loop(MainLoop::Clock::virtualTime);
        testsupport::CallLog log(loop);
        testsupport::FakePlannerPage page(loop, log);
        page.start();
        if (c.ready) page.finishLoad();
        if (c.setting) page.defaults.values[c.setting] = true;
        // Drops what loading the page logged, so that only the press is read below.
        log.take();
        EXPECT_EQ(TimerSection::pressMain(page.web, timerOf(c.state, c.ringing), page.defaults, c.floatingVisible),
                  c.closes);
        std::vector<std::string> sent;
        // Keeps the script calls alone and cuts each after the 13 characters of "web.evaluate ":
        // "@0 web.evaluate timerToggle()" becomes "timerToggle()".
        for (const std::string& line : log.take())
            if (line.find("web.evaluate ") != std::string::npos)
                sent.push_back(line.substr(line.find("web.evaluate ") + 13));
        EXPECT_EQ(sent, c.sent);
    }
}

TEST(TimerSection, OtherButtonsSendTheirScripts) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    testsupport::CallLog log(loop);
    testsupport::FakePlannerPage page(loop, log);
    page.ready();
    TimerSection::pressMore(page.web);
    TimerSection::pressEnd(page.web);
    TimerSection::pressDiscard(page.web);
    // The whole log is compared here, unfiltered, so a beep, an extra script or another order
    // fails too. The stamps are @0 because nothing advances the virtual clock.
    EXPECT_EQ(log.take(), (Lines{std::string("@0 web.evaluate ") + TimerScripts::kMore, "@0 web.evaluate timerEnd()",
                                 "@0 web.evaluate timerDiscard()"}));
}

}  // namespace
}  // namespace talvor
