#include "Morvane/Logic/Mutations/DeleteAssignments.h"

#include <gtest/gtest.h>

#include "tests/support/DocumentText.h"
#include "tests/support/JSONPrinting.h"
#include "tests/support/TestContext.h"

namespace morvane {
namespace {

using testsupport::json;
using testsupport::keyText;

using PlannerMutations::IdSet;

constexpr double kNow = 1772632800000;  // 2026-03-04T14:00:00.000Z

PlannerData threeAssignments() {
    PlannerData data;
    data.set("assignments",
             json(R"([{"id":"a1","title":"One"},{"id":"a2","title":"Two"},{"id":"a3","title":"Three"}])"));
    // Undo appends the reminders it gives back, so the one of a2 comes last here.
    data.set("reminders", json(R"([{"id":"r1","assignmentId":"a1"},{"id":"r3","assignmentId":2},)"
                               R"({"id":"r2","assignmentId":"a2"}])"));
    data.set("trash", json(R"([{"id":"t0","at":"2026-03-03T14:00:00.000Z","kind":"assignments"}])"));
    return data;
}

TEST(DeleteAssignments, DeleteThenUndoGivesBackTheDocument) {
    testsupport::TestContext context(kNow);
    PlannerData data = threeAssignments();
    const std::string original = testsupport::documentText(data);

    const auto deleted = PlannerMutations::deleteAssignments({"a2", "2"}, data, context);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->trashId, "id1");
    EXPECT_EQ(deleted->count(), 1u);
    EXPECT_EQ(deleted->removed[0].index, 1u);
    EXPECT_EQ(deleted->removed[0].value, json(R"({"id":"a2","title":"Two"})"));
    EXPECT_EQ(JSONValue(deleted->reminders).description(), R"([{"id":"r2","assignmentId":"a2"}])");
    EXPECT_EQ(keyText(data, "assignments"), R"([{"id":"a1","title":"One"},{"id":"a3","title":"Three"}])");
    // A reminder whose "assignmentId" is the number 2 is not the reminder of "2".
    EXPECT_EQ(keyText(data, "reminders"), R"([{"id":"r1","assignmentId":"a1"},{"id":"r3","assignmentId":2}])");
    EXPECT_EQ((*data["trash"]->arrayValue())[1].description(),
              R"({"id":"id1","at":"2026-03-04T14:00:00.000Z","kind":"assignments",)"
              R"("assignments":[{"id":"a2","title":"Two"}],"reminders":[{"id":"r2","assignmentId":"a2"}]})");

    PlannerMutations::undoDelete(*deleted, data);
    EXPECT_EQ(testsupport::documentText(data), original);
}

TEST(DeleteAssignments, UndoWritesBackMissingListsAsEmpty) {
    testsupport::TestContext context(kNow);
    PlannerData data;
    data.set("assignments", json(R"([{"id":"a1"},{"id":"a2"},{"id":"a3"},{"id":"a4"}])"));
    data.set("reminders", std::nullopt);
    data.set("trash", std::nullopt);
    PlannerData expected = data;
    expected.set("reminders", JSONValue::Array());
    expected.set("trash", JSONValue::Array());

    const auto deleted = PlannerMutations::deleteAssignments({"a1", "a3", "a4"}, data, context);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->count(), 3u);
    EXPECT_EQ(keyText(data, "reminders"), "[]");
    PlannerMutations::undoDelete(*deleted, data);
    EXPECT_EQ(testsupport::documentText(data), testsupport::documentText(expected));
}

TEST(DeleteAssignments, NothingToDeleteChangesNothing) {
    testsupport::TestContext context(kNow);
    PlannerData data = threeAssignments();
    data.set("assignments", json(R"([{"id":"a1"},{"id":7},{},"a1",{"id":["a1"]}])"));
    const std::string before = testsupport::documentText(data);
    EXPECT_FALSE(PlannerMutations::deleteAssignments({"7", "zz", "undefined"}, data, context));
    EXPECT_FALSE(PlannerMutations::deleteAssignments({}, data, context));
    EXPECT_EQ(testsupport::documentText(data), before);
    EXPECT_EQ(context.idsIssued(), 0);
}

TEST(DeleteAssignments, UndoToleratesAChangedDocument) {
    testsupport::TestContext context(kNow);
    PlannerData data = threeAssignments();
    const auto deleted = PlannerMutations::deleteAssignments({"a1", "a3"}, data, context);
    ASSERT_TRUE(deleted);
    // Meanwhile a1 came back under its old id, the list shrank and the trash entry went.
    data.set("assignments", json(R"([{"id":"a1","title":"Again"}])"));
    data.set("reminders", json(R"([{"id":"r1","assignmentId":"a1","note":"kept"}])"));
    data.set("trash", std::nullopt);
    PlannerMutations::undoDelete(*deleted, data);
    EXPECT_EQ(keyText(data, "assignments"), R"([{"id":"a1","title":"Again"},{"id":"a3","title":"Three"}])");
    EXPECT_EQ(keyText(data, "reminders"), R"([{"id":"r1","assignmentId":"a1","note":"kept"}])");
    EXPECT_EQ(keyText(data, "trash"), "[]");
}

TEST(DeleteAssignments, ChoosingWhatGoes) {
    PlannerData data;
    data.set("assignments", json(R"([
        {"id":"root","recurrence":"weekly","dueDate":"2026-03-04"},
        {"id":"o1","parentId":"root"},
        {"id":7,"parentId":"root"},
        {"parentId":"root"},
        {"id":"other","parentId":"root2"},
        {"id":"s2","studyFor":"root","dueDate":"2026-03-03"},
        {"id":"s1","studyFor":"root","dueDate":"2026-03-02"},
        {"studyFor":"other"},
        {"id":"x","parentId":7}])"));
    EXPECT_EQ(PlannerMutations::idsForSeries("root", data), (IdSet{"root", "o1", "7", "undefined"}));
    EXPECT_EQ(PlannerMutations::idsForSeries("7", data), IdSet{});
    const JSDate dates = testsupport::datesIn("UTC");
    EXPECT_EQ(PlannerMutations::idsForDelete("root", data, dates), (IdSet{"root", "s1", "s2"}));
    EXPECT_EQ(PlannerMutations::idsForDelete("other", data, dates), (IdSet{"other", "undefined"}));
    EXPECT_EQ(PlannerMutations::idsForDelete("none", data, dates), IdSet{"none"});
}

}  // namespace
}  // namespace morvane
