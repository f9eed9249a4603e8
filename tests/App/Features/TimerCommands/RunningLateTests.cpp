/*
 * Exercises the running-late push from its hot key, by direct call and through the intent, against
 * a fake planner page on a virtual clock. A test queues the page's answers, starts the push and
 * then runs the loop. The fakes write to one shared log, which then holds the script call with its
 * minutes, followed by the panel entries or the beep, each stamped with its time. That log is
 * emptied once the page is ready, so that entries from setting up stay out of the comparison.
 */
#include "App/Features/Intents/IntentError.h"
#include "App/Features/Intents/RunningLateIntent.h"
#include "App/Features/TimerCommands/RunningLate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/fixtures/RunTask.h"
#include "tests/support/fixtures/SteppedClock.h"
#include "tests/support/program/FakePlannerPage.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeHotKeys.h"

namespace talvor {
namespace {

using morvane::JSONObject;
using morvane::JSONValue;
using morvane::MainLoop;
using testsupport::plannerSnapshot;
using Lines = std::vector<std::string>;

// Members are built in this order, and later ones take earlier ones: the log needs the loop, the
// fakes need the log, the display needs the page, panel, beep and clock, and the services need the
// display. Moving one up would hand out something not yet constructed.
struct LateFixture {
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakePlannerPage page{loop, log};
    testsupport::FakeHUDPanel panel{log};
    testsupport::FakeBeep beep{log};
    testsupport::FakeHotKeys keys{log};
    testsupport::SteppedClock clock;
    TimerHotKey display{{page.web, panel, beep, clock}};
    RunningLate::Services services{page.web, page.defaults, display};

    // The page's answer to the next call.
    void answer(WebView::Result result) { page.view->answers.push_back(std::move(result)); }
    // Wraps the text as a JSON string value with no error, since the push expects JSON text that
    // it parses itself and not a ready-made object.
    void answer(const std::string& text) { answer(WebView::Result{JSONValue(text), std::nullopt}); }
};

// The log entry of one script call without its time: for 15 it ends in {"mins":15}, and callers
// put "@0 " or "@100 " in front.
std::string callLine(int minutes) {
    return "web.call " + std::string(RunningLate::kScript) + " {\"mins\":" + std::to_string(minutes) + "}";
}

TEST(RunningLate, TheHotKeyPushesByTheRoundedPreference) {
    struct Case {
        std::optional<talvor::Defaults::Value> preference;
        int sent;
    };
    // Whole numbers go to the nearest five, so 7 gives 5 and 8 gives 10, and 500 stops at 240. An
    // absent, zero, negative or text preference gives the default of 15, while the floating-point
    // 30.0 counts as 30.
    const Case cases[] = {{std::nullopt, 15},      {std::int64_t{0}, 15},
                          {std::int64_t{7}, 5},    {std::int64_t{8}, 10},
                          {std::int64_t{12}, 10},  {std::int64_t{13}, 15},
                          {std::int64_t{-3}, 15},  {std::int64_t{500}, 240},
                          {std::string("30"), 15}, {30.0, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        LateFixture f;
        RunningLate::install(f.keys, f.services);
        // Set after the install, so the case passes only if the preference is read at the press
        // and not when the key is bound.
        if (c.preference) f.page.defaults.values["lateMinutes"] = *c.preference;
        f.page.ready();
        f.log.take();
        f.answer(R"({"result":"moved","message":"Moved 2 items"})");
        f.keys.release("runningLate");
        f.loop.runUntilIdle();
        EXPECT_EQ(f.log.take(), (Lines{"@0 " + callLine(c.sent),
                                       "@0 panel.content clock.arrow.circlepath | Running late | Moved 2 items",
                                       "@0 panel.orderFront"}));
    }
    // A fresh fixture whose log isn't emptied first, because the binding itself is what is checked
    // here.
    LateFixture f;
    RunningLate::install(f.keys, f.services);
    EXPECT_EQ(f.log.take(), (Lines{"@0 keys.bind runningLate Super+Alt+L"}));
}

TEST(RunningLate, MinutesRoundToFivesWithinFiveTo240) {
    // Here 0 and -3 give the lower bound of 5, not the 15 that the hot key falls back to. 237 is
    // two above 235 and three below 240, so it goes down, and 238 goes up. The two extremes demand
    // that rounding doesn't overflow: adding even 2 to the maximum before limiting it would.
    const std::pair<std::int64_t, std::int64_t> cases[] = {{0, 5},
                                                           {7, 5},
                                                           {8, 10},
                                                           {12, 10},
                                                           {13, 15},
                                                           {-3, 5},
                                                           {500, 240},
                                                           {237, 235},
                                                           {238, 240},
                                                           {std::numeric_limits<std::int64_t>::max(), 240},
                                                           {std::numeric_limits<std::int64_t>::min(), 5}};
    for (const auto& [minutes, rounded] : cases) EXPECT_EQ(RunningLate::roundedMinutes(minutes), rounded) << minutes;
}

TEST(RunningLate, ShowsWhatThePageDidOrBeeps) {
    struct Case {
        const char* name;
        std::optional<WebView::Result> answer;
        JSONObject top;
        Lines after;  // what follows the call
    };
    // Well-formed JSON, so the nesting alone is the test: a parser that recurses once per bracket
    // without a limit could exhaust the stack. The expected outcome is an ordinary beep.
    const std::string deep = std::string(10'000, '[') + std::string(10'000, ']');
    // Only "moved" and "none" reach the panel. An empty message leaves out the detail, but a
    // message of the wrong type beeps even though the result says "moved". An object in place of
    // text beeps too, whatever it holds.
    const Case cases[] = {
        {"moved",
         WebView::Result{JSONValue(R"({"result":"moved","message":"Pushed 3 items back 15 min"})"), {}},
         {},
         {"@0 panel.content clock.arrow.circlepath | Running late | Pushed 3 items back 15 min",
          "@0 panel.orderFront"}},
        {"moved without a toast",
         WebView::Result{JSONValue(R"({"result":"moved","message":""})"), {}},
         {},
         {"@0 panel.content clock.arrow.circlepath | Running late", "@0 panel.orderFront"}},
        {"none",
         WebView::Result{JSONValue(R"({"result":"none"})"), {}},
         {},
         {"@0 panel.content checkmark.circle | Nothing left to move today", "@0 panel.orderFront"}},
        {"missing", WebView::Result{JSONValue(R"({"result":"missing"})"), {}}, {}, {"@0 beep"}},
        {"a throw", WebView::Result{{}, "TypeError: ta is undefined"}, {}, {"@0 beep"}},
        {"no answer", WebView::Result{}, {}, {"@0 beep"}},
        {"not text", WebView::Result{JSONValue(JSONObject{{"result", "moved"}}), {}}, {}, {"@0 beep"}},
        {"not JSON", WebView::Result{JSONValue("moved"), {}}, {}, {"@0 beep"}},
        {"a message of another type",
         WebView::Result{JSONValue(R"({"result":"moved","message":3})"), {}},
         {},
         {"@0 beep"}},
        {"nested 10,000 deep", WebView::Result{JSONValue(deep), {}}, {}, {"@0 beep"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LateFixture f;
        f.page.ready(plannerSnapshot({}, c.top));
        f.log.take();
        if (c.answer) f.answer(*c.answer);
        RunningLate::pushAndShow(f.services, 15);
        f.loop.runUntilIdle();
        // The call is expected in the failing cases as well: the page is asked once, and the beep
        // comes from its answer.
        Lines expected{"@0 " + callLine(15)};
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(f.log.take(), expected);
    }

    // Signed out, locked or booting: the beep comes after 20 s of waiting, with no call.
    for (const char* flag : {"locked", "booting"}) {
        LateFixture f;
        f.page.ready(plannerSnapshot({}, {{flag, true}}));
        f.log.take();
        RunningLate::pushAndShow(f.services, 15);
        // Runs 5 s past the expected beep, so a late call or a second beep would show up in the
        // log.
        f.loop.advance(MainLoop::Duration(25'000));
        EXPECT_EQ(f.log.take(), (Lines{"@20000 beep"})) << flag;
    }
    // Apart from the loop above because this flag has to be false, where the others have to be
    // true.
    LateFixture f;
    f.page.ready(plannerSnapshot({}, {{"signedIn", false}}));
    f.log.take();
    RunningLate::pushAndShow(f.services, 15);
    f.loop.advance(MainLoop::Duration(25'000));
    EXPECT_EQ(f.log.take(), (Lines{"@20000 beep"}));
}

TEST(RunningLate, APressWhileAPushWaitsRunsItsOwnAndTheLaterDisplayWins) {
    LateFixture f;
    f.page.ready();
    f.log.take();
    // Each call takes 500 ms, so the second push, at 100 ms, begins while the first still waits.
    // Answers are handed out in the order queued: "First" arrives at 500 ms and "none" at 600 ms,
    // and its display replaces the earlier one.
    f.page.view->callTime = MainLoop::Duration(500);
    f.answer(R"({"result":"moved","message":"First"})");
    f.answer(R"({"result":"none"})");
    RunningLate::pushAndShow(f.services, 15);
    f.loop.advance(MainLoop::Duration(100));
    RunningLate::pushAndShow(f.services, 30);
    f.loop.advance(MainLoop::Duration(1000));
    EXPECT_EQ(f.log.take(),
              (Lines{"@0 " + callLine(15), "@100 " + callLine(30),
                     "@500 panel.content clock.arrow.circlepath | Running late | First", "@500 panel.orderFront",
                     "@600 panel.content checkmark.circle | Nothing left to move today", "@600 panel.orderFront"}));
}

TEST(RunningLate, TheIntentAnswersWithADialogOrFailsNotReady) {
    struct Case {
        const char* name;
        std::int64_t minutes;
        std::string answer;
        std::optional<std::string> dialog;  // none: fails
        int sent;
    };
    // A toast becomes the dialog with a full stop added. Without one, the dialog repeats the
    // minutes asked for while the page gets the rounded ones: 12 in the text, 10 in the call.
    const Case cases[] = {
        {"a toast", 15, R"({"result":"moved","message":"Moved 3 items"})", "Moved 3 items.", 15},
        {"no toast", 12, R"({"result":"moved","message":""})", "Pushed back 12 minutes.", 10},
        {"no message at all", 15, R"({"result":"moved"})", "Pushed back 15 minutes.", 15},
        {"nothing left", 15, R"({"result":"none"})", "Nothing\u2019s left to move today.", 15},
        {"missing", 15, R"({"result":"missing"})", std::nullopt, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LateFixture f;
        f.page.ready();
        f.log.take();
        f.answer(c.answer);
        const RunningLateIntent intent{c.minutes};
        if (c.dialog) {
            EXPECT_EQ(testsupport::runTask(f.loop, intent.perform(f.page.web)), *c.dialog);
        } else {
            // Caught by hand so that both the kind and the text of the error can be checked; the
            // line after the call is reached only if nothing was thrown.
            try {
                (void)testsupport::runTask(f.loop, intent.perform(f.page.web));
                ADD_FAILURE() << "no failure";
            } catch (const IntentError& error) {
                EXPECT_EQ(error.kind(), IntentError::Kind::notReady);
                EXPECT_STREQ(error.what(), "Talvor Planner isn\u2019t signed in yet. Open it and sign in first.");
            }
        }
        // The call is the sole entry, also on failure: the intent reports through its dialog or
        // error and uses neither panel nor beep.
        EXPECT_EQ(f.log.take(), (Lines{"@0 " + callLine(c.sent)}));
    }
    // An intent made without minutes stands at 15.
    EXPECT_EQ(RunningLateIntent{}.parameterSummary(), "Push today back 15 minutes");
    EXPECT_EQ(RunningLateIntent{240}.parameterSummary(), "Push today back 240 minutes");
}

}  // namespace
}  // namespace talvor
