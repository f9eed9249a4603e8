/*
 * Checks how a weekly plan is kept in step with the assignments its sessions link to. One call
 * copies title, class and type from each assignment into its sessions and returns whether it wrote
 * anything. The other ticks or unticks the sessions of an assignment and of its study sessions,
 * and returns how many it changed. Ticks it sets carry a "doneBy" mark, and that mark is what lets
 * the reverse call leave other ticks alone. Both are run twice to show that a repeated call finds
 * nothing to do, apart from values that never compare equal.
 */
#include "Morvane/Logic/PlanSync.h"

#include <string>

#include <gtest/gtest.h>

#include "Morvane/JSON/JSONParser.h"
#include "tests/support/fixtures/DocumentText.h"
#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/TestContext.h"

namespace morvane {
namespace {

using testsupport::documentWith;
using testsupport::json;
using testsupport::textOf;

TEST(PlanSync, CopiesTitleClassAndTypeIntoLinkedSessions) {
    // Title and class follow the assignment fully, so a missing one is taken off the session, but
    // the type is copied only when it is truthy: "" and 0 leave "quiz" as it was. A changed key
    // keeps its place and a new one is added last, as with "classId" after "start", while keys
    // such as "week" and "stats" pass through untouched. Links need a text id on both sides, and
    // malformed items are stepped over, not removed, so the other sessions keep their positions.
    const struct {
        const char* name;
        const char* assignments;
        const char* plan;
        bool changed;
        const char* after;  // the plan after the call
    } cases[] = {
        {"no plan", R"([{"id":"a1","title":"T"}])", "null", false, "null"},
        {"a plan without sessions", R"([{"id":"a1","title":"T"}])", R"({"sessions":{}})", false, R"({"sessions":{}})"},
        {"a new title; a missing class is added last", R"([{"id":"a1","title":"Essay","classId":"c1","type":"essay"}])",
         R"({"week":1,"sessions":[{"assignmentId":"a1","title":"Old","type":"essay","start":600}],"stats":{}})", true,
         R"({"week":1,"sessions":[{"assignmentId":"a1","title":"Essay","type":"essay","start":600,"classId":"c1"}],)"
         R"("stats":{}})"},
        {"already in step", R"([{"id":"a1","title":"Essay","classId":"c1","type":"essay"}])",
         R"({"sessions":[{"assignmentId":"a1","title":"Essay","classId":"c1","type":"essay"}]})", false,
         R"({"sessions":[{"assignmentId":"a1","title":"Essay","classId":"c1","type":"essay"}]})"},
        {"an assignment without title or class takes them off", R"([{"id":"a1","type":""}])",
         R"({"sessions":[{"title":"Old","classId":"c1","assignmentId":"a1","type":"quiz"}]})", true,
         R"({"sessions":[{"assignmentId":"a1","type":"quiz"}]})"},
        {"a falsy or missing type leaves the session's",
         R"([{"id":"a1","title":"T","type":0},{"id":"a2","title":"T"}])",
         R"({"sessions":[{"assignmentId":"a1","title":"T","type":"quiz"},{"assignmentId":"a2","title":"T",)"
         R"("type":"lab"}]})",
         false,
         R"({"sessions":[{"assignmentId":"a1","title":"T","type":"quiz"},{"assignmentId":"a2","title":"T",)"
         R"("type":"lab"}]})"},
        {"a number links nothing, not even to the text of its digits", R"([{"id":"5","title":"New"}])",
         R"({"sessions":[{"assignmentId":5,"title":"Old"}]})", false,
         R"({"sessions":[{"assignmentId":5,"title":"Old"}]})"},
        {"the later of two records with one id wins", R"([{"id":"a1","title":"First"},{"id":"a1","title":"Second"}])",
         R"({"sessions":[{"assignmentId":"a1"}]})", true, R"({"sessions":[{"assignmentId":"a1","title":"Second"}]})"},
        {"malformed sessions and records are skipped and keep their places",
         R"([null,{"id":7,"title":"x"},"a1",{"id":"a1","title":"T"}])",
         R"({"sessions":[null,{},"a1",{"assignmentId":"a9","title":"Old"},{"assignmentId":"a1"},{"assignmentId":7}]})",
         true,
         R"({"sessions":[null,{},"a1",{"assignmentId":"a9","title":"Old"},{"assignmentId":"a1","title":"T"},)"
         R"({"assignmentId":7}]})"},
        {"assignments that are no list link nothing", R"({"a1":{"id":"a1","title":"T"}})",
         R"({"sessions":[{"assignmentId":"a1"}]})", false, R"({"sessions":[{"assignmentId":"a1"}]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlannerData data = documentWith({{"assignments", json(c.assignments)}, {"plan", json(c.plan)}});
        // The return value is tested apart from the text, as a caller may rely on it to know
        // whether there is something to save.
        EXPECT_EQ(PlannerLogic::planSyncFromAssignments(data), c.changed);
        EXPECT_EQ(textOf(data["plan"]), c.after);
        EXPECT_FALSE(PlannerLogic::planSyncFromAssignments(data)) << "a second call finds everything in step";
    }
}

TEST(PlanSync, ValuesThatAreNeverStrictlyEqualChangeOnEveryCall) {
    // JavaScript's === compares arrays and objects by identity, so the session's copy never equals
    // the assignment's value, even with the same content.
    PlannerData data = documentWith({{"assignments", json(R"([{"id":"a1","title":["Essay"],"classId":{"id":"c1"}}])")},
                                     {"plan", json(R"({"sessions":[{"assignmentId":"a1"}]})")}});
    EXPECT_TRUE(PlannerLogic::planSyncFromAssignments(data));
    // True here means written, not different: the text after the second call is the same as after
    // the first.
    EXPECT_TRUE(PlannerLogic::planSyncFromAssignments(data));
    EXPECT_EQ(textOf(data["plan"]), R"({"sessions":[{"assignmentId":"a1","title":["Essay"],"classId":{"id":"c1"}}]})");
}

TEST(PlanSync, CompletionTicksTheAssignmentsSessionsAndUndoTakesBackOnlyItsOwnTicks) {
    const testsupport::TestContext context(0, "America/New_York");
    // The sessions cover the ways a tick can stand: false, missing, the falsy 0 and "", done by
    // the timer, done without a mark, and done by an assignment already. Two assignments are study
    // sessions for a1, st1 and one without an id, so their sessions count as a1's too.
    PlannerData data = documentWith(
        {{"assignments",
          json(R"([{"id":"a1"},{"id":"st1","studyFor":"a1","dueDate":"2026-03-02"},{"id":"a2"},{"studyFor":"a1"}])")},
         {"plan", json(R"({"sessions":[
            {"id":"p1","assignmentId":"a1","done":false},
            {"id":"p2","assignmentId":"a1","done":true,"doneBy":"timer"},
            {"id":"p3","assignmentId":"a1","done":true},
            {"id":"p4","assignmentId":"st1","done":0},
            {"id":"p5","assignmentId":"st1","done":""},
            {"id":"p6","assignmentId":"a2"},
            {"id":"p7","assignmentId":"undefined"},
            {"assignmentId":"a1","done":true,"doneBy":"assignment"},
            {},
            "a1"
        ]})")}});
    // The four are p1, p4, p5 and p7. Sessions already done are not counted or marked again, so p2
    // keeps "timer" and p3 stays without a mark. p6 belongs to a2.
    EXPECT_EQ(PlannerLogic::planSyncSessionsDone("a1", true, data, context.dates()), 4u);
    // A study session without an id links the text "undefined", as JavaScript's String does.
    EXPECT_EQ(textOf(data["plan"]), R"({"sessions":[)"
                                    R"({"id":"p1","assignmentId":"a1","done":true,"doneBy":"assignment"},)"
                                    R"({"id":"p2","assignmentId":"a1","done":true,"doneBy":"timer"},)"
                                    R"({"id":"p3","assignmentId":"a1","done":true},)"
                                    R"({"id":"p4","assignmentId":"st1","done":true,"doneBy":"assignment"},)"
                                    R"({"id":"p5","assignmentId":"st1","done":true,"doneBy":"assignment"},)"
                                    R"({"id":"p6","assignmentId":"a2"},)"
                                    R"({"id":"p7","assignmentId":"undefined","done":true,"doneBy":"assignment"},)"
                                    R"({"assignmentId":"a1","done":true,"doneBy":"assignment"},{},"a1"]})");
    EXPECT_EQ(PlannerLogic::planSyncSessionsDone("a1", true, data, context.dates()), 0u);

    // Five, not four: the session without an id came in already marked "assignment" and is
    // unticked with the rest. The mark alone decides, not which call set it.
    EXPECT_EQ(PlannerLogic::planSyncSessionsDone("a1", false, data, context.dates()), 5u);
    // Undo writes false and removes "doneBy" instead of bringing back the former value, so p4 and
    // p5 end with false where they had 0 and "". p2 and p3 stay done, for their ticks do not carry
    // the assignment mark.
    EXPECT_EQ(textOf(data["plan"]), R"({"sessions":[)"
                                    R"({"id":"p1","assignmentId":"a1","done":false},)"
                                    R"({"id":"p2","assignmentId":"a1","done":true,"doneBy":"timer"},)"
                                    R"({"id":"p3","assignmentId":"a1","done":true},)"
                                    R"({"id":"p4","assignmentId":"st1","done":false},)"
                                    R"({"id":"p5","assignmentId":"st1","done":false},)"
                                    R"({"id":"p6","assignmentId":"a2"},)"
                                    R"({"id":"p7","assignmentId":"undefined","done":false},)"
                                    R"({"assignmentId":"a1","done":false},{},"a1"]})");
    // With the marks gone there is nothing left to recognise, so repeating the undo is harmless to
    // p2 and p3.
    EXPECT_EQ(PlannerLogic::planSyncSessionsDone("a1", false, data, context.dates()), 0u);
}

TEST(PlanSync, SessionsDoneWithoutAPlanChangesNothing) {
    const testsupport::TestContext context(0);
    // No plan, a plan that is a list, sessions that are null, and an empty list of sessions: each
    // counts as no sessions at all.
    for (const char* plan : {"null", "[]", R"({"sessions":null})", R"({"sessions":[]})"}) {
        SCOPED_TRACE(plan);
        PlannerData data = documentWith({{"assignments", json(R"([{"id":"a1"}])")}, {"plan", json(plan)}});
        // The whole document is compared, so a call that added an empty "sessions" list or
        // replaced the odd plan would fail here even though it returned 0.
        const PlannerData before = data;
        EXPECT_EQ(PlannerLogic::planSyncSessionsDone("a1", true, data, context.dates()), 0u);
        EXPECT_EQ(data, before);
    }
}

}  // namespace
}  // namespace morvane
