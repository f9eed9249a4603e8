/*
 * Runs the edits that change a stored plan as a whole: moving missed sessions forward, finding
 * sessions that overlap busy time, and moving those or leaving them where they are. A test builds
 * a planner document from JSON, fixes the clock with a context, calls one edit, then reads the
 * notice and the stored sessions. An edit writes straight into the document it is given, so the
 * text taken beforehand is the yardstick for its undo. Text comparison makes key order and session
 * order part of what is checked. Starts and ends are minutes after midnight, so 960 is 16:00.
 */
#include <gtest/gtest.h>

#include "Morvane/Logic/Planner/Live/PlanLive.h"
#include "tests/Morvane/Logic/Planner/Live/LiveTestDocuments.h"

namespace morvane {
namespace {

using livetest::march;
using livetest::said;
using testsupport::json;

// Needs a document whose plan is an object with a "sessions" array, because both are dereferenced
// without a check. Ids are compared as text, so a numeric id 7 would be found under "7", and an id
// that isn't there gives "gone" instead of a failure.
std::string sessionAt(const PlannerData& data, const char* id) {
    for (const JSONValue& s : *(*data["plan"])["sessions"]->arrayValue()) {
        if (JS::toString(s["id"]) == id) return JS::toString(s["dayKey"]) + " " + JS::toString(s["start"]);
    }
    return "gone";
}

// Tuesday is taken from 14:00 by a class; Wednesday is free from 16:00.
PlannerData catchUpDocument() {
    // At Tuesday 14:00 the three Monday sessions are missed and "f" on Thursday is still ahead. A
    // and B are due on Thursday and C on Tuesday itself, so C has only the blocked rest of that
    // day left.
    return livetest::liveDocument(R"({
        "assignments":[{"id":"A","title":"Essay","dueDate":"2025-03-06T23:59"},{"id":"B","title":"Lab","dueDate":"2025-03-06T23:59"},
                       {"id":"C","title":"Quiz","dueDate":"2025-03-04T23:59"}],
        "commitments":[{"days":[2],"start":"14:00","end":"22:00","name":"Class"},{"days":[3],"start":"08:00","end":"16:00"}],
        "plan":{"generatedAt":"x","sessions":[
          {"id":"mA","assignmentId":"A","dayKey":"2025-03-03","start":600,"end":660,"minutes":60},
          {"id":"mB","assignmentId":"B","dayKey":"2025-03-03","start":700,"end":745,"minutes":45,"overlapOk":["Gym"]},
          {"id":"mC","assignmentId":"C","dayKey":"2025-03-03","start":800,"end":830,"minutes":30},
          {"id":"f","assignmentId":"A","dayKey":"2025-03-06","start":600,"end":630,"minutes":30}],
          "stats":{"keptCount":0,"totalMins":165,"dayCount":2}}})");
}

// Covers a partly successful catch-up: two sessions find a place and one doesn't, so the outcome
// is changed but not ok, and the notice carries both counts.
TEST(LiveCatchUp, MovesMissedSessionsAndUndoesExactly) {
    PlannerData data = catchUpDocument();
    const auto ctx = livetest::at(march(4, 14));
    // Taken before the edit, since catchUp changes the document in place.
    const std::string before = testsupport::documentText(data);
    const PlanOutcome outcome = PlanLive::catchUp(data, ctx);
    EXPECT_TRUE(outcome.changed);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(said(outcome.notice),
              "Undo 10000: Moved 2 sessions. The first is tomorrow at 4:00 PM. 1 didn\u2019t fit "
              "before its due date");
    // Wednesday's commitment ends at 16:00, so the first free minute is 960 and mA runs to 1020.
    EXPECT_EQ(sessionAt(data, "mA"), "2025-03-05 960");
    // mA ends at 1020 and a break of 10 minutes follows, which puts mB at 1030 and its end at
    // 1075.
    EXPECT_EQ(sessionAt(data, "mB"), "2025-03-05 1030");  // a break after mA, placed first
    EXPECT_EQ(sessionAt(data, "mC"), "2025-03-03 800");   // due today, and today is taken
    // Moved sessions gain "manual" and "sittings", mB loses its "overlapOk", and the list is
    // sorted again by day and start, so the unmoved mC comes first. The total stays at 60 + 45 +
    // 30 + 30 = 165, while the days in use grow from two to three: the 3rd, 5th and 6th.
    EXPECT_EQ(
        testsupport::keyText(data, "plan"),
        R"({"generatedAt":"x","sessions":[{"id":"mC","assignmentId":"C","dayKey":"2025-03-03","start":800,"end":830,"minutes":30},)"
        R"({"id":"mA","assignmentId":"A","dayKey":"2025-03-05","start":960,"end":1020,"minutes":60,"manual":true,"sittings":1},)"
        R"({"id":"mB","assignmentId":"B","dayKey":"2025-03-05","start":1030,"end":1075,"minutes":45,"manual":true,"sittings":1},)"
        R"({"id":"f","assignmentId":"A","dayKey":"2025-03-06","start":600,"end":630,"minutes":30}],)"
        R"("stats":{"keptCount":0,"totalMins":165,"dayCount":3}})");
    // An assertion that stops the test, because the next line calls the undo.
    ASSERT_TRUE(outcome.undo);
    // The undo reports nothing back here, and the text comparison after it shows that the dropped
    // "overlapOk", the added keys, the order and the stats are all as they were.
    EXPECT_EQ(outcome.undo(data, ctx), std::nullopt);
    EXPECT_EQ(testsupport::documentText(data), before);

    // Nothing left to catch up on; with only the timer's session missed, the same.
    EXPECT_EQ(said(PlanLive::catchUp(data, livetest::at(march(3, 8))).notice),
              "info: Nothing missed. You\u2019re caught up");
    // Without a plan there is no notice at all, unlike a plan with nothing missed, which gets the
    // info text.
    PlannerData none = livetest::liveDocument(R"({"plan":null})");
    EXPECT_FALSE(PlanLive::catchUp(none, ctx).notice);
}

// Shows how the daily cap and the due date decide between today and a later day. Session "m" is 30
// minutes long and was missed on Monday; "t" already takes 100 minutes of Tuesday.
TEST(LiveCatchUp, CapDueDatesAndStuckSessions) {
    const struct {
        const char* name;
        const char* planning;
        const char* dueDate;
        const char* result;
    } cases[] = {
        {"cap 120 with 100 planned today", R"({"bufferMins":0,"dailyCapMins":120})", R"("2025-03-08T23:59")",
         "2025-03-05 480"},
        {"within the cap", R"({"bufferMins":0,"dailyCapMins":180})", R"("2025-03-08T23:59")", "2025-03-04 845"},
        {"no due date: today only", R"({"bufferMins":0,"dailyCapMins":120})", "null", "2025-03-04 845"},
    };
    // With 100 minutes planned, 30 more make 130. That is over a cap of 120, so "m" goes to
    // Wednesday 08:00 (480), but under 180 it fits today at 845, five minutes after the 14:00
    // clock. Without a due date it stays today even though 130 is over the cap.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlannerData data =
            livetest::liveDocument(std::string(R"({"assignments":[{"id":"A","dueDate":)") + c.dueDate + R"(}],
            "plan":{"sessions":[{"id":"m","assignmentId":"A","dayKey":"2025-03-03","start":600,"end":630,"minutes":30},
                                {"id":"t","assignmentId":"A","dayKey":"2025-03-04","start":1200,"end":1300,"minutes":100}]}})",
                                   c.planning);
        const auto ctx = livetest::at(march(4, 14));
        (void)PlanLive::catchUp(data, ctx);
        EXPECT_EQ(sessionAt(data, "m"), c.result);
    }
    PlannerData data = catchUpDocument();
    // Tuesday and Wednesday are now blocked from 08:00 to 22:00. Nothing can be placed, so the
    // outcome is unchanged and the notice is a warning, not a count of moved sessions.
    data.set("commitments", json(R"([{"days":[2,3],"start":"08:00","end":"22:00"}])"));
    const PlanOutcome stuck = PlanLive::catchUp(data, livetest::at(march(4, 14)));
    EXPECT_FALSE(stuck.changed);
    EXPECT_EQ(said(stuck.notice), "warn: There\u2019s no free time for these before they\u2019re due");
}

// Works on the snapshots behind the undos: which keys they hold, how an absent key is remembered,
// and what is written back.
TEST(LiveSnapshots, RelocationUndoPutsKeysBackAndSorts) {
    PlannerData data = catchUpDocument();
    // A copy of the list, so the snapshot below is made from values that relocate can't alter.
    const JSONValue::Array before = *(*data["plan"])["sessions"]->arrayValue();
    const auto prev = std::vector<PlanLive::Prev>{PlanLive::snapshot(before[1], PlanLive::relocateKeys)};
    EXPECT_EQ(prev[0].id, JSONValue("mB"));
    EXPECT_EQ(prev[0].value("overlapOk")->description(), R"(["Gym"])");
    // A key the session didn't have is remembered as absent. That lets the undo erase the "manual"
    // that a move adds, instead of leaving it behind.
    EXPECT_EQ(prev[0].value("manual"), std::nullopt);
    (void)PlanLive::relocate({JSONValue("mB"), JSONValue("nope")}, false, data, livetest::at(march(4, 14)));
    // The second id given to relocate matches no session and does no harm. The undo puts mB back
    // on Monday at 700 and sorts the list, which is why it is found at position 1 again, after mA
    // at 600.
    PlanLive::undoRelocate(prev, data);
    // "overlapOk" comes back at the end of the session's keys.
    EXPECT_EQ(
        (*data["plan"])["sessions"]->arrayValue()->at(1).description(),
        R"({"id":"mB","assignmentId":"B","dayKey":"2025-03-03","start":700,"end":745,"minutes":45,"overlapOk":["Gym"]})");

    // Only the snapshot's own keys are touched: "start" goes back from 5 to 9 and "extra" stays.
    // An "overlapOk" of false is removed, not written back, so it is missing from the result.
    JSONObject session = *json(R"({"id":1,"start":5,"overlapOk":false,"extra":1})").objectValue();
    PlanLive::restoreSetEdit(session,
                             PlanLive::snapshot(json(R"({"id":1,"start":9,"overlapOk":false})"), PlanLive::setKeys));
    EXPECT_EQ(JSONValue(session).description(), R"({"id":1,"start":9,"extra":1})");
    // A session that isn't an object still gives a snapshot, with a null id.
    EXPECT_EQ(PlanLive::snapshot(json("5"), PlanLive::moveKeys).id, JSONValue());
}

PlannerData conflictDocument() {
    // Three sessions on Wednesday, each over busy time. s1 (600 to 660) meets Soccer; s2 (800 to
    // 860) meets two untitled events; s3 (1000 to 1060) meets Work from 1000 and Gig from 1020.
    // The all-day Holiday covers the whole date but must not count as busy.
    return livetest::liveDocument(R"({
        "assignments":[{"id":"A","title":"Essay","dueDate":"2025-03-07T23:59"},{"id":"B","title":"Lab","dueDate":"2025-03-05T23:59"}],
        "commitments":[{"days":[2],"start":"14:00","end":"22:00","name":"Class"},{"days":[3],"start":"16:40","end":"17:10","name":"Work"}],
        "calEvents":[{"start":"2025-03-05T10:00","end":"2025-03-05T10:50","title":"Soccer"},
                     {"start":"2025-03-05T13:20","end":"2025-03-05T13:50"},{"start":"2025-03-05T14:00","end":"2025-03-05T14:10"},
                     {"start":"2025-03-05T17:00","end":"2025-03-05T18:20","title":"Gig"},
                     {"start":"2025-03-05T00:00","end":"2025-03-06T00:00","allDay":true,"title":"Holiday"}],
        "plan":{"sessions":[
          {"id":"s1","assignmentId":"A","dayKey":"2025-03-05","start":600,"end":660,"minutes":60},
          {"id":"s2","assignmentId":"A","dayKey":"2025-03-05","start":800,"end":860,"minutes":60,"overlapOk":true},
          {"id":"s3","assignmentId":"B","dayKey":"2025-03-05","start":1000,"end":1060,"minutes":60}],
          "stats":{"totalMins":180,"dayCount":1}}})");
}

// Follows conflicts from detection through the toast to being accepted, then checks that a later
// event on an accepted session is still reported.
TEST(LiveConflicts, NamesSignaturesAndTheToast) {
    PlannerData data = conflictDocument();
    const auto ctx = livetest::at(march(4, 14));
    const auto list = PlanLive::conflicts(data, ctx);
    std::string sigs;
    for (const auto& c : list) sigs += PlanLive::conflictSig(c) + " ";
    // A signature is the session id, a bar and the labels. Two untitled events give "Busy" just
    // once, Gig comes before Work although it starts later, and the stored "overlapOk" of true on
    // s2 doesn't hide its conflict.
    EXPECT_EQ(sigs, "s1|Soccer s2|Busy s3|Gig,Work ");
    // Four different names are involved; two are spelled out and the rest counted, hence "2 more".
    // A single conflict changes the button, the noun and the verb.
    EXPECT_EQ(said(PlanLive::conflictToast(list)),
              "Move them 9000: 3 planned sessions now overlap Soccer and Busy and 2 more");
    EXPECT_EQ(said(PlanLive::conflictToast({list[0]})), "Move it 9000: 1 planned session now overlaps Soccer");
    EXPECT_EQ(PlanLive::conflictNames({}), "");

    // The first look has no earlier signatures to compare with, so nothing is fresh; it only hands
    // back the three signatures as the baseline for the next look.
    const auto first = PlanLive::freshConflicts(data, ctx, std::nullopt);
    EXPECT_TRUE(first.fresh.empty());
    EXPECT_EQ(first.sig.size(), 3U);

    const std::string before = testsupport::documentText(data);
    // Leaving writes the labels into each session's "overlapOk" and moves nothing. The conflicts
    // vanish because their labels are now accepted.
    const PlanOutcome left = PlanLive::leaveConflicts(data, ctx);
    EXPECT_EQ(said(left.notice), "Left 3 sessions where they are");
    EXPECT_TRUE(PlanLive::conflicts(data, ctx).empty());
    EXPECT_EQ(sessionAt(data, "s2"), "2025-03-05 800");
    // An "overlapOk" that was no array is wrapped in one, and its old value is kept in front of
    // the new label.
    EXPECT_EQ((*data["plan"])["sessions"]->arrayValue()->at(1)["overlapOk"]->description(), R"([true,"Busy"])");

    // Acceptance goes by label, not by session. Practice (630 to 640) falls inside s1, whose
    // Soccer is already accepted, so only the new name is reported.
    JSONValue events = *data["calEvents"];
    events.mutableArray()->push_back(
        json(R"({"start":"2025-03-05T10:30","end":"2025-03-05T10:40","title":"Practice"})"));
    data.set("calEvents", events);
    const auto later = PlanLive::freshConflicts(data, ctx, first.sig);
    ASSERT_EQ(later.fresh.size(), 1U);
    EXPECT_EQ(PlanLive::conflictSig(later.fresh[0]), "s1|Practice");

    // The added event isn't part of what leaveConflicts did, so it has to be taken out by hand
    // before the undo can give back the original text.
    data.set("calEvents", *testsupport::json(before)["calEvents"]);
    left.undo(data, ctx);
    EXPECT_EQ(testsupport::documentText(data), before);
}

// Ranges that only touch don't overlap. The session runs from 600 to 660: an event from 660 or one
// up to 600 is clear of it, while one starting at 659 shares a minute. The last row has matching
// hours but lies on the next day.
TEST(LiveConflicts, TouchingEndsAndOneMinuteOfOverlap) {
    const struct {
        const char* event;
        const char* labels;
    } cases[] = {
        {R"({"start":"2025-03-05T11:00","end":"2025-03-05T12:00","title":"E"})", ""},
        {R"({"start":"2025-03-05T10:59","end":"2025-03-05T12:00","title":"E"})", "E"},
        {R"({"start":"2025-03-05T09:00","end":"2025-03-05T10:00","title":"E"})", ""},
        {R"({"start":"2025-03-06T10:00","end":"2025-03-06T10:30","title":"E"})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        const PlannerData data = livetest::liveDocument(
            std::string(R"({"assignments":[{"id":"A"}],"calEvents":[)") + c.event +
            R"(],"plan":{"sessions":[{"id":"s","assignmentId":"A","dayKey":"2025-03-05","start":600,"end":660}]}})");
        const auto list = PlanLive::conflicts(data, livetest::at(march(4, 14)));
        EXPECT_EQ(list.empty() ? "" : list[0].labels.at(0), c.labels);
    }
}

// Moves what can be moved and reports the rest. Two sessions find room on the same Wednesday, one
// of them at 10:50, the very minute Soccer ends, and s3 keeps its start of 1000.
TEST(LiveConflicts, FixMovesAroundBusyTimeAndUndoes) {
    PlannerData data = conflictDocument();
    const auto ctx = livetest::at(march(4, 14));
    const std::string before = testsupport::documentText(data);
    const PlanOutcome fixed = PlanLive::fixConflicts(data, ctx);
    EXPECT_TRUE(fixed.changed);
    EXPECT_EQ(
        said(fixed.notice),
        "Moved 2 sessions off Soccer and Busy and 2 more: Wed 8:00 AM, Wed 10:50 AM / Each went to the nearest "
        "free time before it's due, on the same day where there was room, around your classes, commitments and the "
        "rest of your plan. 1 didn't fit before its due date and stays where it was.");
    EXPECT_EQ(sessionAt(data, "s3"), "2025-03-05 1000");
    fixed.undo(data, ctx);
    EXPECT_EQ(testsupport::documentText(data), before);
    // By Thursday noon the Wednesday sessions are over, so there is nothing left to move.
    EXPECT_FALSE(PlanLive::fixConflicts(data, livetest::at(march(6, 12))).changed);
}

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

using livetest::march;

// Feeds plans of the wrong shape to the queries and edits. Results are deliberately not compared:
// the test passes as long as each call returns, so it guards against crashes and exceptions, not
// against wrong answers.
TEST(LiveBadInput, OddSessionsAndPlansGiveAnswers) {
    // The last plan mixes entries that aren't objects with sessions whose ids, days, starts and
    // lengths have the wrong type, are missing or are far out of range, and its stats are a
    // string.
    const char* plans[] = {
        "null",
        "7",
        R"({"sessions":{}})",
        R"({"sessions":[5,null,{"id":[1],"assignmentId":"A","dayKey":"2025-03-03","start":"x","end":{}},
            {"assignmentId":"A","dayKey":"2025-3-3","minutes":"30"},{"id":true,"assignmentId":"A","dayKey":20250303,"start":1e300,"minutes":-5},
            {"id":null,"assignmentId":"A","dayKey":"junk","start":600,"end":660,"minutes":60}],"stats":"yes"})",
    };
    for (const char* plan : plans) {
        SCOPED_TRACE(plan);
        PlannerData data = livetest::liveDocument(std::string(R"({"assignments":[{"id":"A","dueDate":"nonsense"}],
            "calEvents":[{"start":"2025-03-03T10:00","end":"2025-03-03T11:00"}],"plan":)") +
                                                  plan + "}");
        const auto ctx = livetest::at(march(4, 14));
        (void)PlanLive::upcoming(data, ctx);
        (void)PlanLive::daysGrouped(data, ctx);
        (void)PlanLive::startSig(data, ctx, std::string("x"), true);
        (void)PlanLive::fitWhen(PlanLive::live(data), ctx.dates());
        const PlanOutcome caught = PlanLive::catchUp(data, ctx);
        // An undo may be missing when nothing changed, so it is tested before the call. Undoing
        // each edit before the next one keeps the odd values in play for all three.
        if (caught.undo) caught.undo(data, ctx);
        const PlanOutcome fixed = PlanLive::fixConflicts(data, ctx);
        if (fixed.undo) fixed.undo(data, ctx);
        const PlanOutcome left = PlanLive::leaveConflicts(data, ctx);
        if (left.undo) left.undo(data, ctx);
    }
}

}  // namespace
}  // namespace morvane
