/*
 * Checks the actions a user takes on a live plan: booking a session by hand, answering whether
 * preparation time was right, editing a draft plan and moving due dates. Each test builds a small
 * document, calls PlanLive with a fixed clock and compares the notice text and the resulting JSON.
 * Most actions change the document in place and return an outcome that carries an undo. The undos
 * are run on the same document, the latest first, and the tests state what comes back and what
 * stays, such as the activity log.
 */
#include <gtest/gtest.h>

#include "Morvane/Logic/Planner/Live/PlanLive.h"
#include "tests/Morvane/Logic/Planner/Live/LiveTestDocuments.h"

namespace morvane {
namespace {

using livetest::march;
using livetest::said;
using testsupport::json;

// Tuesday 4 March 2025, noon; Essay draft due Thursday; Tuesday has Soccer 16:00–17:00.
PlannerData bookingDocument(const char* plan = "null") {
    // The plan text is pasted in as the last member, so the default "null" stands for a document
    // without a plan.
    return livetest::liveDocument(std::string(R"({
        "assignments":[{"id":"E","title":"Essay draft","classId":"c","type":"essay","dueDate":"2025-03-06T23:59","estMinutes":100},
                       {"id":"F","title":"Free","estMinutes":30}],
        "commitments":[{"days":[2,3],"start":"09:00","end":"10:00","name":"Chemistry"},{"days":[2,3],"start":"16:00","end":"17:00","name":"Soccer"},
                       {"days":[2,3],"start":"16:30","end":"16:45","name":"Soccer"},{"days":[2,3],"start":"17:00","end":"18:00","name":"Band"}],
        "calEvents":[{"start":"2025-03-04T16:40","end":"2025-03-04T17:20","title":"Gig"},
                     {"start":"2025-03-05T16:40","end":"2025-03-05T17:20","title":"Gig"}],
        "plan":)") + plan + "}");
}

// Times are minutes since midnight and now is 720. A session may end exactly at midnight, 1350 +
// 90 = 1440, but 1441 is refused. A start 14 minutes ago is still accepted and one 16 minutes ago
// is not. The due day itself is allowed and the day after is not. Overlaps do not refuse a
// booking, they are only named in the notice.
TEST(LiveBooking, ChecksInOrderAndOverlaps) {
    const auto ctx = livetest::at(march(4, 12));
    const struct {
        const char* name;
        const char* id;
        const char* day;
        double start, minutes;
        // Names are listed once each, calendar events first. From 530 to 1130 the session meets
        // Gig, Chemistry, Soccer twice and Band, which makes four names: two are written out and
        // "2 more" stands for the rest. Starting at 600, just as Chemistry ends, is no overlap.
        const char* notice;
    } cases[] = {
        {"to midnight", "E", "2025-03-04", 1350, 90, "Booked 1h 30m for Essay draft: Tue 10:30 PM"},
        {"past midnight", "E", "2025-03-04", 1350, 91, "warn: That runs past midnight"},
        {"14 minutes ago", "E", "2025-03-04", 706, 30, "Booked 30m for Essay draft: Tue 11:46 AM"},
        {"16 minutes ago", "E", "2025-03-04", 704, 30, "warn: That time has already passed"},
        {"the due day", "E", "2025-03-06", 600, 30, "Booked 30m for Essay draft: Thu 10:00 AM"},
        {"the day after", "E", "2025-03-07", 600, 30, "warn: That\u2019s after Essay draft is due"},
        {"no due date", "F", "2025-04-30", 600, 30, "Booked 30m for Free: Wed 10:00 AM"},
        {"touching Chemistry", "E", "2025-03-05", 600, 60, "Booked 1h for Essay draft: Wed 10:00 AM"},
        {"over Chemistry", "E", "2025-03-05", 570, 60, "Booked 1h for Essay draft: Wed 9:30 AM, overlapping Chemistry"},
        {"four names", "E", "2025-03-05", 530, 600,
         "Booked 10h for Essay draft: Wed 8:50 AM, overlapping Gig and Chemistry and 2 more"},
        {"malformed day", "E", "2025-xx-01", 600, 30, "Booked 30m for Essay draft: Invalid Date 10:00 AM"},
        {"unknown assignment", "X", "2025-03-04", 600, 30, "none"},
        {"start not a number", "E", "2025-03-04", NAN, 30, "none"},
        {"negative length", "E", "2025-03-04", 600, -30, "none"},
        {"negative start", "E", "2025-03-04", -60, 30, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh document, so an earlier booking cannot appear as an overlap in a
        // later one.
        PlannerData data = bookingDocument();
        const std::string before = testsupport::documentText(data);
        const PlanOutcome outcome = PlanLive::bookSession(c.id, c.day, c.start, c.minutes, data, ctx);
        EXPECT_EQ(said(outcome.notice), c.notice);
        EXPECT_EQ(outcome.ok, outcome.changed);
        // A refusal must leave the document exactly as it was, whether it comes with a warning or
        // with no notice at all.
        if (!outcome.changed) {
            EXPECT_EQ(testsupport::documentText(data), before);
        }
    }
    EXPECT_FALSE(PlanLive::bookTimePassed(march(4), 706, ctx));
    // Only the date of the first argument counts: 20:00 on the 4th with minute 704 is still 11:44
    // that morning, which has passed by noon. A date that is NaN counts as not passed.
    EXPECT_TRUE(PlanLive::bookTimePassed(march(4, 20), 704, ctx));
    EXPECT_FALSE(PlanLive::bookTimePassed(NAN, 0, ctx));
}

TEST(LiveBooking, IntoNoPlanAndIntoASortedPlan) {
    const auto ctx = livetest::at(march(4, 12));
    PlannerData data = bookingDocument();
    // Booking without a plan creates one around the single session. The end is 990 + 45 = 1035,
    // the session is marked as manual, and the stats are worked out from the sessions.
    const PlanOutcome booked = PlanLive::bookSession("E", "2025-03-06", 990, 45, data, ctx);
    EXPECT_EQ(testsupport::keyText(data, "plan"),
              R"({"generatedAt":"2025-03-04T17:00:00.000Z","horizonDays":7,"sessions":[{"id":"id1","assignmentId":"E",)"
              R"("classId":"c","title":"Essay draft","type":"essay","dayKey":"2025-03-06","start":990,"end":1035,)"
              R"("minutes":45,"manual":true,"sittings":1}],"unplaced":[],"stats":{"totalMins":45,"dayCount":1}})");
    // Undo takes the session out and recomputes the stats, but the plan made for it stays as an
    // empty one and does not turn back into null.
    booked.undo(data, ctx);
    EXPECT_EQ(
        testsupport::keyText(data, "plan"),
        R"({"generatedAt":"2025-03-04T17:00:00.000Z","horizonDays":7,"sessions":[],"unplaced":[],"stats":{"totalMins":0,"dayCount":0}})");

    data = bookingDocument(
        R"({"sessions":[{"id":"a","assignmentId":"E","title":"Essay draft","dayKey":"2025-03-04","start":960,"end":1000,"minutes":40},
                                          {"id":"b","assignmentId":"F","dayKey":"2025-03-06","start":600,"end":630,"minutes":30}],
                              "stats":{"totalMins":70,"dayCount":2}})");
    const std::string before = testsupport::documentText(data);
    // The session from 990 to 1020 meets Gig from 1000, Soccer from 960 and the planned session
    // "a" from 960 to 1000, which is the "1 more". Band starts at 1020 and only touches.
    const PlanOutcome over = PlanLive::bookSession("E", "2025-03-04", 990, 30, data, ctx);
    EXPECT_EQ(said(over.notice), "Booked 30m for Essay draft: Tue 4:30 PM, overlapping Gig and Soccer and 1 more");
    // Here a plan existed before, so undo must restore the document to the letter, stats included.
    over.undo(data, ctx);
    EXPECT_EQ(testsupport::documentText(data), before);
}

TEST(LiveBooking, SuggestedLengthsAndBookableAssignments) {
    PlannerData data = livetest::liveDocument(R"({"assignments":[
        {"id":"full","estMinutes":60},{"id":"some","estMinutes":100},{"id":"twelve","estMinutes":12},
        {"id":"seven","estMinutes":7},{"id":"big","estMinutes":200}],
        "plan":{"sessions":[{"assignmentId":"full","minutes":60},{"assignmentId":"some","minutes":40}]}})");
    // Without an assignment the suggestion is a plain 45 minutes.
    EXPECT_EQ(PlanLive::bookSuggestMins(std::nullopt, data), 45);
    const struct {
        int index;
        double minutes;
    } cases[] = {{0, 30}, {1, 60}, {2, 15}, {3, 15}, {4, 90}};
    // The suggestion follows the estimate less what is already planned: 100 - 40 = 60. Small
    // amounts such as 7 and 12 are raised to 15, and 200 is held at 90. When nothing is left, as
    // with 60 of 60 planned, it is 30.
    for (const auto& c : cases) {
        EXPECT_EQ(
            PlanLive::bookSuggestMins((*data["assignments"]->arrayValue())[static_cast<std::size_t>(c.index)], data),
            c.minutes)
            << c.index;
    }

    // Completed and in-class work is left out, as is anything due before the day or without a
    // readable due date. The rest is sorted by due date, and "first" and "second" with equal dates
    // keep their document order. "today" was due at 08:00 and is still offered at noon, because
    // only the date is compared.
    data = livetest::liveDocument(R"({"assignments":[
        {"id":"late","dueDate":"2025-03-09T10:00"},{"id":"done","dueDate":"2025-03-05","completed":true},
        {"id":"class","dueDate":"2025-03-05","inClass":true},{"id":"none"},{"id":"before","dueDate":"2025-03-03T10:00"},
        {"id":"first","dueDate":"2025-03-06T09:00"},{"id":"second","dueDate":"2025-03-06T09:00"},{"id":"junk","dueDate":"soon"},
        {"id":"today","dueDate":"2025-03-04T08:00"}]})");
    std::string ids;
    for (const JSONValue& a : PlanLive::bookableFor("2025-03-04", data, livetest::at(march(4, 12))))
        ids += JS::toString(a["id"]) + " ";
    EXPECT_EQ(ids, "today first second late ");
}

// The question goes to tests and quizzes whose due date lies one to seven days back, the most
// recent first. Essays, study tasks that point to another assignment through studyFor, and a test
// due today are passed over, even though today's was at 09:00 and the clock says noon.
TEST(LivePrep, AskAnswerAndUndo) {
    PlannerData data = livetest::liveDocument(R"({"classes":[{"id":"bio","name":"Biology"}],"assignments":[
        {"id":"t3","type":"test","classId":"bio","dueDate":"2025-03-01T09:00"},
        {"id":"q1","type":"quiz","dueDate":"2025-03-03T09:00"},
        {"id":"e","type":"essay","dueDate":"2025-03-03T09:00"},
        {"id":"s","type":"test","studyFor":"t3","dueDate":"2025-03-03T09:00"},
        {"id":"t8","type":"test","dueDate":"2025-02-24T09:00"},
        {"id":"t7","type":"test","dueDate":"2025-02-25T09:00"},
        {"id":"now","type":"test","dueDate":"2025-03-04T09:00"}]})");
    const auto ctx = livetest::at(march(4, 12));
    // The lambda holds the document by reference, so each call sees the answers and undos made
    // since the last one.
    const auto askedId = [&] {
        const auto asked = PlanLive::prepAskCandidate(data, ctx);
        return asked ? JS::toString((*asked)["id"]) : std::string("none");
    };
    EXPECT_EQ(askedId(), "q1");
    const std::string before = testsupport::documentText(data);
    // An answer must match exactly. "More" with a capital letter changes nothing and gives no
    // record that would stop the question.
    for (const char* odd : {"More", "", "maybe"}) {
        EXPECT_FALSE(PlanLive::prepAnswer("q1", odd, data, ctx).changed);
        EXPECT_EQ(testsupport::documentText(data), before);
    }
    // The quiz has no class, so the notice speaks of quizzes in general. Once answered it is no
    // longer asked about, and the older t3 comes next.
    EXPECT_EQ(said(PlanLive::prepAnswer("q1", "right", data, ctx).notice),
              "Undo 10000: Quizzes keep the same prep time");
    EXPECT_EQ(askedId(), "t3");
    const PlanOutcome more = PlanLive::prepAnswer("t3", "more", data, ctx);
    EXPECT_EQ(said(more.notice), "Undo 10000: From now on, Biology tests get about 20% more prep time");
    const std::string first = testsupport::documentText(data);
    const auto later = livetest::at(march(4, 13));
    // A second answer to the same test is accepted. Its undo must return to the state after the
    // first answer, not to the state before both, which is why that text is kept in between.
    const PlanOutcome less = PlanLive::prepAnswer("t3", "less", data, later);
    EXPECT_EQ(said(less.notice), "Undo 10000: From now on, Biology tests get about 15% less prep time");
    less.undo(data, later);
    EXPECT_EQ(testsupport::documentText(data), first);
    // Undoing the first answer makes the test open again, so the question comes back.
    more.undo(data, ctx);
    EXPECT_EQ(askedId(), "t3");
    // Skipping counts as an answer too and moves the question on to the next test.
    EXPECT_EQ(said(PlanLive::prepAnswer("t3", "skip", data, ctx).notice), "Undo 10000: Skipped");
    EXPECT_EQ(askedId(), "t7");  // seven days back is still asked, eight is not
    EXPECT_EQ(said(PlanLive::prepAnswer("t7", "right", data, ctx).notice), "Undo 10000: Tests keep the same prep time");
    EXPECT_EQ(askedId(), "none");
}

TEST(LiveDrafts, AcceptDropMoveAndEdit) {
    const auto ctx = livetest::at(march(4, 12));
    PlannerData data =
        livetest::liveDocument(R"({"assignments":[{"id":"A","title":"Essay","dueDate":"2025-03-14T09:30"},
                                                                 {"id":"B","title":"Lab","dueDate":"2025-03-14"},{"id":"C","dueDate":"2025-03-14T"},{"id":"D"}],
        "commitments":[{"days":[5],"start":"08:00","end":"16:00"}],
        "plan":{"sessions":[{"id":"old","assignmentId":"A","dayKey":"2025-03-03","start":600,"end":630,"minutes":30,"done":true}]}})");
    EXPECT_EQ(said(PlanLive::accept(std::nullopt, data).notice), "warn: Nothing to accept");
    EXPECT_EQ(said(PlanLive::accept(*json(R"({"sessions":[]})").objectValue(), data).notice),
              "warn: Nothing to accept");

    // The draft is an object of its own, apart from the document. Two sessions share the id "s2"
    // and one has the number 7 as its id, to show how ids are matched.
    JSONObject draft = *json(R"({"sessions":[
        {"id":"s1","assignmentId":"A","dayKey":"2025-03-05","start":600,"end":645,"minutes":45},
        {"id":"s2","assignmentId":"B","dayKey":"2025-03-06","start":600,"end":630,"minutes":30},
        {"id":"s2","assignmentId":"B","dayKey":"2025-03-06","start":700,"end":730,"minutes":30},
        {"id":7,"assignmentId":"B","dayKey":"2025-03-06","start":800,"end":830,"minutes":30}],"stats":{"keptCount":0}})")
                            .objectValue();
    // Gives the first session whose id reads the same as text, so unlike the draft functions it
    // also finds the number 7.
    const auto sessionOf = [&](const JSONObject& d, const char* id) {
        for (const JSONValue& x : *d["sessions"]->arrayValue()) {
            if (JS::toString(x["id"]) == id) return x.description();
        }
        return std::string("gone");
    };

    // Friday is taken from 08:00 to 16:00, so the session lands at 960 and ends at 960 + 45 =
    // 1005.
    const PlanLive::DraftMove moved = PlanLive::draftMove("s1", "2025-03-07", draft, data, ctx);
    EXPECT_EQ(said(moved.notice), "Moved to Friday at 4:00 PM");
    EXPECT_EQ(
        sessionOf(draft, "s1"),
        R"({"id":"s1","assignmentId":"A","dayKey":"2025-03-07","start":960,"end":1005,"minutes":45,"manual":true,"sittings":1})");
    // The totals are recomputed, 45 + 30 + 30 + 30 = 135 on two days, while the unrelated
    // keptCount is left in place.
    EXPECT_EQ(JSONValue(*draft["stats"]).description(), R"({"keptCount":0,"totalMins":135,"dayCount":2})");
    // A move to the day the session is already on gives no notice. Neither does the text "7",
    // because it does not match an id stored as a number.
    EXPECT_FALSE(PlanLive::draftMove("s1", "2025-03-07", draft, data, ctx).notice);
    EXPECT_FALSE(PlanLive::draftMove("7", "2025-03-07", draft, data, ctx).notice);

    EXPECT_EQ(said(PlanLive::draftApplyEdit("s2", "2025-03-05", "08:00", "60", draft)), "success: Block updated");
    // The copy is taken before the undo, so the second undo below starts from the same moved
    // state.
    JSONObject copy = draft;
    // Undo searches the old day again instead of restoring the old start of 600. The edited block
    // fills 480 to 540, so the session goes to 550 and ends at 595.
    moved.undo(draft, data, ctx);  // Wednesday 8:00 is taken now: the next free start, a break later
    EXPECT_EQ(
        sessionOf(draft, "s1"),
        R"({"id":"s1","assignmentId":"A","dayKey":"2025-03-05","start":550,"end":595,"minutes":45,"manual":true,"sittings":1})");
    PlannerData busy = data;
    // The whole of Wednesday but its last minute is taken, so no start can hold 45 minutes.
    busy.set("commitments", json(R"([{"days":[3],"start":"00:00","end":"23:59"}])"));
    moved.undo(copy, busy, ctx);  // no room: only the day goes back
    EXPECT_NE(sessionOf(copy, "s1").find(R"("dayKey":"2025-03-05","start":960,"end":1005)"), std::string::npos);

    // The rows build on one another, since all of them edit the same session. An empty time keeps
    // the start and a length of zero, below zero or without digits keeps the old length, while
    // "45min" is read as 45. A time that cannot be read becomes minute 0, unlike an empty one.
    const struct {
        const char* time;
        const char* mins;
        const char* fields;
    } edits[] = {
        {"09:30", "50", R"("start":570,"end":620,"minutes":50)"},
        {"", "45min", R"("start":570,"end":615,"minutes":45)"},
        {"", "0", R"("start":570,"end":615,"minutes":45)"},
        {"", "-10", R"("start":570,"end":615,"minutes":45)"},
        {"", "abc", R"("start":570,"end":615,"minutes":45)"},
        {"abc", "", R"("start":0,"end":45,"minutes":45)"},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(std::string(e.time) + "/" + e.mins);
        EXPECT_EQ(said(PlanLive::draftApplyEdit("s1", "", e.time, e.mins, draft)), "success: Block updated");
        EXPECT_NE(sessionOf(draft, "s1").find(e.fields), std::string::npos) << sessionOf(draft, "s1");
    }
    EXPECT_EQ(PlanLive::draftApplyEdit("7", "", "09:00", "", draft), std::nullopt);

    // The notice counts the four draft sessions only. The finished session of the former plan is
    // kept as well and stands before them.
    EXPECT_EQ(said(PlanLive::accept(draft, data).notice), "success: Plan set. 4 sessions across 2 days");
    EXPECT_EQ((*data["plan"])["sessions"]->arrayValue()->front()["id"]->description(), R"("old")");

    // Dropping goes by id and removes both sessions called "s2", which leaves two of four.
    PlanLive::draftDrop("s2", draft);
    EXPECT_EQ(draft["sessions"]->arrayValue()->size(), 2U);
    // This draft has no stats, and dropping its only session still writes them, with zeros. An
    // unknown id then changes nothing.
    JSONObject last = *json(R"({"sessions":[{"id":"x","minutes":5,"dayKey":"d"}]})").objectValue();
    PlanLive::draftDrop("x", last);
    EXPECT_EQ(JSONValue(last).description(), R"({"sessions":[],"stats":{"totalMins":0,"dayCount":0}})");
    PlanLive::draftDrop("unknown", last);
    EXPECT_EQ(JSONValue(last).description(), R"({"sessions":[],"stats":{"totalMins":0,"dayCount":0}})");
}

TEST(LiveDrafts, DueDateMovesKeepTheTimeOfDay) {
    const auto ctx = livetest::at(march(4, 12));
    PlannerData data =
        livetest::liveDocument(R"({"assignments":[{"id":"A","title":"Essay","dueDate":"2025-03-14T09:30"},
        {"id":"B","title":"Lab","dueDate":"2025-03-14"},{"id":"C","dueDate":"2025-03-14T"},{"id":"D"}]})");
    const std::string before = testsupport::keyText(data, "assignments");
    // Only the date part is replaced, so 09:30 stays. The 14th is a Friday and the 12th a
    // Wednesday, which gives the weekday names in the reason.
    const PlanOutcome moved = PlanLive::moveDueDate("A", "2025-03-12", data, ctx);
    EXPECT_EQ(
        said(moved.notice),
        "Moved \"Essay\" to Wednesday / Friday had more due than your daily cap allows, and this was the largest item "
        "on it that isn't pinned to a date. Wednesday is the latest earlier day with room, so it moves as little as "
        "possible.");
    std::vector<PlanOutcome> undos;
    // Without a time of day, with a bare "T" or with no due date at all, the new date gets
    // 23:59:00.
    for (const char* id : {"B", "C", "D"}) undos.push_back(PlanLive::moveDueDate(id, "2025-03-12", data, ctx));
    EXPECT_EQ(
        testsupport::keyText(data, "assignments"),
        R"([{"id":"A","title":"Essay","dueDate":"2025-03-12T09:30"},{"id":"B","title":"Lab","dueDate":"2025-03-12T23:59:00"},)"
        R"({"id":"C","dueDate":"2025-03-12T23:59:00"},{"id":"D","dueDate":"2025-03-12T23:59:00"}])");
    // The moves are undone in reverse order, so each undo finds the document as its own move left
    // it, apart from the log.
    for (auto it = undos.rbegin(); it != undos.rend(); ++it) it->undo(data, ctx);
    moved.undo(data, ctx);
    EXPECT_EQ(testsupport::keyText(data, "assignments"), before);  // D has no "dueDate" again
    ASSERT_EQ(data["activity"]->arrayValue()->size(), 4U);         // the log keeps the moves
    EXPECT_EQ((*data["activity"]->arrayValue())[0]["id"]->description(), R"("A")");
    EXPECT_FALSE(PlanLive::moveDueDate("nope", "2025-03-12", data, ctx).changed);
}

}  // namespace
}  // namespace morvane
