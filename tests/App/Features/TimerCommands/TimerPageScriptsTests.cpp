/*
 * Gathers scripts into a list of cases and hands the whole list to node in one go at the end of
 * the test. Some scripts come straight from constants and builders; the others are captured by
 * running the C++ commands against a fake page and reading back what its log recorded. Each case
 * pairs a script with the page calls it must make, and optionally with setup code, arguments, a
 * result, an expected throw or an expression to check. Taking the log empties it, so each group of
 * commands must be run and read before the next.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "App/Features/TimerCommands/RunningLate.h"
#include "App/MenuBar/MenuBarClock.h"
#include "App/Timer/StudyTimer.h"
#include "App/Timer/TimerPickers.h"
#include "App/Timer/TimerScripts.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/program/FakePlannerPage.h"
#include "tests/support/program/StubPageScripts.h"
#include "tests/support/services/CallLog.h"

// Every script the timer commands, the clock and running late send, run by node on the stub
// planner page: each calls exactly the functions expected, with the arguments expected.
namespace talvor {
namespace {

using morvane::JSONObject;
using morvane::JSONValue;
using morvane::MainLoop;
using testsupport::plannerSnapshot;

// The script of each page call or evaluation in the log.
std::vector<std::string> scripts(std::vector<std::string> lines) {
    // A line reads time, kind, script: in "@0 web.evaluate timerToggle()" the text after the
    // second space is the script. Spaces further on belong to the script and are kept.
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        std::string script = line.substr(line.find(' ', line.find(' ') + 1) + 1);
        // A web.call line ends with its arguments after one more space, so the cut is at the last
        // space. This holds only while the arguments are logged without a space of their own.
        if (line.find(" web.call ") != std::string::npos) script.resize(script.rfind(' '));  // the arguments
        out.push_back(script);
    }
    return out;
}

TEST(TimerPageScripts, RunOnTheStubPageInNode) {
    // Skipped rather than failed, since no case can be judged without node.
    if (!testsupport::haveNode()) GTEST_SKIP() << "node is not installed";
    JSONValue::Array cases;
    // Only records a case; nothing runs until the list is checked at the end. An empty calls list
    // is an expectation too: the script must call nothing.
    auto add = [&](const char* kind, const std::string& script, JSONValue::Array calls, JSONObject extra = {}) {
        extra.set("kind", JSONValue(kind));
        extra.set("script", JSONValue(script));
        extra.set("calls", JSONValue(std::move(calls)));
        cases.emplace_back(std::move(extra));
    };
    using A = JSONValue::Array;

    // The clock's nudge, with and without the page's tick function.
    add("evaluate", MenuBarClock::kTickScript, {A{"_timerTick"}});
    // With the function gone the script must do without it, calling nothing.
    add("evaluate", MenuBarClock::kTickScript, {}, JSONObject{{"setup", "delete window._timerTick;"}});

    // The panel's timer buttons: "+5 min" only while the page allows it.
    add("evaluate", TimerScripts::kMore, {A{"timerAddAfterEnd"}});
    add("evaluate", TimerScripts::kMore, {}, JSONObject{{"setup", "window._timerMore = false;"}});
    // The permission flag alone is not enough: the function itself must be there as well.
    add("evaluate", TimerScripts::kMore, {}, JSONObject{{"setup", "delete window.timerAddAfterEnd;"}});
    add("evaluate", TimerScripts::kEnd, {A{"timerEnd"}});
    add("evaluate", TimerScripts::kDiscard, {A{"timerDiscard"}});

    // The pickers, with and without the page's functions.
    add("evaluate", TimerPickers::classScript("c\"1\n"), {A{"timerPickClass", "c\"1\n"}, A{"timerRenderUI"}},
        JSONObject{{"check", "_timerClassId"}, {"checkValue", "c\"1\n"}});
    // Without timerPickClass the script sets the class itself, then saves and redraws. An empty id
    // must end up as null, not as an empty string.
    add("evaluate", TimerPickers::classScript(""), {A{"timerSaveState"}, A{"timerRenderUI"}},
        JSONObject{{"setup", "delete window.timerPickClass;"}, {"check", "_timerClassId"}, {"checkValue", nullptr}});
    // The redraw is optional as well: the choice is still set and saved.
    add("evaluate", TimerPickers::classScript("c1"), {A{"timerSaveState"}},
        JSONObject{{"setup", "delete window.timerPickClass; delete window.timerRenderUI;"},
                   {"check", "_timerClassId"},
                   {"checkValue", "c1"}});
    // Unlike the class fallback, no assignment goes to the page as an empty string.
    add("evaluate", TimerPickers::assignmentScript(""), {A{"timerPickAsgn", ""}, A{"timerAsgnPickRefresh"}});
    // U+2028 is a line separator, which older JavaScript refuses raw inside a string literal, so
    // it has to reach the page intact.
    add("evaluate", TimerPickers::assignmentScript("a\u2028"), {A{"timerPickAsgn", "a\u2028"}},
        JSONObject{{"setup", "delete window.timerAsgnPickRefresh;"}});
    // The refresh function is still there, yet without the picker it must not be called either.
    add("evaluate", TimerPickers::assignmentScript("a1"), {}, JSONObject{{"setup", "delete window.timerPickAsgn;"}});

    // The commands, as the features send them.
    MainLoop loop(MainLoop::Clock::virtualTime);
    testsupport::CallLog log(loop);
    testsupport::FakePlannerPage page(loop, log);
    const JSONValue presets = A{JSONObject{{"mins", 10}, {"label", "Short Rest"}}};
    // While the alarm rings, a toggle must stop the alarm instead of toggling the timer.
    page.ready(plannerSnapshot({{"ringing", true}}, {{"presets", presets}}));
    (void)StudyTimer::toggle(page.web, {});
    // No longer ringing, so the same command now sends a plain toggle.
    page.post(plannerSnapshot({}, {{"presets", presets}}));
    (void)StudyTimer::toggle(page.web, {});
    (void)StudyTimer::start(page.web, 10);
    (void)StudyTimer::start(page.web, 25);
    const std::vector<std::string> commands = scripts(log.take());
    // Guards the indexing below, which relies on the order the four commands were sent in.
    ASSERT_EQ(commands.size(), 4u);
    add("evaluate", commands[0], {A{"timerStopAlarm"}});
    add("evaluate", commands[1], {A{"timerToggle"}},
        JSONObject{{"check", "timerUIState()"}, {"checkValue", "running"}});
    // Ten minutes match the "Short Rest" preset, so the kind is "break", and 10 * 60 gives the 600
    // seconds checked. The 25 below match no preset and are sent as "focus".
    add("evaluate", commands[2], {A{"timerSet", 10, "break"}, A{"timerToggle"}},
        JSONObject{{"check", "_timerTotal"}, {"checkValue", 600}});
    add("evaluate", commands[3], {A{"timerSet", 25, "focus"}, A{"timerToggle"}});

    // The next session: the page's answer as node writes it, and what the program reads of it.
    morvane::spawn(StudyTimer::startNextSession(page.web));
    // The spawned task has to run as far as its page call before the log holds a script.
    loop.runUntilIdle();
    const std::string next = scripts(log.take()).at(0);
    struct Answer {
        const char* object;
        const char* text;
        bool decodes;
    };
    // Whole minutes decode; a fraction, a number in quotes or an answer without a result does not.
    const Answer answers[] = {
        {"{result: 'started', title: 'Essay draft', minutes: 30}",
         R"({"result":"started","title":"Essay draft","minutes":30})", true},
        {"{result: 'started', minutes: 30.5}", R"({"result":"started","minutes":30.5})", false},
        {"{result: 'started', minutes: '30'}", R"({"result":"started","minutes":"30"})", false},
        {"{title: 'Essay draft'}", R"({"title":"Essay draft"})", false},
    };
    for (const Answer& answer : answers) {
        add("call", next, {A{"__plannerStartNextSession"}},
            JSONObject{{"setup", std::string("stubUpdate({nextSession: ") + answer.object + "});"},
                       {"result", answer.text}});
        // The very text node must produce is decoded here, which ties the page's side to the
        // program's.
        EXPECT_EQ(NextSessionStart::decode(answer.text).has_value(), answer.decodes) << answer.text;
    }

    // Running late with 12 minutes: the page gets 10.
    page.view->answers.push_back({JSONValue(R"({"result":"none"})"), std::nullopt});
    // The reply is queued beforehand, so the task finds an answer when it makes its call.
    morvane::spawn(RunningLate::push(page.web, 12));
    loop.runUntilIdle();
    const std::string late = scripts(log.take()).at(0);
    const JSONObject mins{{"mins", 10}};
    // With nothing left today the script stops after looking, and runningLate is not called.
    add("call", late, {A{"lateItemsToday"}}, JSONObject{{"arguments", mins}, {"result", R"({"result":"none"})"}});
    // Moved: the last toast is the message, each toast still shows, the dialog stays open.
    add("call", late,
        {A{"lateItemsToday"}, A{"runningLate", 10}, A{"toastAction", "First", "Undo"},
         A{"toastAction", "Moved 2 items", "Undo"}},
        JSONObject{{"arguments", mins},
                   {"setup", "stubUpdate({lateItems: ['a', 'b'], lateToasts: ['First', 'Moved 2 items']});"},
                   {"result", R"({"result":"moved","message":"Moved 2 items"})"}});
    // Items moved without a toast still count as moved, with an empty message.
    add("call", late, {A{"lateItemsToday"}, A{"runningLate", 10}},
        JSONObject{{"arguments", mins},
                   {"setup", "stubUpdate({lateItems: ['a']});"},
                   {"result", R"({"result":"moved","message":""})"}});
    // Without lateItemsToday (or runningLate): "missing", and nothing runs.
    add("call", late, {},
        JSONObject{
            {"arguments", mins}, {"setup", "delete window.lateItemsToday;"}, {"result", R"({"result":"missing"})"}});
    // Both functions are looked for before either is called, so lateItemsToday does not run here
    // although it exists.
    add("call", late, {},
        JSONObject{
            {"arguments", mins}, {"setup", "delete window.runningLate;"}, {"result", R"({"result":"missing"})"}});
    // A throw inside runningLate fails the call with toastAction and closeModal restored.
    const std::string restored = "window.toastAction === window.keptToast && window.closeModal === window.keptClose";
    // The setup keeps the original functions to compare by identity afterwards. The throwing
    // replacement records no call, which leaves lateItemsToday as the only one expected.
    add("call", late, {A{"lateItemsToday"}},
        JSONObject{{"arguments", mins},
                   {"setup",
                    "stubUpdate({lateItems: ['a']}); window.keptToast = window.toastAction; window.keptClose = "
                    "window.closeModal; window.runningLate = function () { throw new Error('boom'); };"},
                   {"throws", true},
                   {"check", restored},
                   {"checkValue", true}});
    // A page without toastAction fails the call once a toast comes.
    add("call", late, {A{"lateItemsToday"}, A{"runningLate", 10}},
        JSONObject{{"arguments", mins},
                   {"setup", "stubUpdate({lateItems: ['a'], lateToasts: ['Moved']}); delete window.toastAction;"},
                   {"throws", true}});

    // Counted first, because the next line moves the list away.
    const std::size_t count = cases.size();
    EXPECT_EQ(testsupport::checkOnStubPage(JSONValue(std::move(cases))), testsupport::stubPagePassed(count));
}

}  // namespace
}  // namespace talvor
