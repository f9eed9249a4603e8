/*
 * Drives the planner's intents the way a desktop would, by action name with a value, or by intent
 * name through a host. A handler called through the recorded actions leaves its answer in the call
 * log as a notification, answer() awaits an action's sentence directly, and performHere() returns
 * an intent's outcome. The state in play is the snapshot a test publishes, the replies it sets on
 * the view, and one log stamped by a virtual clock. Since log.take() also empties the log, a check
 * sees just what happened after the previous take.
 */
#include "App/Features/Intents/IntentFeatures.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "App/Features/Intents/RunningLateIntent.h"
#include "tests/App/Features/Intents/IntentFixture.h"
#include "tests/support/fixtures/DefaultZone.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"
#include "tests/support/services/FakeNotifications.h"

namespace talvor::testing {
namespace {

// Compared as a whole sentence, curly apostrophe included, so a straight apostrophe in the
// program's text would fail the test.
const std::string kNotReady = "Talvor Planner isn\u2019t signed in yet. Open it and sign in first.";

// The program's actions as the desktop would start them.
struct RecordingActions final : AppActions {
    void add(const std::string& name, Parameter parameter, std::function<void(Value value)> handler) override {
        // The vector keeps the order in which actions were added; the maps sort by name and would
        // lose it, and the tests compare that order.
        names.push_back(name);
        kinds[name] = parameter;
        handlers[name] = std::move(handler);
    }
    std::vector<std::string> names;
    std::map<std::string, Parameter> kinds;
    std::map<std::string, std::function<void(Value value)>> handlers;
};

struct Fixture : IntentFixture {
    // Declared before intents because intents takes it, and members are built in the order they
    // stand here. The log it writes to belongs to the base and already exists.
    testsupport::FakeNotifications notifications{log};
    // These services name no host: IntentFeatures brings its own, separate from the one inherited
    // from IntentFixture. The callback wraps a preview's title in angle brackets and gives "<>"
    // when there is no title.
    IntentFeatures intents{{web, windows, notifications, calendar(), startNextSession(),
                            [](const QuickAddPreview& preview) { return "<" + preview.title.value_or("") + ">"; }}};
    RecordingActions actions;

    // Offering waits for the constructor's body because actions is declared after intents and does
    // not exist yet while intents is being built.
    Fixture() { intents.offer(actions); }
    // Loads the page first, since pageReady() also empties the log, then publishes the snapshot.
    // The fixture's clock starts at 10:00 on 2025-03-04 in New York, so Essay is due today and Lab
    // tomorrow.
    void plannerReady() {
        pageReady();
        PlannerSnapshot snapshot = signedIn();
        snapshot.items = {item("a1", "Essay", "2025-03-04T23:59:00"), item("a2", "Lab", "2025-03-05T23:59:00")};
        snapshot.goals = {{"g1", "Read"}};
        web.snapshot.set(snapshot);
    }
    // Asks the host inside intents, where the inherited perform() would ask the base fixture's.
    // The value is dereferenced, so the intent has to end without throwing within the minute of
    // virtual time that settle() allows.
    IntentOutcome performHere(const std::string& name, IntentValues values = {}) {
        return *settle(intents.host.perform(name, std::move(values))).value;
    }
    std::string answer(const std::string& name, AppActions::Value value = {}) {
        // Looks the action up by name and awaits its sentence without going through the recorded
        // handler. An unknown name gives a text that no test expects, so a misspelt action shows
        // up as a failed comparison.
        for (const IntentFeatures::Action& action : IntentFeatures::actions())
            if (action.name == name) return *settle(intents.answer(action, std::move(value))).value;
        return "no such action";
    }
};

// The log entry for the page call, without its time stamp: lateCall(30) ends in {"mins":30}, and
// callers put "@0 " in front.
std::string lateCall(int minutes) {
    return "web.call " + std::string(RunningLate::kScript) + " {\"mins\":" + std::to_string(minutes) + "}";
}

TEST(IntentFeatures, EveryHandStartedIntentIsAnActionWithItsOneParameter) {
    Fixture f;
    using P = AppActions::Parameter;
    // The order counts here as well as the names, because the desktop file's entries are compared
    // with this same sequence in the next test.
    EXPECT_EQ(f.actions.names, (std::vector<std::string>{"start-study-session", "start-study-session-for",
                                                         "start-next-session", "whats-due-today", "whats-due-tomorrow",
                                                         "whats-due-this-week", "add-assignment", "running-late",
                                                         "mark-done", "mark-goal-done", "open-assignment"}));
    EXPECT_EQ(f.actions.kinds["start-study-session"], P::none);
    EXPECT_EQ(f.actions.kinds["start-study-session-for"], P::integerAndText);
    EXPECT_EQ(f.actions.kinds["running-late"], P::integer);
    EXPECT_EQ(f.actions.kinds["add-assignment"], P::text);
    EXPECT_EQ(f.actions.kinds["mark-done"], P::text);
    EXPECT_EQ(f.actions.kinds["open-assignment"], P::text);
    // The host knows the intent by its type-like name, not by the action's hyphenated one. The
    // summary is the raw template, with ${minutes} still unfilled.
    EXPECT_NE(f.intents.host.intent("RunningLateIntent"), nullptr);
    EXPECT_EQ(f.intents.host.intent("RunningLateIntent")->summary, "Push today back ${minutes} minutes");
}

// The desktop file's actions that run an intent start exactly the actions that need no value.
TEST(IntentFeatures, TheDesktopFileOffersEachActionThatNeedsNoValue) {
    Fixture f;
    std::vector<std::string> offered;
    std::istringstream lines(
        testsupport::readFile(testsupport::resourcesDir() + "/com.talvorplanner.TalvorPlanner.desktop"));
    // The trailing space belongs to the prefix, so what remains of a matching line is the action's
    // name and anything after it. An entry that also passed a value would keep it in the remainder
    // and match no name. Other Exec lines are skipped.
    const std::string prefix = "Exec=gapplication action com.talvorplanner.TalvorPlanner ";
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(prefix)) offered.push_back(line.substr(prefix.size()));
    std::vector<std::string> parameterless;
    for (const std::string& name : f.actions.names)
        if (f.actions.kinds[name] == AppActions::Parameter::none) parameterless.push_back(name);
    // Both lists keep their order, so a new action without a value needs an entry at the matching
    // place in the desktop file.
    EXPECT_EQ(offered, parameterless);
}

TEST(IntentFeatures, RunningLateAnswersAsANotificationWithFifteenUnlessGiven) {
    Fixture f;
    f.plannerReady();
    // The reply has to be in place before the action starts, because the page call takes its
    // result from here.
    f.view->answers = {WebView::Result{morvane::JSONValue(R"({"result":"moved","message":"Moved 2 items"})"), {}}};
    // The handler returns nothing and only starts the work; running the loop until idle is what
    // brings the call and the notification into the log.
    f.actions.handlers["running-late"](std::int64_t{30});
    f.loop.runUntilIdle();
    // The stamps stay at @0 because nothing here waits on the clock. The page's message has no
    // full stop, and the notification's body adds one.
    EXPECT_EQ(f.log.take(), (std::vector<std::string>{"@0 " + lateCall(30),
                                                      "@0 notifications.add intent-running-late Running Late / "
                                                      "Moved 2 items. silent"}));
    // Without minutes the intent takes its default.
    f.view->answers = {WebView::Result{morvane::JSONValue(R"({"result":"moved"})"), {}}};
    // This reply has no message, so the intent words its own sentence from the 15 minutes it used.
    // Run through the host, the answer comes back as text, and the log below holds the page call
    // alone, with no notification.
    EXPECT_EQ(f.performHere("RunningLateIntent").text, "Pushed back 15 minutes.");
    EXPECT_EQ(f.log.take(), (std::vector<std::string>{"@0 " + lateCall(15)}));
    // A value of 300 comes back as an outcome of kind refused and not as an exception, which is
    // why performHere() can still dereference it.
    EXPECT_EQ(f.performHere("RunningLateIntent", {{"minutes", std::int64_t{300}}}).kind, IntentOutcome::Kind::refused);
}

// An id the desktop hands over names a record open, done or gone since, or one the page never
// listed: each answers the intent's own sentence under the title last seen; opening needs no
// signed-in planner and never fails.
TEST(IntentFeatures, ActionAnswersForIdsTheDesktopHandsOver) {
    struct Case {
        const char* name;
        // False leaves the page unloaded and without a snapshot, which is how the signed-out cases
        // are made.
        bool ready;
        std::string action, id;
        std::string answer;
        std::vector<std::string> calls;  // of the page and the windows, in order
    };
    // The ids differ in where the final snapshot has them: a1 is among the items, a2 and old only
    // among the done ids, and nope and zz in neither.
    const Case cases[] = {
        {"open",
         true,
         "mark-done",
         "a1",
         "Marked \u201CEssay\u201D done.",
         {R"(web.evaluate setCompleted("a1", true))"}},
        {"done since: the title it had", true, "mark-done", "a2", "\u201CLab\u201D is already done.", {}},
        {"done before the launch: its id", true, "mark-done", "old", "\u201Cold\u201D is already done.", {}},
        {"never listed", true, "mark-done", "nope", "Planner couldn\u2019t find \u201Cnope\u201D.", {}},
        {"signed out", false, "mark-done", "a1", kNotReady, {}},
        {"open while signed out", false, "open-assignment", "a2", "", {"windows.showMainWindow"}},
        {"open an id the page never listed",
         true,
         "open-assignment",
         "zz",
         "",
         {"windows.showMainWindow", R"(web.evaluate openAssignmentModal("zz"))"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        if (c.ready) {
            f.plannerReady();
            // Lab done since: gone from the items, among the done ones.
            PlannerSnapshot snapshot = *f.web.snapshot.get();
            // Removes the last item, which is Lab. From here on the snapshot has only the id a2,
            // so the title in the expected answer must come from the snapshot plannerReady()
            // published before.
            snapshot.items.pop_back();
            snapshot.doneIds = {"a2", "old"};
            f.web.snapshot.set(snapshot);
        }
        f.log.take();
        EXPECT_EQ(f.answer(c.action, c.id), c.answer);
        // Goes past the twenty seconds an intent may wait for the planner, so that page calls made
        // after the answer, or late ones that should not come, are in the log before it is
        // compared.
        f.loop.advance(std::chrono::seconds(21));
        std::vector<std::string> calls;
        // Cuts the time stamp, up to and including the first space, since the cases wait for
        // different lengths of time.
        for (const std::string& line : f.log.take()) calls.push_back(line.substr(line.find(' ') + 1));
        EXPECT_EQ(calls, c.calls);
    }
    Fixture f;
    f.plannerReady();
    // g9 is not among the snapshot's goals and the page is set to report it gone, so there is no
    // title to name and the sentence says "that goal".
    f.view->answers = {WebView::Result{morvane::JSONValue(R"({"result":"gone"})"), {}}};
    EXPECT_EQ(f.answer("mark-goal-done", std::string("g9")), "Planner couldn\u2019t find that goal.");
}

// The valued study session: its minutes and class, checked as the intent's parameters are.
TEST(IntentFeatures, AStudySessionForMinutesAndAClass) {
    using Pair = std::pair<std::int64_t, std::string>;
    Fixture f;
    f.plannerReady();
    PlannerSnapshot snapshot = *f.web.snapshot.get();
    snapshot.classes = {{"c1", "Biology", "#10B981"}};
    // The length used further down when start-study-session comes without a value.
    snapshot.focusMins = 25;
    f.web.snapshot.set(snapshot);
    f.log.take();
    // The class id c1 is resolved to its name for the sentence, while the page gets the id. The
    // expected calls also fix their order: the minutes, then the class, then the start.
    EXPECT_EQ(f.answer("start-study-session-for", Pair{45, "c1"}), "Started 45 minutes of study for Biology.");
    EXPECT_EQ(f.log.take(),
              (std::vector<std::string>{"@0 web.evaluate timerSet(45, 'focus')",
                                        R"(@0 web.evaluate _timerClassId = "c1" || null; timerSaveState())",
                                        "@0 web.evaluate timerToggle()"}));
    // An empty class id means no class, so the sentence leaves the class out and no lookup fails.
    // The snapshot's timer still says ready, as the test publishes no change after a start.
    EXPECT_EQ(f.answer("start-study-session-for", Pair{30, ""}), "Started 30 minutes of study.");
    EXPECT_EQ(f.answer("start-study-session", {}), "Started 25 minutes of study.");
    // Drops the calls of the two sessions just started, so that the empty log expected below
    // speaks for the rejected ones alone.
    f.log.take();
    // 181 and 0 lie just outside the two ends of the range 1-180, and c9 is not in the snapshot.
    // Each is answered before anything reaches the page.
    EXPECT_EQ(f.answer("start-study-session-for", Pair{181, ""}), "Minutes: 181 is outside 1-180.");
    EXPECT_EQ(f.answer("start-study-session-for", Pair{0, "c1"}), "Minutes: 0 is outside 1-180.");
    EXPECT_EQ(f.answer("start-study-session-for", Pair{45, "c9"}), "Planner couldn\u2019t find that class.");
    EXPECT_EQ(f.log.take(), std::vector<std::string>{});
}

// Actions before the page is ready: a flood keeps the newest few waiting, says once what it
// dropped, and each notification echoes at most a bounded part of what the action carried.
TEST(IntentFeatures, WaitingActionsAreBoundedAndTheirAnswersCut) {
    Fixture f;
    std::vector<std::string> logged;
    // A second set of intents over the same page, windows and notifications, built here to receive
    // the log lines. The callback holds a reference to logged, which is therefore declared first.
    // Handlers must come from the local actions, since f.actions belongs to f.intents.
    IntentFeatures intents{{f.web, f.windows, f.notifications, f.calendar(), f.startNextSession(),
                            [](const QuickAddPreview& preview) { return preview.title.value_or(""); },
                            [&](const std::string& line) { logged.push_back(line); }}};
    RecordingActions actions;
    intents.offer(actions);
    // The loop does not run between these calls, so they pile up while the page is not ready. The
    // minutes go round from 15 to 24.
    for (int action = 0; action < 1000; ++action) actions.handlers["running-late"](std::int64_t{15 + action % 10});
    f.loop.advance(std::chrono::seconds(60));
    std::size_t notified = 0;
    for (const std::string& line : f.log.take()) notified += line.find("notifications.add") != std::string::npos;
    EXPECT_EQ(notified, 2 * IntentFeatures::kMaxWaiting);
    // 1000 started less 984 dropped leaves 16, and the whole flood gives one line, not one for
    // each dropped action.
    EXPECT_EQ(logged, std::vector<std::string>{"dropped 984 actions that waited behind newer ones"});

    f.plannerReady();
    // Ten mebibytes of text, used both as the value handed to the action and as the title the page
    // sends back.
    const std::string line(10 << 20, 'x');
    f.view->answers = {
        WebView::Result{morvane::JSONValue(R"({"ok":true,"hasClass":true,"title":")" + line + R"("})"), {}}};
    actions.handlers["add-assignment"](line);
    f.loop.runUntilIdle();
    std::string body;
    for (const std::string& call : f.log.take())
        if (call.find("notifications.add") != std::string::npos) body = call;
    EXPECT_FALSE(body.empty());
    // The body is the whole log entry, with stamp, id and heading around the answer, so the bound
    // is twice the longest answer and not the exact limit.
    EXPECT_LT(body.size(), 2 * IntentFeatures::kLongestAnswer);
}

// Actions answered one after another, each within its turn of the loop: a minute shows the
// notifications' limit of answers, the log says once that the rest were left out, and the next
// minute has room again.
TEST(IntentFeatures, AnswersShowWithinTheNotificationsLimitOfAMinute) {
    Fixture f;
    std::vector<std::string> logged;
    IntentFeatures intents{{f.web, f.windows, f.notifications, f.calendar(), f.startNextSession(),
                            [](const QuickAddPreview& preview) { return preview.title.value_or(""); },
                            [&](const std::string& line) { logged.push_back(line); }}};
    RecordingActions actions;
    intents.offer(actions);
    f.plannerReady();
    // Running the loop after each action lets it finish before the next, so the limit on waiting
    // actions plays no part. Taking the log at the end makes each count cover its own flood.
    const auto flood = [&](int count) {
        for (int action = 0; action < count; ++action) {
            actions.handlers["whats-due-today"](AppActions::Value{});
            f.loop.runUntilIdle();
        }
        std::size_t notified = 0;
        for (const std::string& line : f.log.take())
            notified += line.find("notifications.add intent-whats-due-today") != std::string::npos;
        return notified;
    };
    EXPECT_EQ(flood(500), NotificationLimit::kPerMinute);
    f.loop.advance(std::chrono::seconds(59));
    // At 59 seconds the answers shown at the start still count, so five more actions show nothing.
    // One second later the minute is over and all five appear.
    EXPECT_EQ(flood(5), 0u);
    EXPECT_EQ(logged, std::vector<std::string>{"the program's actions answered more than 20 times in a minute: the "
                                               "rest of their answers are left out"});
    f.loop.advance(std::chrono::seconds(1));
    EXPECT_EQ(flood(5), 5u);
    // The second flood's left-out answers add no line of their own: one stands for the whole
    // minute.
    EXPECT_EQ(logged.size(), 1u);
}

// The notification names each item once, on a line with its class and, today and tomorrow,
// the day's own word; a title's colon does not cut the heading short. The days are New York's,
// the intents' zone, also where the process's is Auckland's, a day ahead.
TEST(IntentFeatures, WhatsDueAnswersNameEachItemOnceWithItsDay) {
    for (const char* processZone : {"America/New_York", "Pacific/Auckland"}) {
        SCOPED_TRACE(processZone);
        // Set before the fixture is built, so that everything in it runs under this zone. At 10:00
        // on March 4 in New York it is already 04:00 on March 5 in Auckland.
        testsupport::DefaultZone process(processZone);
        Fixture f;
        f.pageReady();
        PlannerSnapshot snapshot = signedIn();
        snapshot.classes = {{"e", "English", "#fff"}, {"b", "Biology", "#fff"}};
        // Listed out of due order on purpose of the week's answer, which sorts them. Late falls on
        // the very midnight that ends tomorrow and so appears only in the week; Quiz has a date
        // without a time.
        snapshot.items = {item("q", "Quiz", "2025-03-07"), item("u", "Unit 3: Cells", "2025-03-05T09:00:00", "b"),
                          item("a", "Essay", "2025-03-04T23:59:00", "e"), item("l", "Late", "2025-03-06T00:00:00")};
        f.web.snapshot.set(snapshot);
        const struct {
            const char* action;
            std::string notification;
        } cases[] = {
            {"whats-due-today", "One thing is due today:\nEssay \u00B7 English \u00B7 Due today"},
            {"whats-due-tomorrow", "One thing is due tomorrow:\nUnit 3: Cells \u00B7 Biology \u00B7 Due tomorrow"},
            {"whats-due-this-week",
             "4 things are due in the next seven days:\nEssay \u00B7 English \u00B7 Due today\n"
             "Unit 3: Cells \u00B7 Biology \u00B7 Due tomorrow\nLate \u00B7 Due Thu, Mar 6\n"
             "Quiz \u00B7 Due Fri, Mar 7"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.action);
            EXPECT_EQ(f.answer(c.action), c.notification);
        }
        // The intents' own dialogs keep their sentence.
        EXPECT_EQ(f.performHere("WhatsDueTodayIntent").text, "One thing is due today: Essay.");
        // The local snapshot is a copy, so emptying it has no effect until it is set on the
        // controller again.
        snapshot.items.clear();
        f.web.snapshot.set(snapshot);
        EXPECT_EQ(f.answer("whats-due-today"), "Nothing\u2019s due today.");
    }
}

}  // namespace
}  // namespace talvor::testing
