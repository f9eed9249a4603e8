/*
 * Runs each intent through the host against a scripted planner page and checks two things: the
 * outcome given to the user and the exact page calls made, with their times. Table rows go through
 * run(), which builds a fresh fixture per row, so no state passes from one row to the next.
 * Separate tests cover what a table can't show: calls made after a long wait, a page that goes
 * offline before or during a run, and the conversion of focus lengths to whole minutes.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "App/Features/Intents/AssignmentIntents.h"
#include "App/Features/Intents/CompletionIntents.h"
#include "App/Features/Intents/PlannerShortcuts.h"
#include "App/Features/Intents/StudySessionIntents.h"
#include "tests/App/Features/Intents/IntentFixture.h"

namespace talvor::testing {
namespace {

using morvane::JSONValue;
using Kind = IntentOutcome::Kind;

// Shared by several causes: a locked planner, a page that never loaded, and a timer that gives no
// answer to the next-session request all end in this sentence.
const std::string kNotReady = "Talvor Planner isn\u2019t signed in yet. Open it and sign in first.";

IntentEntityValue entity(const char* type, std::string id, std::string title) {
    return {type, std::move(id), std::move(title), std::nullopt};
}

// A scripted run: the snapshot, what the page answers, the intent and its values; then what
// it answered and the page calls it made, in order.
struct Case {
    const char* name;
    std::string intent;
    IntentValues values;
    // Changes the default snapshot that run() builds; an empty function leaves it as it is.
    std::function<void(PlannerSnapshot&)> snapshot;
    // What web.call gets back from the page. Rows that reach the page only through web.evaluate
    // leave this empty.
    std::vector<WebView::Result> answers;
    // The reply to timer.startNextSession; nullopt stands for no reply at all.
    std::optional<NextSessionStart> next;
    IntentOutcome outcome;
    // Each entry starts with "@" and the milliseconds since the run began, so "@0" means the call
    // went out without waiting. The whole list is compared, so an extra, missing or reordered call
    // fails the row.
    std::vector<std::string> calls;
    // Comes last with a default so that only rows about an unloaded page need to give it.
    bool pageLoaded = true;
};

void run(const Case& c) {
    SCOPED_TRACE(c.name);
    IntentFixture f;
    if (c.pageLoaded) f.pageReady();
    offerIntents(f.host, f.services);
    PlannerSnapshot snapshot = signedIn();
    // The defaults the rows lean on: a 25-minute focus length, one open assignment "a1", and "d1",
    // which is marked done but has no item. An assignment id that is neither of these counts as
    // deleted.
    snapshot.focusMins = 25;
    snapshot.classes = {{"c1", "Biology", "#fff"}};
    snapshot.items = {item("a1", "Essay", "2025-03-05")};
    snapshot.doneIds = {"d1"};
    // Runs after the defaults are in place, so a row can override or extend them, and before the
    // snapshot is posted, so the intent sees the finished version.
    if (c.snapshot) c.snapshot(snapshot);
    f.web.snapshot.set(snapshot);
    f.nextSession = c.next;
    f.view->answers = {c.answers.begin(), c.answers.end()};
    EXPECT_EQ(f.perform(c.intent, c.values), c.outcome);
    EXPECT_EQ(f.log.take(), c.calls);
}

// Without a minutes value the snapshot's focus length is used, cut to whole minutes: 25.9 starts
// 25. The order of calls matters: the length is set, then the class if there is one, and the timer
// is toggled last. A class id goes into the script as an escaped string literal, and an empty id
// becomes null in the page through "|| null", though the sentence still names the class.
TEST(IntentDialogs, StudySessions) {
    // A start with no title, length or class, which makes the sentence fall back to "your session"
    // and "the timer".
    const NextSessionStart started{"started", std::nullopt, std::nullopt, std::nullopt};
    // The 1-180 range is enforced on a value the user gives, and 181 is refused before the page is
    // touched. A focus length from the snapshot skips that range, so 1e300 is clamped to the
    // largest 64-bit integer and sent. Timer states are matched by exact case: "Ready" blocks a
    // start just as "paused" does. For the next session, an empty class adds no "for" part, and a
    // result other than "started", "same" or "busy" reads as nothing left for today.
    const Case cases[] = {
        {"usual length, truncated",
         "StartStudySessionIntent",
         {},
         [](PlannerSnapshot& s) { s.focusMins = 25.9; },
         {},
         {},
         {Kind::answered, "Started 25 minutes of study.", {}},
         {"@0 web.evaluate timerSet(25, 'focus')", "@0 web.evaluate timerToggle()"}},
        {"45 minutes for Biology",
         "StartStudySessionIntent",
         {{"minutes", std::int64_t{45}}, {"klass", entity("Class", "c\"1\\", "Biology")}},
         {},
         {},
         {},
         {Kind::answered, "Started 45 minutes of study for Biology.", {}},
         {"@0 web.evaluate timerSet(45, 'focus')",
          "@0 web.evaluate _timerClassId = \"c\\\"1\\\\\" || null; timerSaveState()", "@0 web.evaluate timerToggle()"}},
        {"a class with an empty id",
         "StartStudySessionIntent",
         {{"minutes", std::int64_t{1}}, {"klass", entity("Class", "", "None")}},
         {},
         {},
         {},
         {Kind::answered, "Started 1 minutes of study for None.", {}},
         {"@0 web.evaluate timerSet(1, 'focus')", "@0 web.evaluate _timerClassId = \"\" || null; timerSaveState()",
          "@0 web.evaluate timerToggle()"}},
        {"paused",
         "StartStudySessionIntent",
         {},
         [](PlannerSnapshot& s) { s.timer.state = "paused"; },
         {},
         {},
         {Kind::failed, "A timer is already running. End or discard it first.", {}},
         {}},
        {"Ready is not ready",
         "StartStudySessionIntent",
         {},
         [](PlannerSnapshot& s) { s.timer.state = "Ready"; },
         {},
         {},
         {Kind::failed, "A timer is already running. End or discard it first.", {}},
         {}},
        {"the system refuses 181 and 0",
         "StartStudySessionIntent",
         {{"minutes", std::int64_t{181}}},
         {},
         {},
         {},
         {Kind::refused, "Minutes: 181 is outside 1-180.", {}},
         {}},
        {"a focus length beyond 64 bits clamps",
         "StartStudySessionIntent",
         {},
         [](PlannerSnapshot& s) { s.focusMins = 1e300; },
         {},
         {},
         {Kind::answered, "Started 9223372036854775807 minutes of study.", {}},
         {"@0 web.evaluate timerSet(9223372036854775807, 'focus')", "@0 web.evaluate timerToggle()"}},
        {"a page that never loaded: nothing sent, not ready",
         "StartStudySessionIntent",
         {},
         {},
         {},
         {},
         {Kind::failed, kNotReady, {}},
         {},
         false},
        {"next: started, bare",
         "StartNextSessionIntent",
         {},
         {},
         {},
         started,
         {Kind::answered, "Started \u201Cyour session\u201D: the timer.", {}},
         {"@0 timer.startNextSession"}},
        {"next: 30 minutes, empty class",
         "StartNextSessionIntent",
         {},
         {},
         {},
         NextSessionStart{"started", "Essay", 30, ""},
         {Kind::answered,
          "Started \u201C"
          "Essay\u201D: 30 minutes.",
          {}},
         {"@0 timer.startNextSession"}},
        {"next: with a class",
         "StartNextSessionIntent",
         {},
         {},
         {},
         NextSessionStart{"started", "Lab", 25, "Bio"},
         {Kind::answered, "Started \u201CLab\u201D: 25 minutes for Bio.", {}},
         {"@0 timer.startNextSession"}},
        {"next: same",
         "StartNextSessionIntent",
         {},
         {},
         {},
         NextSessionStart{"same", "Essay outline", std::nullopt, std::nullopt},
         {Kind::answered,
          "\u201C"
          "Essay outline\u201D is already going.",
          {}},
         {"@0 timer.startNextSession"}},
        {"next: busy",
         "StartNextSessionIntent",
         {},
         {},
         {},
         NextSessionStart{"busy", {}, {}, {}},
         {Kind::failed, "A timer is already running. End or discard it first.", {}},
         {"@0 timer.startNextSession"}},
        {"next: anything else",
         "StartNextSessionIntent",
         {},
         {},
         {},
         NextSessionStart{"", {}, {}, {}},
         {Kind::answered, "No more study sessions are planned for today.", {}},
         {"@0 timer.startNextSession"}},
        {"next: no answer",
         "StartNextSessionIntent",
         {},
         {},
         {},
         std::nullopt,
         {Kind::failed, kNotReady, {}},
         {"@0 timer.startNextSession"}},
    };
    for (const Case& c : cases) run(c);
}

// Marking an assignment looks among the open items before the done ids, so "a1" in both is still
// marked done, while "d1" is reported as already done. The sentence uses the title carried by the
// chosen entity, "My essay", not the snapshot's "Essay". Goals work differently: the page decides,
// and its JSON reply picks the sentence.
TEST(IntentDialogs, Completion) {
    // The log writes a web.call as its script body followed by the arguments as JSON, so the goal
    // id travels as an argument and is not pasted into the script.
    const std::string goalBody = "@0 web.call return JSON.stringify(window.__plannerGoalDone(gid)) {\"gid\":\"g1\"}";
    // Builds a goal row around the single reply the page gives: either an answer or an error. With
    // neither, the page returned undefined. The expected call is the same in each goal row, since
    // the request doesn't depend on the reply.
    const auto goal = [&](const char* name, std::optional<JSONValue> answer, std::optional<std::string> error,
                          IntentOutcome outcome) {
        return Case{name,
                    "MarkGoalDoneIntent",
                    {{"goal", entity("Goal", "g1", "Read")}},
                    {},
                    {{std::move(answer), std::move(error)}},
                    {},
                    std::move(outcome),
                    {goalBody}};
    };
    const auto answered = [](std::string text) { return IntentOutcome{Kind::answered, std::move(text), {}}; };
    // The one outcome for replies that can't be used: text that isn't JSON, a reply that isn't
    // text, a missing or mistyped result, or a field of the wrong type.
    const IntentOutcome unreadable{Kind::failed, "Planner couldn\u2019t mark that goal done.", {}};
    // In goal replies the count shown is capped at the target, so 5 of 3 reads "3 of 3", and a
    // streak is mentioned at 4 weeks but not at 1. A missing or null title becomes "That goal",
    // while an empty one stays empty. Numbers must be whole and fit 64 bits: 3.0 passes, 2.5 and
    // 1e19 make the whole reply unreadable. Unknown fields are ignored. When the page throws, its
    // message is passed on unchanged.
    const Case cases[] = {
        {"open assignment",
         "MarkAssignmentDoneIntent",
         {{"assignment", entity("Assignment", "a1", "My essay")}},
         {},
         {},
         {},
         answered("Marked \u201CMy essay\u201D done."),
         {"@0 web.evaluate setCompleted(\"a1\", true)"}},
        {"done earlier",
         "MarkAssignmentDoneIntent",
         {{"assignment", entity("Assignment", "d1", "Lab")}},
         {},
         {},
         {},
         {Kind::failed, "\u201CLab\u201D is already done.", {}},
         {}},
        {"deleted",
         "MarkAssignmentDoneIntent",
         {{"assignment", entity("Assignment", "x", "Lab")}},
         {},
         {},
         {},
         {Kind::failed, "Planner couldn\u2019t find \u201CLab\u201D.", {}},
         {}},
        {"open and done: open",
         "MarkAssignmentDoneIntent",
         {{"assignment", entity("Assignment", "a1", "E")}},
         [](PlannerSnapshot& s) { s.doneIds.push_back("a1"); },
         {},
         {},
         answered("Marked \u201C"
                  "E\u201D done."),
         {"@0 web.evaluate setCompleted(\"a1\", true)"}},
        {"no value: the system asks",
         "MarkAssignmentDoneIntent",
         {},
         {},
         {},
         {},
         {Kind::refused, "Which assignment?", {}},
         {}},
        {"locked",
         "MarkAssignmentDoneIntent",
         {{"assignment", entity("Assignment", "a1", "E")}},
         [](PlannerSnapshot& s) { s.locked = true; },
         {},
         {},
         {Kind::failed, kNotReady, {}},
         {}},
        {"page not loaded: nothing sent, not ready",
         "MarkAssignmentDoneIntent",
         {{"assignment", entity("Assignment", "a1", "E")}},
         {},
         {},
         {},
         {Kind::failed, kNotReady, {}},
         {},
         false},
        goal("done, a streak", JSONValue(R"({"result":"done","title":"Read","done":3,"target":3,"weeks":4})"), {},
             answered("Read: 3 of 3 this week. Done for the week, 4 weeks in a row.")),
        goal("done, one week", JSONValue(R"({"result":"done","title":"Read","done":3,"target":3,"weeks":1})"), {},
             answered("Read: 3 of 3 this week. Done for the week.")),
        goal("done beyond the target", JSONValue(R"({"result":"done","title":"Read","done":5,"target":3})"), {},
             answered("Read: 3 of 3 this week. Done for the week.")),
        goal("done, no title", JSONValue(R"({"result":"done","done":1,"target":3.0})"), {},
             answered("Marked That goal done: 1 of 3 this week.")),
        goal("met", JSONValue(R"({"result":"met","title":"Run","done":2,"target":2})"), {},
             answered("Run is already done for this week, 2 of 2.")),
        goal("skipped, empty title", JSONValue(R"({"result":"skipped","title":""})"), {},
             answered(" is set to Not this week, so nothing is planned for it.")),
        goal("paused", JSONValue(R"({"result":"paused","title":"Run","extra":[1]})"), {},
             answered("Run is paused. Turn it back on in Planner first.")),
        goal("none", JSONValue(R"({"result":"none","title":null})"), {},
             answered("Nothing is planned for That goal this week. Open Planner and plan your week first.")),
        goal("gone", JSONValue(R"({"result":"gone"})"), {}, answered("Planner couldn\u2019t find that goal.")),
        goal("no result", JSONValue(R"({"title":"Read"})"), {}, unreadable),
        goal("result 5", JSONValue(R"({"result":5})"), {}, unreadable),
        goal("done 2.5", JSONValue(R"({"result":"done","done":2.5})"), {}, unreadable),
        goal("weeks beyond 64 bits", JSONValue(R"({"result":"done","weeks":1e19})"), {}, unreadable),
        goal("title deep",
             JSONValue("{\"result\":\"done\",\"title\":" + std::string(5000, '[') + std::string(5000, ']') + "}"), {},
             unreadable),
        goal("not JSON", JSONValue("{result"), {}, unreadable),
        goal("a number, not text", JSONValue(3.0), {}, unreadable),
        goal("undefined", std::nullopt, {}, unreadable),
        goal("the page throws", std::nullopt, "ReferenceError: Can't find variable: __plannerGoalDone",
             {Kind::failed, "ReferenceError: Can't find variable: __plannerGoalDone", {}}),
    };
    for (const Case& c : cases) run(c);
}

// Adding takes two page calls: the first parses the text, and only a reply with both ok and
// hasClass true leads to the second, which creates the assignment. The failing rows therefore
// expect the parse call alone.
TEST(IntentDialogs, AddAndOpen) {
    const std::string parse = std::string("@0 web.call ") + AddAssignmentIntent::kParseBody;
    const auto add = [&](const char* name, std::string text, std::optional<JSONValue> answer,
                         std::optional<std::string> error, IntentOutcome outcome, std::vector<std::string> more) {
        // The expected argument is built with the JSON library, so quotes and newlines in the text
        // are escaped as the log shows them. Calls expected after the parse come from the row
        // itself.
        std::vector<std::string> calls = {parse + " " + JSONValue(morvane::JSONObject{{"raw", text}}).description()};
        calls.insert(calls.end(), more.begin(), more.end());
        return Case{name, "AddAssignmentIntent", {{"text", text}}, {}, {{std::move(answer), std::move(error)}},
                    {},   std::move(outcome),    std::move(calls)};
    };
    const IntentOutcome unreadable{Kind::failed, "Planner couldn\u2019t read that.", {}};
    // The create call gets the user's text exactly as typed, outer spaces and newline included,
    // not the parsed title. An absent hasClass counts as false. With ok false the page's own error
    // becomes the answer, even when it is empty; with no error given, the reply counts as
    // unreadable. A mistyped field spoils the whole reply even if the sentence doesn't use it, as
    // linkCount "2" shows.
    const Case cases[] = {
        add("with a class", " Essay \"draft\"\n fri bio ",
            JSONValue(R"({"ok":true,"title":"Essay","hasClass":true,"className":"Bio"})"), {},
            {Kind::answered, "Added <Essay>.", {}},
            {"@0 web.evaluate quickAddCreate(\" Essay \\\"draft\\\"\\n fri bio \")"}),
        add("without a class", "Essay", JSONValue(R"({"ok":true,"title":"Essay","hasClass":false})"), {},
            {Kind::failed, "Add a class in Planner first.", {}}, {}),
        add("hasClass absent", "Essay", JSONValue(R"({"ok":true})"), {},
            {Kind::failed, "Add a class in Planner first.", {}}, {}),
        add("not ok, with an error", "??", JSONValue(R"({"ok":false,"error":"Say what it is."})"), {},
            {Kind::failed, "Say what it is.", {}}, {}),
        add("not ok, empty error", "??", JSONValue(R"({"ok":false,"error":""})"), {}, {Kind::failed, "", {}}, {}),
        add("not ok, no error", "??", JSONValue(R"({"ok":false})"), {}, unreadable, {}),
        add("no ok", "??", JSONValue(R"({"title":"x"})"), {}, unreadable, {}),
        add("a mistyped field", "??", JSONValue(R"({"ok":true,"hasClass":true,"linkCount":"2"})"), {}, unreadable, {}),
        add("not text", "??", JSONValue(true), {}, unreadable, {}),
        add("a throw", "x", std::nullopt, "TypeError: p is null", {Kind::failed, "TypeError: p is null", {}}, {}),
    };
    for (const Case& c : cases) run(c);
    // The reply here would allow the creation, so the page not being ready is the only thing that
    // stops it.
    Case notLoaded = add("the page not ready at the create call: nothing created, not ready", "Essay bio",
                         JSONValue(R"({"ok":true,"hasClass":true})"), {}, {Kind::failed, kNotReady, {}}, {});
    notLoaded.pageLoaded = false;
    // Swaps the leading "@0" for "@20000": with the page not loaded, the parse call goes out only
    // after a 20-second wait.
    for (std::string& line : notLoaded.calls) line.replace(0, 2, "@20000");
    run(notLoaded);
    run({"add asks first", "AddAssignmentIntent", {}, {}, {}, {}, {Kind::refused, "What should I add?", {}}, {}});
    // The id "a\n1" is not in the snapshot, yet the call is still made, so opening doesn't check
    // that the assignment exists. The window is shown before the page is asked, and the newline is
    // escaped to keep the script's string literal whole.
    run({"open",
         "OpenAssignmentIntent",
         {{"assignment", entity("Assignment", "a\n1", "E")}},
         {},
         {},
         {},
         {Kind::answered, "", {}},
         {"@0 windows.showMainWindow", "@0 web.evaluate openAssignmentModal(\"a\\n1\")"}});
}

// Being signed out delays the page call but doesn't cancel it or turn the outcome into a failure.
// The window still appears at once.
TEST(IntentDialogs, OpenWhenSignedOutCallsThePageOnlyAfterTwentySeconds) {
    IntentFixture f;
    f.pageReady();
    offerIntents(f.host, f.services);
    PlannerSnapshot snapshot = signedIn();
    snapshot.signedIn = false;
    f.web.snapshot.set(snapshot);
    EXPECT_EQ(f.perform("OpenAssignmentIntent", {{"assignment", entity("Assignment", "a1", "E")}}),
              (IntentOutcome{Kind::answered, "", {}}));
    // Moves the clock well past the 20-second mark, so a call that is still waiting gets made
    // before the log is read.
    f.loop.advance(MainLoop::Duration(30'000));
    EXPECT_EQ(f.log.take(), (std::vector<std::string>{"@0 windows.showMainWindow",
                                                      "@20000 web.evaluate openAssignmentModal(\"a1\")"}));
}

// An offline page fails an intent at once, or the moment the page goes offline while it
// waits, with a sentence of its own: the student is signed in, the planner is out of reach.
// The snapshot held from before does not answer for the page.
TEST(IntentDialogs, AnOfflinePageFailsAtOnceSayingThePlannerCannotBeReached) {
    const std::string unreachable =
        "Talvor Planner can\u2019t reach the planner right now. Check this computer\u2019s connection and try again.";
    struct Case {
        const char* intent;
        IntentValues values;
    };
    const Case cases[] = {
        {"WhatsDueTodayIntent", {}},
        {"StartNextSessionIntent", {}},
        {"StartStudySessionIntent", {{"minutes", std::int64_t{25}}}},
        {"MarkAssignmentDoneIntent", {{"assignment", entity("Assignment", "a1", "Essay")}}},
        {"AddAssignmentIntent", {{"text", std::string("Essay fri")}}},
        {"RunningLateIntent", {{"minutes", std::int64_t{15}}}},
    };
    for (const std::int64_t offlineAt : {0, 3'000}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.intent) + " offline at " + std::to_string(offlineAt));
            IntentFixture f;
            offerIntents(f.host, f.services);
            // A signed-in snapshot is held on purpose: an intent that looked only at the snapshot
            // would answer from it instead of failing.
            f.web.snapshot.set(signedIn());
            auto fail = [&] {
                f.view->loadEvent(WebView::LoadEvent::failed, {WebView::LoadFailure::Domain::other, false, "no route"});
            };
            if (offlineAt == 0)
                fail();
            else
                f.loop.after(MainLoop::Duration(offlineAt - 50), fail);  // between two of the wait's tests
            auto settled = f.settle(f.host.perform(c.intent, c.values));
            ASSERT_TRUE(settled.value);
            EXPECT_EQ(*settled.value, (IntentOutcome{Kind::failed, unreachable, {}}));
            EXPECT_EQ(settled.at, offlineAt);
            // Nothing may reach the page, the timer or the window once the page is offline.
            EXPECT_EQ(f.log.take(), std::vector<std::string>{});
        }
    }
}

// Converting a double outside the 64-bit range, or NaN, to an integer is undefined in C++, so
// these values have to be handled before the cast. NaN gives 0 and values that are too large or
// too small stop at the limits. Values in range are cut toward zero, so -3.7 gives -3, not -4.
TEST(IntentDialogs, FocusLengthsConvertDefinedly) {
    struct Case {
        double focusMins;
        std::int64_t n;
    };
    // 9.3e18 is just above the upper limit of about 9.22e18. The last row is exactly the lower
    // limit, which a double can hold, so it must come through unchanged.
    const Case cases[] = {
        {25.9, 25},
        {-3.7, -3},
        {std::nan(""), 0},
        {INFINITY, std::numeric_limits<std::int64_t>::max()},
        {-INFINITY, std::numeric_limits<std::int64_t>::min()},
        {9.3e18, std::numeric_limits<std::int64_t>::max()},
        {-9223372036854775808.0, std::numeric_limits<std::int64_t>::min()},
    };
    for (const Case& c : cases) EXPECT_EQ(wholeMinutes(c.focusMins), c.n) << c.focusMins;
}

}  // namespace
}  // namespace talvor::testing
