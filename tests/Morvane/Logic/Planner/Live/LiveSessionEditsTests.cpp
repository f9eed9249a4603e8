/*
 * Tests the edits made to one session at a time (tick, fit in, add time, reorder, move, set,
 * remove), along with clearing the plan. Small builder functions give each test a fresh document,
 * and a context supplies the clock. An edit changes the document in place and returns a notice,
 * flags and perhaps an undo; the tests compare the exact text of the session or document, so
 * added, dropped and reordered keys all show. Edits build on each other within a test, so a
 * document is undone or rebuilt wherever the next step needs the original.
 */
#include <gtest/gtest.h>

#include "Morvane/Logic/FocusLog.h"
#include "Morvane/Logic/Planner/Live/PlanLive.h"
#include "tests/Morvane/Logic/Planner/Live/LiveTestDocuments.h"

namespace morvane {
namespace {

using livetest::march;
using livetest::said;
using testsupport::json;

// Gives the session's full JSON, in which key order counts. The plan must be an object with a
// "sessions" array, and an unknown id gives "gone".
std::string sessionText(const PlannerData& data, const char* id) {
    for (const JSONValue& s : *(*data["plan"])["sessions"]->arrayValue()) {
        if (JS::toString(s["id"]) == id) return s.description();
    }
    return "gone";
}

// Ticking a session credits focus minutes to a day, and unticking must take back the same amount
// from the same day. The test follows that running total through three sessions with different
// records of what was logged.
TEST(LiveTicks, TickAndUntickMoveFocusMinutes) {
    // "s" is open, "t" was ticked with 30 logged minutes out of 45, and "u" was finished through
    // its assignment and has no record of a logged day.
    const char* doc = R"({"assignments":[{"id":"A"},{"id":"B","inClass":true}],"plan":{"sessions":[
        {"id":"s","assignmentId":"A","classId":"c1","dayKey":"2025-03-04","start":600,"end":645,"minutes":45,"doneBy":"x"},
        {"id":"t","assignmentId":"A","dayKey":"2025-03-05","start":600,"end":645,"minutes":45,"done":true,"loggedOn":"2025-03-04","loggedMins":30},
        {"id":"u","assignmentId":"A","dayKey":"2025-03-05","start":700,"end":745,"minutes":45,"done":true,"doneBy":"assignment"},
        {"id":"b","assignmentId":"B","dayKey":"2025-03-05","start":700,"end":745,"minutes":45,"done":true}]}})";
    PlannerData data = livetest::liveDocument(doc);
    const auto tuesday = livetest::at(march(4, 12));
    const auto wednesday = livetest::at(march(5, 12));
    // The 30 minutes that "t" claims as logged must really be in the log, or unticking it later
    // would have nothing to take away.
    PlannerLogic::logFocusMinutes(30, std::nullopt, std::nullopt, data, tuesday);  // the timer's credit for "t"

    const auto ticked = PlanLive::toggle("s", data, tuesday);
    // Needed because the result is dereferenced next; an unknown id gives an empty one.
    ASSERT_TRUE(ticked);
    EXPECT_EQ(
        ticked->description(),
        R"({"id":"s","assignmentId":"A","classId":"c1","dayKey":"2025-03-04","start":600,"end":645,"minutes":45,"done":true,"loggedOn":"2025-03-04"})");
    // The 30 minutes already logged plus the 45 of "s" make 75.
    EXPECT_EQ(PlannerLogic::focusMinutes(data, "2025-03-04", "2025-03-05"), 75);
    // The result is an assignment id, not a session id. "t" and "u" were done already, so ticking
    // "s" leaves "A" with no open session.
    EXPECT_EQ(PlanLive::askAfterDone(ticked, data), std::optional<std::string>("A"));  // its last open session
    (void)PlanLive::toggle("s", data, wednesday);  // untick a day later: taken from Tuesday
    // "loggedOn" names Tuesday, so the 45 minutes leave Tuesday's total although the clock says
    // Wednesday. Using the current day would leave 75 here.
    EXPECT_EQ(PlannerLogic::focusMinutes(data, "2025-03-04", "2025-03-05"), 30);
    EXPECT_EQ(PlannerLogic::focusMinutes(data, "2025-03-05", "2025-03-06"), 0);
    (void)PlanLive::toggle("t", data, wednesday);  // the timer's 30, not the 45
    // "loggedMins" takes precedence over the planned length: 30 - 30 = 0.
    EXPECT_EQ(PlannerLogic::focusMinutes(data, "2025-03-04", "2025-03-05"), 0);
    // Both log keys are gone after unticking, so a later tick starts without an old record. "done"
    // stays in the session as false.
    EXPECT_EQ(sessionText(data, "t"),
              R"({"id":"t","assignmentId":"A","dayKey":"2025-03-05","start":600,"end":645,"minutes":45,"done":false})");
    (void)PlanLive::toggle("u", data, wednesday);  // no "loggedOn": only "done" and "doneBy"
    EXPECT_EQ(sessionText(data, "u"),
              R"({"id":"u","assignmentId":"A","dayKey":"2025-03-05","start":700,"end":745,"minutes":45,"done":false})");

    const std::string before = testsupport::documentText(data);
    // An unknown id gives an empty result and must not write anything, which the text comparison
    // confirms.
    EXPECT_FALSE(PlanLive::toggle("nope", data, wednesday));
    EXPECT_EQ(testsupport::documentText(data), before);
}

// The question comes up only for a finished session whose assignment is still open, isn't in class
// and has no other open session. Each expectation takes one of these conditions away.
TEST(LiveTicks, AskAfterTheLastOpenSession) {
    PlannerData data =
        livetest::liveDocument(R"({"assignments":[{"id":"A"},{"id":"B","inClass":true},{"id":"C","completed":true}],
        "plan":{"sessions":[{"id":"a1","assignmentId":"A","done":true},{"id":"a2","assignmentId":"A"},
                            {"id":"b1","assignmentId":"B","done":true},{"id":"c1","assignmentId":"C","done":true}]}})");
    // Reads the plan again on each call and returns a copy, so a session fetched before a toggle
    // wouldn't show the new state.
    const auto session = [&](int i) {
        return std::optional((*(*data["plan"])["sessions"]->arrayValue())[static_cast<std::size_t>(i)]);
    };
    EXPECT_EQ(PlanLive::askAfterDone(session(0), data), std::nullopt);  // a2 still open
    (void)PlanLive::toggle("a2", data, livetest::at(march(4, 12)));
    // The same session as before gives another answer, because a2 has been ticked in between.
    EXPECT_EQ(PlanLive::askAfterDone(session(0), data), std::optional<std::string>("A"));
    // In turn: an in-class assignment, a completed one, a session that isn't done, and no session
    // at all.
    EXPECT_EQ(PlanLive::askAfterDone(session(2), data), std::nullopt);
    EXPECT_EQ(PlanLive::askAfterDone(session(3), data), std::nullopt);
    EXPECT_EQ(PlanLive::askAfterDone(json(R"({"assignmentId":"A"})"), data), std::nullopt);
    EXPECT_EQ(PlanLive::askAfterDone(std::nullopt, data), std::nullopt);
}

// Tuesday 4 March 2025, noon: an active plan with one session tomorrow.
PlannerData fitDocument(const char* extraAssignments = "", const char* settings = "") {
    // The arguments are spliced into the JSON text as they are. Extra assignments must begin with
    // a comma and settings must end with one, or the document won't parse. "A" needs 60 minutes
    // and "k" already covers them, so fitting has nothing to add for it.
    return livetest::liveDocument(
        std::string(R"({"assignments":[{"id":"A","title":"Essay","dueDate":"2025-03-08T23:59","estMinutes":60})") +
            extraAssignments + R"(],)" + settings + R"("plan":{"sessions":[
        {"id":"k","assignmentId":"A","title":"Essay","dayKey":"2025-03-05","start":480,"end":540,"minutes":60}],
        "stats":{"keptCount":0,"totalMins":60,"dayCount":1}}})",
        R"({"bufferMins":0,"sessionMax":50})");
}

// Covers a new assignment being placed without moving the existing session, the undo of that, and
// the conditions under which fitting declines and leaves the document alone.
TEST(LiveFitting, FitsAroundKeptSessionsOrRefuses) {
    PlannerData data = fitDocument(R"(,{"id":"N","title":"Lab","dueDate":"2025-03-06T23:59","estMinutes":45})");
    const auto ctx = livetest::at(march(4, 12));
    const std::string before = testsupport::documentText(data);
    const auto fit = PlanLive::fitNew({"N"}, false, {}, data, ctx);
    ASSERT_TRUE(fit);
    // 45 minutes fit into one session, since the document allows up to 50.
    ASSERT_EQ(fit->added.size(), 1U);
    // Wednesday 08:00 is taken by "k": the new session keeps a break after it.
    EXPECT_EQ(
        fit->added[0].description(),
        R"({"id":"id1","assignmentId":"N","title":"Lab","dayKey":"2025-03-05","start":550,"end":595,"minutes":45})");
    // Pins down the helper's text for a missing notice, which the table in MoveAndSetTable relies
    // on.
    EXPECT_EQ(said(std::nullopt), "none");
    fit->undo(data, ctx);
    EXPECT_EQ(testsupport::documentText(data), before);

    // A dropped session is neither kept nor left; the undo brings it back.
    const auto dropped = PlanLive::fitNew({"N"}, false, {"k"}, data, ctx);
    ASSERT_TRUE(dropped && dropped->undo);
    EXPECT_EQ(sessionText(data, "k"), "gone");
    dropped->undo(data, ctx);
    EXPECT_EQ(testsupport::documentText(data), before);

    // Each row breaks one condition. With the clock on the 6th, the only session, on the 5th, is
    // past and the plan is no longer active. An "inClass" of 1 counts as true, and the string "7"
    // doesn't match the numeric id 7.
    const struct {
        const char* name;
        PlannerData data;
        std::vector<std::string> ids;
        double now;
    } refusals[] = {
        {"feature off",
         fitDocument(R"(,{"id":"N","dueDate":"2025-03-06T23:59"})",
                     R"("settings":{"features":{"autoSchedule":false}},)"),
         {"N"},
         march(4, 12)},
        {"plan inactive", fitDocument(R"(,{"id":"N","dueDate":"2025-03-09T23:59"})"), {"N"}, march(6, 12)},
        {"completed", fitDocument(R"(,{"id":"N","completed":true,"dueDate":"2025-03-06T23:59"})"), {"N"}, march(4, 12)},
        {"in class", fitDocument(R"(,{"id":"N","inClass":1,"dueDate":"2025-03-06T23:59"})"), {"N"}, march(4, 12)},
        {"numeric id", fitDocument(R"(,{"id":7,"dueDate":"2025-03-06T23:59"})"), {"7"}, march(4, 12)},
    };
    // Copies the row, because the table is const and fitNew needs a document it may change.
    for (auto r : refusals) {
        SCOPED_TRACE(r.name);
        const std::string unchanged = testsupport::documentText(r.data);
        EXPECT_FALSE(PlanLive::fitNew(r.ids, false, {}, r.data, livetest::at(r.now)));
        // A refusal must leave the document's text exactly as it was, not merely return nothing.
        EXPECT_EQ(testsupport::documentText(r.data), unchanged);
    }
}

// Checks the wording for one and for several new assignments, then that adding time raises the
// estimate together with the plan.
TEST(LiveFitting, AddedAndAddTimeTexts) {
    PlannerData data = fitDocument(R"(,{"id":"N","title":"Lab","dueDate":"2025-03-06T23:59","estMinutes":45})");
    const auto ctx = livetest::at(march(4, 12));
    // The list holds the ids known beforehand, so "A" is passed and "N" counts as new.
    const auto one = PlanLive::fitAdded({"A"}, data, ctx);
    ASSERT_TRUE(one);
    EXPECT_EQ(
        said(one->outcome.notice),
        "Added \"Lab\" to your plan: Wed 9:10 AM / Placed in your free time before it is due, around your classes, "
        "commitments and the sessions already planned. Nothing else in your plan moved.");
    one->outcome.undo(data, ctx);

    data = fitDocument(R"(,{"id":"N","title":"Lab","dueDate":"2025-03-06T23:59","estMinutes":100},
                         {"id":"M","title":"Quiz","dueDate":"2025-03-06T23:59","estMinutes":90},
                         {"id":"X","title":"Huge","dueDate":"2025-03-05T23:59","estMinutes":900},
                         {"id":"Y","title":"Big","dueDate":"2025-03-05T23:59","estMinutes":900},
                         {"id":"Z","title":"Vast","dueDate":"2025-03-05T23:59","estMinutes":900})");
    const auto many = PlanLive::fitAdded({"A"}, data, ctx);
    ASSERT_TRUE(many);
    const std::string text = said(many->outcome.notice);
    // Only the part before the slash is compared, which keeps the check apart from the explanation
    // that follows.
    EXPECT_EQ(text.substr(0, text.find(" / ")), "Added 3 new assignments to your plan (3 sessions)");
    // Five assignments are new, three are reported as added and four as short of room. The two
    // groups overlap: an assignment that got only part of its time is named in both.
    EXPECT_EQ(text.substr(text.rfind(". ") + 2), "There wasn't room for Huge and Big and 2 more before they are due.");

    data = fitDocument();
    const std::string before = testsupport::documentText(data);
    const PlanOutcome added = PlanLive::addTime("A", 30, data, ctx);
    EXPECT_EQ(
        said(added.notice),
        "Added 30m for Essay: Fri 8:00 AM / The first free time before it's due, around your classes, commitments "
        "and the rest of your plan. Its estimate went up by 30m so a replan keeps the extra time.");
    // The estimate grows from 60 to 90. Without that a replan would see 60 needed minutes and drop
    // the added half hour.
    EXPECT_EQ((*data["assignments"]->arrayValue())[0]["estMinutes"]->description(), "90");
    // One undo has to take back two changes, the new session and the higher estimate.
    added.undo(data, ctx);
    EXPECT_EQ(testsupport::documentText(data), before);

    // With no plan no session can be placed, but the estimate still rises. So the outcome counts
    // as changed, carries a warning and has no undo.
    data.set("plan", JSONValue());
    const PlanOutcome noPlan = PlanLive::addTime("A", 15, data, ctx);
    EXPECT_TRUE(noPlan.changed);
    EXPECT_EQ(said(noPlan.notice), "warn: No free time left before Essay is due. Its estimate went up by 15m.");
    EXPECT_FALSE(noPlan.undo);
    EXPECT_EQ(said(PlanLive::clear(data).notice), "info: Plan cleared");
    // Clearing leaves the "plan" key in place with null as its value.
    EXPECT_EQ(testsupport::keyText(data, "plan"), "null");
}

// Tuesday: A 9:00-10:00, B 10:15-11:00, C 11:15-12:00, free 9:00-17:00, break 15.
PlannerData dayDocument(const char* extraSession = "") {
    // The extra session is spliced between A and B and must end with a comma. Commitments close
    // Tuesday before 9:00 and after 17:00. On Wednesday, Practice and session E fill the same
    // hour, 960 to 1020, so one move can hit both.
    PlannerData data =
        livetest::liveDocument(std::string(R"({"assignments":[{"id":"x","title":"X","dueDate":"2025-03-07T23:59"}],
        "commitments":[{"days":[2],"start":"17:00","end":"22:00"},{"days":[2],"start":"08:00","end":"09:00"},
                       {"days":[3],"start":"16:00","end":"17:00","name":"Practice"}],
        "plan":{"sessions":[
          {"id":"A","assignmentId":"x","title":"A","dayKey":"2025-03-04","start":540,"end":600,"minutes":60},)") +
                                   extraSession + R"(
          {"id":"B","assignmentId":"x","title":"B","dayKey":"2025-03-04","start":615,"end":660,"minutes":45},
          {"id":"C","assignmentId":"x","title":"C","dayKey":"2025-03-04","start":675,"end":720,"minutes":45,"sittings":3},
          {"id":"E","assignmentId":"x","title":"Essay","dayKey":"2025-03-05","start":960,"end":1020,"minutes":60}],
        "stats":{"totalMins":210,"dayCount":2}}})",
                               R"({"bufferMins":0,"breakMins":15})");
    return data;
}

// Reordering keeps each session's length and lays out the whole day again from its first start,
// with a break between neighbours. The cases cover moving before and after a target, requests that
// change nothing, a finished session in the way and a day that is too short.
TEST(LiveSessionEdits, ReorderLaysTheDayOutAgain) {
    const auto ctx = livetest::at(march(3, 12));
    PlannerData data = dayDocument();
    const std::string before = testsupport::documentText(data);
    // The flag says which side of the target: false puts C before A, true puts it after.
    const PlanOutcome outcome = PlanLive::reorderLiveSession("C", "A", false, data, ctx);
    EXPECT_EQ(said(outcome.notice), "C now at 9:00 AM");
    // C takes the day's first start, 540, and ends at 585. After 15 minutes of break A gets 600 to
    // 660, and after another B gets 675 to 720.
    EXPECT_EQ(
        sessionText(data, "C"),
        R"({"id":"C","assignmentId":"x","title":"C","dayKey":"2025-03-04","start":540,"end":585,"minutes":45,"sittings":3,"manual":true})");
    // A and B weren't dragged, yet they become "manual" as well, because the new layout moved them
    // too.
    EXPECT_EQ(
        sessionText(data, "A"),
        R"({"id":"A","assignmentId":"x","title":"A","dayKey":"2025-03-04","start":600,"end":660,"minutes":60,"manual":true})");
    EXPECT_EQ(
        sessionText(data, "B"),
        R"({"id":"B","assignmentId":"x","title":"B","dayKey":"2025-03-04","start":675,"end":720,"minutes":45,"manual":true})");
    outcome.undo(data, ctx);
    EXPECT_EQ(testsupport::documentText(data), before);

    // The order is now B, A, C: B runs from 540 to 585, and A follows after the break at 600,
    // which is 10:00.
    EXPECT_EQ(said(PlanLive::reorderLiveSession("A", "B", true, data, ctx).notice), "A now at 10:00 AM");
    data = dayDocument();
    // B already stands before C, so there is nothing to do.
    EXPECT_FALSE(PlanLive::reorderLiveSession("B", "C", false, data, ctx).changed);
    // E lies on Wednesday, and sessions of different days can't be put in order with each other.
    EXPECT_FALSE(PlanLive::reorderLiveSession("B", "E", false, data, ctx).changed);

    // A finished session between stays, and the others keep the break around it.
    data = dayDocument(
        R"({"id":"D","assignmentId":"x","title":"D","dayKey":"2025-03-04","start":605,"end":615,"minutes":10,"done":true},)");
    EXPECT_EQ(said(PlanLive::reorderLiveSession("D", "A", false, data, ctx).notice),
              "info: Finished sessions stay where they were");
    (void)PlanLive::reorderLiveSession("C", "A", false, data, ctx);
    // D is finished and keeps 605 to 615. C takes 540 to 585, but A would then run from 600 into
    // D, so it waits until 615 plus the break of 15, which is 630.
    EXPECT_EQ(sessionText(data, "A").find(R"("start":630,"end":690)") != std::string::npos, true)
        << sessionText(data, "A");

    // Out of room: every field back, "manual" included, and no undo to offer.
    data = dayDocument();
    // C, A and B need 45 + 60 + 45 minutes and two breaks of 15, in all 180. From 540 that lasts
    // until 720, but the day now closes at 11:30, which is 690.
    data.set("commitments", json(R"([{"days":[2],"start":"11:30","end":"22:00"}])"));
    const std::string tight = testsupport::documentText(data);
    const PlanOutcome full = PlanLive::reorderLiveSession("C", "A", false, data, ctx);
    EXPECT_FALSE(full.changed);
    EXPECT_FALSE(full.undo);
    EXPECT_EQ(said(full.notice), "warn: Not enough room left today to put them in that order");
    // A layout that fails halfway must not leave some sessions moved, so the complete text is
    // compared.
    EXPECT_EQ(testsupport::documentText(data), tight);
}

// The first half moves a session to another day and lets the plan pick the time; the table then
// sets day, start and length directly. Moving looks for free time, while setting accepts an
// overlap and names it.
TEST(LiveSessionEdits, MoveAndSetTable) {
    const auto ctx = livetest::at(march(3, 12));
    PlannerData data = dayDocument();
    const std::string before = testsupport::documentText(data);

    const PlanOutcome moved = PlanLive::moveLiveSession("B", march(6, 9), data, ctx);  // Thursday: 10:15 is free
    EXPECT_EQ(said(moved.notice), "Moved to Thursday at 10:15 AM");
    moved.undo(data, ctx);
    EXPECT_EQ(testsupport::documentText(data), before);
    data.set("commitments", json(R"([{"days":[4],"start":"08:00","end":"16:30"}])"));
    // The session's own time is blocked on Thursday, so the first free minute is used: 16:30,
    // right at the end of the commitment. The gap kept between sessions isn't added after a
    // commitment.
    EXPECT_EQ(said(PlanLive::moveLiveSession("B", march(6, 9), data, ctx).notice), "Moved to Thursday at 4:30 PM");
    data = dayDocument();
    // The target is the day the session is on already, so nothing changes, whatever the hour in
    // the argument.
    EXPECT_FALSE(PlanLive::moveLiveSession("B", march(4, 20), data, ctx).changed);
    // Three refusals, each with its own reason: a day before today, a day after the 7th when X is
    // due, and a day with no free time.
    EXPECT_EQ(said(PlanLive::moveLiveSession("B", march(2, 9), data, ctx).notice), "warn: Sunday has already passed");
    EXPECT_EQ(said(PlanLive::moveLiveSession("B", march(8, 9), data, ctx).notice), "warn: That\u2019s after X is due");
    data.set("commitments", json(R"([{"days":[4],"start":"00:00","end":"23:59"}])"));
    EXPECT_EQ(said(PlanLive::moveLiveSession("B", march(6, 9), data, ctx).notice), "warn: No free time on Thursday");

    const struct {
        const char* name;
        const char* id;
        // Day, start and length in that order; an empty one means that part stays as it is.
        PlanLive::SessionChange change;
        double now;
        const char* notice;
        bool ok;
    } sets[] = {
        {"past midnight", "E", {std::nullopt, 1380, 61}, march(3, 12), "warn: That runs past midnight", false},
        {"up to midnight", "E", {std::nullopt, 1380, 60}, march(3, 12), "Moved to 11:00 PM", true},
        {"nothing changes", "A", {std::nullopt, std::nullopt, 0}, march(3, 12), "none", true},
        {"one sitting of three",
         "C",
         {std::nullopt, std::nullopt, std::nullopt},
         march(3, 12),
         "C is now 45m, 11:15 AM \u2013 12:00 PM",
         true},
        {"length of a session begun an hour ago",
         "A",
         {std::nullopt, std::nullopt, 90},
         march(4, 10),
         "A is now 1h 30m, 9:00 \u2013 10:30 AM, overlapping B",
         true},
        {"start in the past",
         "A",
         {std::nullopt, 550, std::nullopt},
         march(4, 10),
         "warn: That time has already passed",
         false},
        {"a start that is no number keeps the start",
         "A",
         {std::nullopt, NAN, 30},
         march(3, 12),
         "A is now 30m, 9:00 \u2013 9:30 AM",
         true},
        {"after the due day",
         "A",
         {"2025-03-08", std::nullopt, std::nullopt},
         march(3, 12),
         "warn: That\u2019s after X is due",
         false},
        {"onto Practice and Essay",
         "A",
         {"2025-03-05", 950, 60},
         march(3, 12),
         "Moved to Wednesday at 3:50 PM, overlapping Practice and Essay",
         true},
    };
    // 1380 + 60 reaches 1440 and is allowed, while 61 is one minute too many. A length of 0 counts
    // as none given. At 10:00 session A may grow to 9:00 plus 90 minutes, since its start isn't
    // touched, but a new start of 550 is refused because 600 has been reached. An empty change
    // leaves A alone but still counts as an edit of C, which stands for three sittings.
    for (const auto& s : sets) {
        SCOPED_TRACE(s.name);
        data = dayDocument();
        const std::string original = testsupport::documentText(data);
        const auto setCtx = livetest::at(s.now);
        const PlanOutcome outcome = PlanLive::setLiveSession(s.id, s.change, data, setCtx);
        EXPECT_EQ(said(outcome.notice), s.notice);
        EXPECT_EQ(outcome.ok, s.ok);
        // Both branches end at the original text: an accepted change through its undo, a refused
        // or empty one because nothing was written.
        if (outcome.undo) {
            outcome.undo(data, setCtx);
            EXPECT_EQ(testsupport::documentText(data), original);
        } else {
            EXPECT_EQ(testsupport::documentText(data), original);
        }
    }
    data = dayDocument();
    (void)PlanLive::setLiveSession("A", {"2025-03-05", 950, 60}, data, ctx);
    // 950 to 1010 overlaps the hour from 960 of both Practice and Essay. Their names are stored as
    // accepted overlaps.
    EXPECT_NE(sessionText(data, "A").find(R"("overlapOk":["Practice","Essay"])"), std::string::npos);
    (void)PlanLive::setLiveSession("A", {"2025-03-05", 600, 60}, data, ctx);
    // At 600 on Wednesday nothing is in the way, so the key is removed; old names left behind
    // would hide a later overlap with them.
    EXPECT_EQ(sessionText(data, "A").find("overlapOk"), std::string::npos);
}

// Checks that removal can be undone exactly, also for the last session and for one with hardly any
// fields.
TEST(LiveSessionEdits, RemoveAndPutBack) {
    PlannerData data = dayDocument();
    const std::string before = testsupport::documentText(data);
    const PlanOutcome removed = PlanLive::removeLiveSession("B", data);
    EXPECT_EQ(said(removed.notice), "Removed a 45m session for B");
    EXPECT_EQ(sessionText(data, "B"), "gone");
    removed.undo(data, livetest::at(march(3, 12)));
    // The session has to return to its old place between A and C, and the stats to their old
    // values, for the texts to match.
    EXPECT_EQ(testsupport::documentText(data), before);
    EXPECT_FALSE(PlanLive::removeLiveSession("nope", data).changed);

    data.set("plan", json(R"({"sessions":[{"id":"only"}]})"));
    const PlanOutcome last = PlanLive::removeLiveSession("only", data);
    // Missing fields appear in the notice as 0 minutes and "undefined"; they don't stop the
    // removal.
    EXPECT_EQ(said(last.notice), "Removed a 0m session for undefined");
    // Removing the last session leaves a plan with an empty list, not null, which is what clearing
    // gives.
    EXPECT_EQ(testsupport::keyText(data, "plan"), R"({"sessions":[]})");
    last.undo(data, livetest::at(march(3, 12)));
    EXPECT_EQ(testsupport::keyText(data, "plan"), R"({"sessions":[{"id":"only"}]})");
}

// Unknown ids, NaN and malformed days must lead to an ordinary outcome. The first group has to
// leave the document alone, the "junk" day is accepted and undone, and the last group only has to
// return.
TEST(LiveSessionEdits, OddIdsNumbersAndDaysGiveOutcomes) {
    const auto ctx = livetest::at(march(3, 12));
    PlannerData data = dayDocument();
    const std::string before = testsupport::documentText(data);
    EXPECT_FALSE(PlanLive::toggle("7", data, ctx));
    EXPECT_FALSE(PlanLive::moveLiveSession("nope", march(6), data, ctx).changed);
    EXPECT_FALSE(PlanLive::setLiveSession("nope", {}, data, ctx).changed);
    EXPECT_FALSE(PlanLive::reorderLiveSession("A", "nope", true, data, ctx).changed);
    EXPECT_FALSE(PlanLive::addTime("nope", 30, data, ctx).changed);
    EXPECT_EQ(said(PlanLive::moveLiveSession("A", NAN, data, ctx).notice), "warn: No free time on Invalid Date");
    // 1430 + 30 = 1460, which is past 1440.
    EXPECT_EQ(said(PlanLive::setLiveSession("A", {std::nullopt, 1430, 30}, data, ctx).notice),
              "warn: That runs past midnight");
    // One comparison covers all the calls above, so a write by any of them would show up here.
    EXPECT_EQ(testsupport::documentText(data), before);
    // A day key that can't be read as a date is neither past nor after the due day, so it is
    // stored. The NaN length counts as not given, and the start stays at 540.
    const PlanOutcome junk = PlanLive::setLiveSession("A", {"junk", std::nullopt, NAN}, data, ctx);
    EXPECT_EQ(said(junk.notice), "Moved to Invalid Date at 9:00 AM");
    junk.undo(data, ctx);
    EXPECT_EQ(testsupport::documentText(data), before);
    // Now the stored data is odd as well: an entry that is no object, and a session with text for
    // its start and length and null for its day. The calls run in sequence on the same document,
    // each on what the one before it left.
    data.set("plan", json(R"({"sessions":[5,{"id":"A","start":"x","minutes":"y","dayKey":null}]})"));
    (void)PlanLive::toggle("A", data, ctx);
    (void)PlanLive::setLiveSession("A", {"2025-03-05", std::nullopt, std::nullopt}, data, ctx);
    (void)PlanLive::moveLiveSession("A", march(6), data, ctx);
    (void)PlanLive::removeLiveSession("A", data);
}

}  // namespace
}  // namespace morvane
