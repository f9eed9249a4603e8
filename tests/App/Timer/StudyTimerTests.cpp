/*
 * Tests the study timer's commands against a fake planner page: which script each one sends and
 * what it reports back. Toggling and starting read the page's snapshot, then either refuse or send
 * a script and describe the step at once, while starting the next session is a task that may wait
 * for the page and then decodes its JSON answer. The cases build a virtual-time loop, a call log
 * and a page, in that order, and bring the page to ready before giving the command.
 */
#include "App/Timer/StudyTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Morvane/JSON/JSONValue.h"
#include "tests/support/fixtures/RunTask.h"
#include "tests/support/program/FakePlannerPage.h"
#include "tests/support/services/CallLog.h"

namespace talvor {
namespace {

using morvane::JSONObject;
using morvane::JSONValue;
using morvane::MainLoop;
using testsupport::plannerSnapshot;
using Lines = std::vector<std::string>;

// Small enough (below 2^53) that a double holds it, and the end times added to it, to the exact
// millisecond.
constexpr double kNowMillis = 1.7e12;
const PlannerSnapshot::Instant kNow{std::chrono::milliseconds(static_cast<std::int64_t>(kNowMillis))};

const JSONValue kClasses = JSONValue::Array{JSONObject{{"id", "c1"}, {"name", "Chemistry"}, {"color", "#0a0"}}};
// Two presets share 10 minutes and only the second is a rest, so a start of 10 shows whether the
// search goes past the first match.
const JSONValue kPresets = JSONValue::Array{JSONObject{{"mins", 10}, {"label", "Focus sprint"}},
                                            JSONObject{{"mins", 10}, {"label", "Short Rest"}},
                                            JSONObject{{"mins", 25}, {"label", "Pomodoro"}}};

// A toggle follows the state: a ringing alarm is stopped even if the state says running, a running
// timer is paused, a paused one resumed and a ready one started. A start sets length and kind and
// then toggles, all in one script, and is refused while the timer is ringing or paused.
TEST(StudyTimerCommands, ChooseThePageFunctionAndDescribeTheStepTaken) {
    struct Case {
        const char* name;
        JSONObject timer;
        JSONObject top;
        std::optional<std::int64_t> start;  // none: toggle
        Lines scripts;
        // None means the command was refused, and such cases expect no script either.
        std::optional<TimerOutcome> outcome;
    };
    // An end 1,498,200 ms ahead is 1498.2 s, rounded up to 1499 s, or 24:59, while a paused 300.9
    // s drops its fraction and shows 05:00. A total of 1e300 is held at the largest 64-bit
    // integer, 9223372036854775807 s, which is 153722867280912930 minutes and 7 seconds. A start
    // of 180 minutes passes; 0 and 181 are refused. The start of 10 sends 'break' because of the
    // rest preset, yet its title stays "Timer started".
    const Case cases[] = {
        {"ringing",
         {{"ringing", true}, {"state", "running"}},
         {},
         {},
         {"timerStopAlarm()"},
         TimerOutcome{"alarm", "Alarm stopped", {}}},
        {"running with 1499 s left",
         {{"state", "running"}, {"running", true}, {"endAt", kNowMillis + 1'498'200}},
         {},
         {},
         {"timerToggle()"},
         TimerOutcome{"pause.fill", "Paused", "24:59 left"}},
        {"paused with 300 s",
         {{"state", "paused"}, {"secs", 300.9}},
         {},
         {},
         {"timerToggle()"},
         TimerOutcome{"play.fill", "Resumed", "05:00 left"}},
        {"ready, a known class",
         {{"classId", "c1"}},
         {{"classes", kClasses}},
         {},
         {"timerToggle()"},
         TimerOutcome{"play.fill", "Timer started", "25:00 \u00B7 Chemistry"}},
        {"ready, an unknown class",
         {{"classId", "c9"}},
         {{"classes", kClasses}},
         {},
         {"timerToggle()"},
         TimerOutcome{"play.fill", "Timer started", "25:00"}},
        {"a break",
         {{"kind", "break"}, {"total", 300}},
         {},
         {},
         {"timerToggle()"},
         TimerOutcome{"play.fill", "Break started", "05:00"}},
        {"\"Break\" is not \"break\"",
         {{"kind", "Break"}},
         {},
         {},
         {"timerToggle()"},
         TimerOutcome{"play.fill", "Timer started", "25:00"}},
        {"a total past 64 bits",
         {{"total", 1e300}},
         {},
         {},
         {"timerToggle()"},
         TimerOutcome{"play.fill", "Timer started", "153722867280912930:07"}},
        {"start 10 beside a rest preset of 10",
         {},
         {{"presets", kPresets}},
         10,
         {"timerSet(10, 'break'); timerToggle()"},
         TimerOutcome{"play.fill", "Timer started", "10:00"}},
        {"start 25",
         {},
         {{"presets", kPresets}},
         25,
         {"timerSet(25, 'focus'); timerToggle()"},
         TimerOutcome{"play.fill", "Timer started", "25:00"}},
        {"start 180",
         {},
         {},
         180,
         {"timerSet(180, 'focus'); timerToggle()"},
         TimerOutcome{"play.fill", "Timer started", "180:00"}},
        {"start 0", {}, {}, 0, {}, {}},
        {"start 181", {}, {}, 181, {}, {}},
        {"start while ringing", {{"ringing", true}}, {}, 10, {}, {}},
        {"start while paused", {{"state", "paused"}}, {}, 10, {}, {}},
        {"signed out", {}, {{"signedIn", false}}, {}, {}, {}},
        {"locked", {}, {{"locked", true}}, {}, {}, {}},
        {"booting", {}, {{"booting", true}}, 10, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainLoop loop(MainLoop::Clock::virtualTime);
        testsupport::CallLog log(loop);
        testsupport::FakePlannerPage page(loop, log);
        page.ready(plannerSnapshot(c.timer, c.top));
        // Drops whatever getting the page ready has logged, so the lines taken below come from the
        // command alone.
        log.take();
        // Only toggle is given the time, which it needs to turn a running timer's end into the
        // time left.
        const std::optional<TimerOutcome> outcome =
            c.start ? StudyTimer::start(page.web, *c.start) : StudyTimer::toggle(page.web, kNow);
        EXPECT_EQ(outcome, c.outcome);
        Lines scripts;
        // The prefix "web.evaluate " is 13 characters long, so the rest is the script. No logged
        // line is skipped, so a refused command must have logged nothing at all.
        for (const std::string& line : log.take()) scripts.push_back(line.substr(line.find("web.evaluate ") + 13));
        EXPECT_EQ(scripts, c.scripts);
    }
}

TEST(StudyTimerCommands, DoNothingUntilThePageIsReady) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    testsupport::CallLog log(loop);
    testsupport::FakePlannerPage page(loop, log);
    EXPECT_FALSE(StudyTimer::toggle(page.web, kNow));  // no web view yet
    page.start();
    // The snapshot arrives before the load has finished, and must not be used yet.
    page.post(plannerSnapshot());
    EXPECT_FALSE(StudyTimer::readySnapshot(page.web));  // loading
    EXPECT_FALSE(StudyTimer::toggle(page.web, kNow));
    EXPECT_FALSE(StudyTimer::start(page.web, 25));
    page.finishLoad();
    // The snapshot posted during loading becomes usable once the load ends, without a second post.
    EXPECT_TRUE(StudyTimer::readySnapshot(page.web));
    EXPECT_EQ(log.take(), Lines{});
}

TEST(StudyTimerCommands, PresetKindLooksAtEveryPresetOfThatLength) {
    // Letter case is ignored, as PAUSE shows, and one matching label is enough: "Review" comes
    // first among the 10-minute presets but does not settle the kind.
    std::vector<PlannerSnapshot::Preset> presets{
        {10, "Review"}, {10, "PAUSE"}, {15, "rest"}, {20, "Restart"}, {5, "Focus"}};
    EXPECT_EQ(StudyTimer::presetKind(10, presets), "break");
    EXPECT_EQ(StudyTimer::presetKind(15, presets), "break");
    EXPECT_EQ(StudyTimer::presetKind(20, presets), "break");  // anywhere in the label
    EXPECT_EQ(StudyTimer::presetKind(5, presets), "focus");
    // With no preset of that length the kind is focus.
    EXPECT_EQ(StudyTimer::presetKind(7, presets), "focus");
}

TEST(StudyTimerCommands, StartNextSessionDecodesThePagesAnswer) {
    struct Case {
        const char* name;
        WebView::Result answer;
        std::optional<NextSessionStart> expected;
    };
    using Start = NextSessionStart;
    // 10,000 nested arrays: decoding must end in no result rather than exhaust the stack.
    const std::string deep = std::string(10'000, '[') + std::string(10'000, ']');
    // Each answer is a value and an error text. The value must be a text holding JSON with a
    // result; title and minutes may be missing, as in "busy". Minutes that are present but not a
    // whole number within 64 bits refuse the whole answer: 1e19 is past the limit of about
    // 9.22e18.
    const Case cases[] = {
        // Texts as node's JSON.stringify writes them.
        {"started, no class",
         {JSONValue(R"({"result":"started","title":"Essay draft","minutes":30})"), {}},
         Start{"started", "Essay draft", 30, std::nullopt}},
        {"busy", {JSONValue(R"({"result":"busy"})"), {}}, Start{"busy", {}, {}, {}}},
        {"minutes 30.5", {JSONValue(R"({"result":"started","minutes":30.5})"), {}}, {}},
        {"minutes as text", {JSONValue(R"({"result":"started","minutes":"30"})"), {}}, {}},
        {"minutes past 64 bits", {JSONValue(R"({"result":"started","minutes":1e19})"), {}}, {}},
        {"no result", {JSONValue(R"({"title":"Essay draft","minutes":30})"), {}}, {}},
        {"not JSON", {JSONValue("started"), {}}, {}},
        {"deeply nested", {JSONValue(deep), {}}, {}},
        {"not text", {JSONValue(JSONObject{{"result", "started"}}), {}}, {}},
        {"nothing", {}, {}},
        {"an error", {{}, "TypeError: window.__plannerStartNextSession is not a function"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainLoop loop(MainLoop::Clock::virtualTime);
        testsupport::CallLog log(loop);
        testsupport::FakePlannerPage page(loop, log);
        page.ready();
        // Queued before the task starts, so that the call finds its answer waiting.
        page.view->answers.push_back(c.answer);
        EXPECT_EQ(testsupport::runTask(loop, StudyTimer::startNextSession(page.web)), c.expected);
        // One call at time 0: a page that is ready is not waited for, and a bad answer is not
        // asked for again.
        EXPECT_EQ(log.take(), (Lines{"@0 web.call return JSON.stringify(window.__plannerStartNextSession()) {}"}));
    }

    // Signed out: 20 s of waiting, then none without a call.
    MainLoop loop(MainLoop::Clock::virtualTime);
    testsupport::CallLog log(loop);
    testsupport::FakePlannerPage page(loop, log);
    page.ready(plannerSnapshot({}, {{"signedIn", false}}));
    auto handle = morvane::spawn(StudyTimer::startNextSession(page.web));
    // One millisecond short of the limit the task must still be waiting; the next advance reaches
    // 20,000 ms exactly and ends it.
    loop.advance(MainLoop::Duration(19'999));
    EXPECT_FALSE(handle.isDone());
    loop.advance(MainLoop::Duration(1));
    EXPECT_TRUE(handle.isDone());
    EXPECT_EQ(log.take(), Lines{});
}

// Minutes are padded to two digits but never carried into hours, so 6000 s is 100:00.
TEST(StudyTimerCommands, ClockTextKeepsWholeMinutes) {
    EXPECT_EQ(StudyTimer::clockText(0), "00:00");
    EXPECT_EQ(StudyTimer::clockText(59), "00:59");
    EXPECT_EQ(StudyTimer::clockText(6000), "100:00");
    EXPECT_EQ(StudyTimer::clockText(std::numeric_limits<std::int64_t>::max()), "153722867280912930:07");
}

}  // namespace
}  // namespace talvor
