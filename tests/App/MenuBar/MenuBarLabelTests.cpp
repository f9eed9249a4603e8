/*
 * Checks what the status item shows, first as a pure function of a snapshot and a moment, then
 * with the label wired to a fake page, clock and status item. The table test calls
 * MenuBarLabelView::make directly and compares symbol and text. The wired tests read a call log
 * whose lines carry the virtual time, so they pin when something was sent and in which order.
 * log.take() empties the log, so each expectation covers just what happened since the previous
 * take.
 */
#include "App/MenuBar/MenuBarLabel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fixtures/SteppedClock.h"
#include "tests/support/program/FakePlannerPage.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeStatusItem.h"

namespace talvor {
namespace {

using morvane::MainLoop;
using Lines = std::vector<std::string>;

// Milliseconds, the unit of a snapshot's endAt; the wall clock below is given the same moment
// divided by 1000, in seconds. Changing one without the other would shift each countdown.
constexpr double kNowMillis = 1.7e12;
const PlannerSnapshot::Instant kNow{std::chrono::milliseconds(static_cast<std::int64_t>(kNowMillis))};

TEST(MenuBarLabel, ShowsTheAlarmTheCountdownOrTheDueCount) {
    // The defaults describe a signed-in planner with an idle 25-minute timer and nothing due, so a
    // case names just the fields it departs in. The expected view is the symbol, then the text.
    struct Case {
        const char* name;
        bool present = true, signedIn = true, ringing = false;
        const char* state = "ready";
        bool running = false;
        double secs = 1500, endAt = 0;
        std::int64_t due = 0;
        std::string className = {};
        MenuBarLabelView shown = {};
    };
    // Exactly 14 characters, the longest class name shown uncut; one more letter makes the case
    // that is shortened.
    const std::string fourteen = "Organic Chemis";
    const std::string emoji = "\U0001F469\u200D\U0001F52C";  // one character of three scalars
    // A running timer counts from endAt and rounds up: 61.2 s left becomes 62 s, "01:02". Any
    // other countdown takes secs and rounds down: 125.9 becomes 125 s, "02:05". A name of 15
    // characters keeps its first 13 and gets an ellipsis, so it again fills 14. Characters are
    // counted as the reader sees them: 12 letters and spaces, the emoji and "xy" make 15, and the
    // cut falls after the whole emoji.
    const Case cases[] = {
        {.name = "no snapshot", .present = false, .shown = {"graduationcap.fill", ""}},
        {.name = "signed out, ringing",
         .signedIn = false,
         .ringing = true,
         .state = "running",
         .due = 3,
         .shown = {"graduationcap.fill", ""}},
        {.name = "nothing due", .shown = {"graduationcap.fill", ""}},
        {.name = "three due", .due = 3, .shown = {"graduationcap.fill", "3"}},
        {.name = "ringing", .ringing = true, .state = "ready", .shown = {"alarm.fill", "Time\u2019s up"}},
        {.name = "61.2 s left",
         .state = "running",
         .running = true,
         .endAt = kNowMillis + 61'200,
         .shown = {"", "01:02"}},
        {.name = "past the end",
         .state = "running",
         .running = true,
         .endAt = kNowMillis - 5'000,
         .shown = {"", "00:00"}},
        {.name = "paused at 125.9", .state = "paused", .secs = 125.9, .shown = {"", "02:05"}},
        {.name = "100 minutes", .state = "paused", .secs = 6000, .shown = {"", "100:00"}},
        {.name = "another state", .state = "break", .secs = 60, .shown = {"", "01:00"}},
        {.name = "14 characters",
         .state = "paused",
         .secs = 60,
         .className = fourteen,
         .shown = {"", fourteen + " 01:00"}},
        {.name = "15 characters",
         .state = "paused",
         .secs = 60,
         .className = fourteen + "t",
         .shown = {"", "Organic Chemi\u2026 01:00"}},
        {.name = "an emoji counts once",
         .state = "paused",
         .secs = 60,
         .className = emoji + "Organic Chemi",
         .shown = {"", emoji + "Organic Chemi 01:00"}},
        {.name = "an emoji kept whole",
         .state = "paused",
         .secs = 60,
         .className = "Organic Chem" + emoji + "xy",
         .shown = {"", "Organic Chem" + emoji + "\u2026 01:00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<PlannerSnapshot> snapshot;
        // Without this the optional stays empty, which is the state before the page has posted
        // anything.
        if (c.present) {
            snapshot.emplace();
            snapshot->signedIn = c.signedIn;
            snapshot->dueToday = c.due;
            snapshot->timer.ringing = c.ringing;
            snapshot->timer.state = c.state;
            snapshot->timer.running = c.running;
            snapshot->timer.secs = c.secs;
            snapshot->timer.endAt = c.endAt;
            // The one class starts with an empty name; the timer points at it only when the case
            // gives a name.
            snapshot->classes = {{"c1", "", "#000"}};
            if (!c.className.empty()) {
                snapshot->classes[0].name = c.className;
                snapshot->timer.classId = "c1";
            } else {
                snapshot->timer.classId = "c9";  // no such class: the time alone
            }
        }
        EXPECT_EQ(MenuBarLabelView::make(snapshot, kNow), c.shown);
    }
}

// The label writes symbol and text once on construction, before any snapshot, and afterwards sends
// just what changed.
TEST(MenuBarLabel, FollowsTheSnapshotAndTheClock) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    testsupport::CallLog log(loop);
    testsupport::FakePlannerPage page(loop, log);
    testsupport::FakeStatusItem item(log);
    testsupport::LoopClock wallClock(loop, kNowMillis / 1000);
    MenuBarClock clock(page.web, wallClock);
    MenuBarLabel label(page.web, clock, item);
    EXPECT_EQ(log.take(), (Lines{"@0 status.symbol graduationcap.fill", "@0 status.text "}));
    page.ready(testsupport::plannerSnapshot({}, {{"dueToday", 2}}));  // the start's lines go
    loop.advance(MainLoop::Duration(2000));                           // unchanged: nothing new
    // Posted at 2 s with its end at 4 s, so the text starts at "00:02" and reaches "00:00" at 4 s,
    // when the clock also nudges the page. The tick at 5 s adds no line: the text is unchanged and
    // that end has been nudged already.
    page.post(testsupport::plannerSnapshot({{"state", "running"}, {"running", true}, {"endAt", kNowMillis + 4000}}));
    loop.advance(MainLoop::Duration(3000));
    // Each tick sends the text alone; the symbol goes only when it changes.
    EXPECT_EQ(log.take(), (Lines{"@0 status.text 2", "@2000 status.symbol ", "@2000 status.text 00:02",
                                 "@3000 status.text 00:01", "@4000 status.text 00:00",
                                 "@4000 web.evaluate typeof _timerTick === 'function' && _timerTick()"}));
}

TEST(MenuBarLabel, HandsTheOpenWindowActionOverEachTimeTheItemAppears) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    testsupport::CallLog log(loop);
    testsupport::FakePlannerPage page(loop, log);
    testsupport::FakeStatusItem item(log);
    testsupport::SteppedClock wallClock;
    MenuBarClock clock(page.web, wallClock);
    OpenWindowBridge bridge;
    int opened = 0;
    // Counts a call only if the id arrives as "main", so the check below covers the argument as
    // well as the call.
    MenuBarLabel label(page.web, clock, item, &bridge, [&](const std::string& id) { opened += id == "main"; });
    EXPECT_FALSE(bridge.action);  // not on screen yet
    item.appear();
    ASSERT_TRUE(bridge.action);
    bridge.action("main");
    EXPECT_EQ(opened, 1);
    // Emptied so that the last check can pass only if the second appearance sets the action again.
    bridge.action = nullptr;
    item.appear();
    EXPECT_TRUE(bridge.action);
}

}  // namespace
}  // namespace talvor
