/*
 * Drives NotificationActions with hand-built taps and reads the outcome from a call log. The fakes
 * for the shell, the notification centre and the web view write to one shared CallLog on a virtual
 * clock, so one list of lines shows what was called, in which order and when: "@20000" means 20
 * seconds after the loop's start. A test readies the page, sends a tap, lets the clock run and
 * compares whole lines. ExamConfidence, which the actions use, is tested on the same fixture, and
 * the last test runs the generated JavaScript in node, since comparing strings can't show that a
 * script works.
 */
#include "App/Features/Notifications/NotificationActions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "App/Features/Notifications/ExamConfidence.h"
#include "App/Features/Notifications/WaylandNotice.h"
#include "App/Web/WebController.h"
#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/program/FakeWebHost.h"
#include "tests/support/program/StubPageScripts.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeNotifications.h"
#include "tests/support/services/FakeShell.h"

namespace talvor {
namespace {

using morvane::JSONObject;
using morvane::JSONValue;
using morvane::MainLoop;
using Tap = NotificationActions::Tap;
using namespace std::chrono_literals;

// With this snapshot handled, a page call goes out at @0. On a page that has loaded but never sent
// it, the same call goes out at @20000.
const char* const kSignedIn = R"j({"signedIn":true,"locked":false,"classes":[],"dueToday":0,"next":[],
  "focusMins":0,"timer":{"state":"ready","running":false,"secs":0,"total":0,"endAt":0,"classId":"",
  "sessionTitle":"","kind":"focus"}})j";

// Members are built from top to bottom and take the ones above them, so the order matters: log
// needs loop, the fakes need log, and actions needs web, windows, centre and exam. They are
// destroyed in reverse, which leaves loop until last.
struct Fixture {
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    testsupport::FakeWindows windows{log};
    testsupport::FakeNotifications centre{log};
    // Filled in through the reference passed to fakeWebHost. It has to stand above web: declared
    // below it, this initializer would run later and set the pointer back to null.
    testsupport::FakeWebView* view = nullptr;
    bool showing = false;
    WebController web{testsupport::fakeWebHost(defaults, log, view)};
    // The lambda reads showing at the time of the call, so a test can change the flag between two
    // questions on the same fixture.
    ExamConfidence exam{web, windows, centre, [this] { return showing; }};
    // The fixed id replaces a random one, so the identifier of a reminder without an assignment
    // can be compared as text.
    NotificationActions actions{{web, windows, centre, exam, [] { return std::string("5F0C6E4A-UUID"); }, nullptr,
                                 [this] { log.add("desktopNotes.show"); }}};

    // A ready page, signed in unless `signedIn` is false.
    void ready(bool signedIn = true) {
        // The web host has to start and settle before view is used, and the load has to finish
        // before the snapshot arrives, as it would from a real page.
        morvane::spawn(web.start());
        loop.runUntilIdle();
        view->loadEvent(WebView::LoadEvent::finished);
        if (signedIn) {
            auto message = JSONValue(JSONObject{{"type", "snapshot"}, {"data", kSignedIn}});
            morvane::spawn(web.bridge().handle(std::move(message)));
        }
        loop.runUntilIdle();
        // Drops the lines that loading and signing in produced, so a test sees just what its own
        // tap caused.
        log.take();
    }
    // The default 30 seconds outlast the 20-second wait for a signed-in page, so a call that goes
    // out late is still in the returned lines. The clock stays advanced: a second tap on the same
    // fixture is stamped from @30000. With 0ms, the result holds just what happens without
    // waiting.
    std::vector<std::string> handle(Tap tap, MainLoop::Duration time = 30s) {
        morvane::spawn(actions.handle(std::move(tap)));
        loop.advance(time);
        return log.take();
    }
};

// The fields are set by position. The three empty ones are ids that tests fill in by name
// afterwards, while the title "Essay" and body "Due today" reappear in the reminder that
// "remindLater" adds.
Tap tap(std::string action, std::optional<std::string> assignmentId = std::nullopt, std::string category = "DUE") {
    return Tap{std::move(action), std::move(assignmentId), {}, {}, {}, "Essay", "Due today", std::move(category)};
}

TEST(NotificationActions, EachButtonDoesItsWork) {
    struct Case {
        const char* name;
        Tap tap;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"mark done", tap("markDone", "a\"1/\u2028"), {"@0 web.evaluate setCompleted(\"a\\\"1\\/\\u2028\", true)"}},
        {"mark done without an assignment", tap("markDone"), {}},
        {"remind later",
         tap("remindLater", "a1"),
         {"@0 notifications.add later-a1 [DUE] Essay / Due today {assignmentId=a1} +3600s"}},
        {"remind later without an assignment",
         tap("remindLater", std::nullopt, "TIMER"),
         {"@0 notifications.add later-5F0C6E4A-UUID [TIMER] Essay / Due today +3600s"}},
        {"stop the alarm",
         tap("stopAlarm"),
         {"@0 web.evaluate typeof timerStopAlarm === 'function' && timerStopAlarm()"}},
        {"five more minutes", tap("addFive"), {std::string("@0 web.evaluate ") + NotificationActions::kAddFiveScript}},
        {"a break", tap("startBreak"), {std::string("@0 web.evaluate ") + NotificationActions::kStartBreakScript}},
        {"a click on a due notification",
         tap("default", "a1"),
         {"@0 windows.showMainWindow", "@0 web.evaluate openAssignmentModal(\"a1\")"}},
        {"a click on a class reminder", tap("default", std::nullopt, "CLASS"), {"@0 windows.showMainWindow"}},
        {"a click on a question without its exam",
         tap("default", std::nullopt, "EXAM_CONF"),
         {"@0 windows.showMainWindow"}},
        {"a click on the desktop session's notice",
         tap("default", std::nullopt, WaylandNotice::kCategory),
         {"@0 desktopNotes.show"}},
        {"a dismissal", tap("dismiss", "a1"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case puts the clock back to zero. Sharing one would stamp the
        // second case @30000, because handle() advances the time.
        Fixture f;
        f.ready();
        EXPECT_EQ(f.handle(c.tap), c.log);
    }
}

TEST(NotificationActions, APageNotReadyTakesThePlainCallsNowhere) {
    {
        Fixture f;
        f.ready(false);  // loaded, signed out: the wait runs out, the call still goes
        EXPECT_EQ(f.handle(tap("markDone", "a1")),
                  std::vector<std::string>{"@20000 web.evaluate setCompleted(\"a1\", true)"});
    }
    // This page starts but never gets its finished event, unlike the one above, which loaded and
    // merely lacks the signed-in snapshot.
    Fixture g;
    morvane::spawn(g.web.start());
    g.loop.runUntilIdle();
    g.log.take();  // still loading: nothing runs
    // Thirty seconds pass here without a call, longer than the wait that let the signed-out page's
    // call through. They also explain the @30000 below: it is the moment of the second tap, not a
    // delay of the reminder.
    EXPECT_TRUE(g.handle(tap("markDone", "a1")).empty());
    // Remind later does not wait for the page.
    EXPECT_EQ(
        g.handle(tap("remindLater", "a1"), 0ms),
        std::vector<std::string>{"@30000 notifications.add later-a1 [DUE] Essay / Due today {assignmentId=a1} +3600s"});
}

TEST(NotificationActions, StartSessionFollowsThePagesAnswer) {
    // The session id travels as a named argument next to the script body, so it isn't spliced into
    // the script text.
    const std::string call = std::string("@0 web.call ") + NotificationActions::kStartSessionBody + " {\"sid\":\"s1\"}";
    struct Case {
        const char* name;
        WebView::Result answer;
        std::vector<std::string> after;
    };
    // Just two answers lead to more work, and both show the window before running a script in it.
    // A number or a thrown error is treated like "same" and "started": nothing follows the call.
    const Case cases[] = {
        {"busy",
         {JSONValue("busy"), {}},
         {"@0 windows.showMainWindow", std::string("@0 web.evaluate ") + NotificationActions::kBusyScript}},
        {"gone", {JSONValue("gone"), {}}, {"@0 windows.showMainWindow", "@0 web.evaluate navigate('dashboard')"}},
        {"same", {JSONValue("same"), {}}, {}},
        {"started", {JSONValue("started"), {}}, {}},
        {"not text", {JSONValue(1.0), {}}, {}},
        {"a throw", {{}, std::string("ReferenceError: livePlanSessions is not defined")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.ready();
        // The answer has to be queued before the tap, because the page call picks it up while
        // handle() runs.
        f.view->answers.push_back(c.answer);
        Tap t = tap("startSession", std::nullopt, "SESSION");
        t.sessionId = "s1";
        std::vector<std::string> expected{call};
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(f.handle(t), expected);
    }
    // Without a session id there is nothing to ask the page about, so even the call is left out.
    Fixture f;
    f.ready();
    EXPECT_TRUE(f.handle(tap("startSession", std::nullopt, "SESSION")).empty());
}

TEST(NotificationActions, ExamAnswersGoBackToThePageAndItsNoteComesAsANotification) {
    struct Case {
        const char* name;
        const char* action;
        std::optional<JSONValue> answer;
        std::vector<std::string> after;
    };
    // A notification follows only when the result is "ok" and the note is text that isn't empty.
    // The topic becomes its title; when it is missing the title is empty, which is why the second
    // expected line has two spaces before the slash. The exam and topic ids form the identifier,
    // so a later note for the same pair gets the same one.
    const Case cases[] = {
        {"got it, with a note",
         "examOk",
         JSONValue(JSONObject{{"result", "ok"}, {"note", "Nice: next pass Friday"}, {"topic", "Cells"}}),
         {"@0 notifications.add exam-note-e1-t1 Cells / Nice: next pass Friday silent"}},
        {"still shaky, a note without a topic",
         "examShaky",
         JSONValue(JSONObject{{"result", "ok"}, {"note", "Again tomorrow"}}),
         {"@0 notifications.add exam-note-e1-t1  / Again tomorrow silent"}},
        {"an empty note", "examOk", JSONValue(JSONObject{{"result", "ok"}, {"note", ""}}), {}},
        {"another result", "examOk", JSONValue(JSONObject{{"result", "skip"}, {"note", "x"}}), {}},
        {"a note that is no text", "examOk", JSONValue(JSONObject{{"result", "ok"}, {"note", 3.0}}), {}},
        {"no answer", "examOk", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.ready();
        // For the "no answer" case this queues a result with neither a value nor an error.
        f.view->answers.push_back({c.answer, {}});
        Tap t = tap(c.action, std::nullopt, "EXAM_CONF");
        t.examId = "e1";
        t.topicId = "t1";
        // The view makes this a comparison of text; == on two char pointers would compare
        // addresses.
        const std::string conf = std::string_view(c.action) == "examOk" ? "ok" : "shaky";
        std::vector<std::string> expected{
            "@0 web.call return window.__plannerExamConf(aid, tid, conf) "
            "{\"aid\":\"e1\",\"tid\":\"t1\",\"conf\":\"" +
            conf + "\"}"};
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(f.handle(t), expected);
    }
    Fixture f;
    f.ready();
    // An exam without a topic isn't enough: the answer is dropped before the page is called.
    Tap noTopic = tap("examOk", std::nullopt, "EXAM_CONF");
    noTopic.examId = "e1";
    EXPECT_TRUE(f.handle(noTopic).empty());
}

TEST(NotificationActions, AClickOnAQuestionOpensItsExam) {
    Fixture f;
    f.ready();
    Tap t = tap("default", std::nullopt, "EXAM_CONF");
    // The apostrophe needs no escape, because the script puts the id between double quotes. It
    // appears there twice, once to look the exam up and once to pick it.
    t.examId = "e'1";
    EXPECT_EQ(f.handle(t),
              (std::vector<std::string>{"@0 windows.showMainWindow",
                                        "@0 web.evaluate if (typeof examModeOn === 'function' && examModeOn() && "
                                        "asgn(\"e'1\")) { navigate('exams'); examPick(\"e'1\"); }"}));
}

TEST(NotificationActions, RegistersTheCategoriesAndTakesTheResponses) {
    Fixture f;
    f.ready();
    f.actions.registerCategories();
    // An ASSERT, because the next check reads element 0 and must not run on an empty list.
    ASSERT_EQ(f.centre.categories.size(), 7u);
    EXPECT_EQ(f.centre.categories[0],
              (Notifications::Category{"DUE", {{"markDone", "Mark Done"}, {"remindLater", "Remind Me in 1 Hour"}}}));
    f.log.take();
    // The response enters at the notification centre here, not through handle(), so this covers
    // the step from an action id and its content to a tap.
    morvane::spawn(
        f.centre.respond({"markDone", "due-a1", {"Essay", "", "Due", true, "DUE", {{"assignmentId", "a1"}}}}));
    f.loop.runUntilIdle();
    EXPECT_EQ(f.log.take(), std::vector<std::string>{"@0 web.evaluate setCompleted(\"a1\", true)"});
}

TEST(ExamConfidence, AsksOnlyWhenThePlannerIsNotInFront) {
    // ready() isn't called: a question goes straight to the notification centre and needs no
    // loaded page.
    Fixture f;
    const ExamConfidence::Ask ask{"e1", "t1", "Cells", "Biology final"};
    const std::string question =
        "@0 notifications.add exam-conf-e1-t1 [EXAM_CONF] How well do you know Cells? "
        "(Biology final) / Optional. Shaky gets another pass before the exam. "
        "{examId=e1,topicId=t1}";
    struct Case {
        const char* name;
        bool showing, notificationsOn, evenInFront;
        bool asked;
    };
    // The rows fit one rule: ask when notifications are on and the planner is either not in front
    // or evenInFront is set. The first and third rows expect the same question on one fixture, so
    // asking again about the same topic is not suppressed.
    const Case cases[] = {
        {"in the background", false, true, false, true},
        {"in front", true, true, false, false},
        {"in front, asked to anyway", true, true, true, true},
        {"notifications off", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.showing = c.showing;
        morvane::spawn(f.exam.ask(ask, c.notificationsOn, c.evenInFront));
        f.loop.runUntilIdle();
        EXPECT_EQ(f.log.take(), c.asked ? std::vector<std::string>{question} : std::vector<std::string>{});
    }
}

// Every script the buttons send runs in node against the stub page (with the planner functions
// it lacks recorded the same way) and calls exactly what it should.
TEST(NotificationActions, TheScriptsCallThePageFunctionsTheyName) {
    if (!testsupport::haveNode()) GTEST_SKIP() << "node is not installed";
    // Each stub records its name and arguments, and those whose answers matter return one. The
    // variables on the last line take the place of the named arguments that a page call would pass
    // in. The only live session is s1, and it belongs to a1.
    const std::string planner = R"js(
        for (const name of ['setCompleted', 'navigate', 'toast', 'examPick', 'planStartSessionTimer'])
          window[name] = function () { record(name, arguments); };
        window.S = { settings: { timerBreak: 0 } };
        window.examModeOn = function () { record('examModeOn', arguments); return true; };
        window.asgn = function (id) { record('asgn', arguments); return { id: id, completed: false }; };
        window.livePlanSessions = function () {
          record('livePlanSessions', arguments);
          return [{ id: 's1', done: false, assignmentId: 'a1' }];
        };
        window._timerSessionId = null;
        window._timerRunning = false;
        window.__plannerExamConf = function () { record('__plannerExamConf', arguments); return { result: 'ok' }; };
        var sid = 's1', aid = 'e1', tid = 't1', conf = 'shaky';)js";
    JSONValue::Array cases;
    // setup is appended to the planner stubs, so it can override what they set, as "sid = 's2';"
    // does. The calls are compared with what the script records.
    auto add = [&](const char* kind, const std::string& script, JSONValue::Array calls, std::string setup = "",
                   std::optional<JSONValue> result = std::nullopt) {
        JSONObject c{
            {"kind", kind}, {"script", script}, {"calls", JSONValue(std::move(calls))}, {"setup", planner + setup}};
        // Without an expected result the key is left out of the case altogether.
        if (result) c.set("result", *result);
        cases.emplace_back(std::move(c));
    };
    using Call = JSONValue::Array;
    // Characters that could break out of a string literal or a script element, or end a line. The
    // page function must receive exactly this text back, which shows that the escaping loses
    // nothing.
    const std::string odd = "a\"1'/</script>\u2028x";
    add("evaluate", NotificationActions::markDoneScript(odd), {Call{"setCompleted", odd, true}});
    add("evaluate", NotificationActions::kStopAlarmScript, {Call{"timerStopAlarm"}});
    add("evaluate", NotificationActions::kAddFiveScript, {Call{"timerAddAfterEnd"}});
    // With _timerMore false the script must call nothing, hence the empty list.
    add("evaluate", NotificationActions::kAddFiveScript, {}, "window._timerMore = false;");
    // The stubs set timerBreak to 0, which gives a break of 5 minutes; the next case sets 10 and
    // gets 10. The alarm is stopped before the new timer is set and started.
    add("evaluate", NotificationActions::kStartBreakScript,
        {Call{"timerStopAlarm"}, Call{"timerUIState"}, Call{"timerSet", 5, "break"}, Call{"timerToggle"}});
    add("evaluate", NotificationActions::kStartBreakScript,
        {Call{"timerStopAlarm"}, Call{"timerUIState"}, Call{"timerSet", 10, "break"}, Call{"timerToggle"}},
        "S.settings.timerBreak = 10;");
    // The four outcomes share one path and leave it at different points. Here the session is
    // found, its assignment is looked up and no timer is in the way, so the script goes on to
    // start it.
    add("call", NotificationActions::kStartSessionBody,
        {Call{"livePlanSessions"}, Call{"asgn", "a1"}, Call{"asgn", "a1"}, Call{"timerUIState"},
         Call{"planStartSessionTimer", "s1"}},
        "", JSONValue("started"));
    // A running timer ends the script after the lookups: neither timerUIState nor
    // planStartSessionTimer may be called.
    add("call", NotificationActions::kStartSessionBody,
        {Call{"livePlanSessions"}, Call{"asgn", "a1"}, Call{"asgn", "a1"}}, "_timerRunning = true;", JSONValue("busy"));
    add("call", NotificationActions::kStartSessionBody,
        {Call{"livePlanSessions"}, Call{"asgn", "a1"}, Call{"asgn", "a1"}}, "_timerSessionId = 's1';",
        JSONValue("same"));
    // s2 is not among the live sessions, so the script returns before it looks up an assignment.
    add("call", NotificationActions::kStartSessionBody, {Call{"livePlanSessions"}}, "sid = 's2';", JSONValue("gone"));
    add("evaluate", NotificationActions::kBusyScript,
        {Call{"openToolsModal"},
         Call{"toast", "A timer is already running. End or discard it first to start this session.", "info"}});
    add("evaluate", NotificationActions::kGoneScript, {Call{"navigate", "dashboard"}});
    add("call", "return window.__plannerExamConf(aid, tid, conf)", {Call{"__plannerExamConf", "e1", "t1", "shaky"}});

    // The exam opening, as the click on a question sends it.
    Fixture f;
    f.ready();
    Tap question = tap("default", std::nullopt, "EXAM_CONF");
    question.examId = odd;
    const auto lines = f.handle(question);
    ASSERT_EQ(lines.size(), 2u);
    const std::string prefix = "@0 web.evaluate ";
    // The second line is the script, after the one that shows the window. Cutting the log prefix
    // leaves the JavaScript exactly as it was sent.
    add("evaluate", lines[1].substr(prefix.size()),
        {Call{"examModeOn"}, Call{"asgn", odd}, Call{"navigate", "exams"}, Call{"examPick", odd}});

    // The 14 is the number of add() calls above and has to change with them.
    EXPECT_EQ(testsupport::checkOnStubPage(JSONValue(std::move(cases))), testsupport::stubPagePassed(14));
}

}  // namespace
}  // namespace talvor
