/*
 * Checks deleting assignments from a planner document, undoing the deletion, and choosing which
 * ids a deletion covers. A delete takes the matching records and their reminders out of the
 * document, files them in a new trash entry, and returns a record of what went and from which
 * positions. Undo works from that returned record, while a restore works from the trash entry, so
 * the two can give different orders. The tests build small documents from JSON text and compare
 * the result as text, which makes key order and list order part of what is checked. A test context
 * supplies a fixed clock and predictable ids.
 */
#include "Morvane/Logic/Mutations/DeleteAssignments.h"

#include <gtest/gtest.h>

#include <chrono>

#include "Morvane/Logic/Mutations/Trash.h"

#include "tests/support/fixtures/DocumentText.h"
#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/TestContext.h"

namespace morvane {
namespace {

using testsupport::json;
using testsupport::keyText;

using PlannerMutations::IdSet;

constexpr double kNow = 1772632800000;  // 2026-03-04T14:00:00.000Z

// The reminder r3 holds the number 2 where the others hold text, to test matching by type. The
// trash entry t0 is one day old at kNow, so it is young enough to survive a delete that files a
// new entry.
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

    // No assignment has the id "2", so only a2 goes and count() is 1. The extra id is there for
    // the sake of r3.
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
    // The new entry is read at index 1 because entries are appended: t0 keeps index 0.
    EXPECT_EQ((*data["trash"]->arrayValue())[1].description(),
              R"({"id":"id1","at":"2026-03-04T14:00:00.000Z","kind":"assignments",)"
              R"("assignments":[{"id":"a2","title":"Two"}],"reminders":[{"id":"r2","assignmentId":"a2"}]})");

    PlannerMutations::undoDelete(*deleted, data);
    // Comparing the whole document also proves that undo took entry id1 out of the trash and left
    // t0 there.
    EXPECT_EQ(testsupport::documentText(data), original);
}

TEST(DeleteAssignments, UndoWritesBackMissingListsAsEmpty) {
    testsupport::TestContext context(kNow);
    PlannerData data;
    data.set("assignments", json(R"([{"id":"a1"},{"id":"a2"},{"id":"a3"},{"id":"a4"}])"));
    data.set("reminders", std::nullopt);
    data.set("trash", std::nullopt);
    // Copied before the delete, then given the two empty lists, because delete and undo write
    // "reminders" and "trash" even when the document had neither.
    PlannerData expected = data;
    expected.set("reminders", JSONValue::Array());
    expected.set("trash", JSONValue::Array());

    // The recorded positions are those in the list before the delete: 0, 2 and 3. Undo starts from
    // [a2], puts a1 at 0, a3 at 2 and a4 at 3, and so reaches the old order again. Positions
    // counted in the shrinking list would put a3 before a2.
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
    // Each record looks close to a wanted id but has no text id equal to one: the number 7, no id,
    // a bare string, and an array around "a1". Matching a record for deletion therefore does not
    // turn its id into text.
    data.set("assignments", json(R"([{"id":"a1"},{"id":7},{},"a1",{"id":["a1"]}])"));
    const std::string before = testsupport::documentText(data);
    EXPECT_FALSE(PlannerMutations::deleteAssignments({"7", "zz", "undefined"}, data, context));
    EXPECT_FALSE(PlannerMutations::deleteAssignments({}, data, context));
    EXPECT_EQ(testsupport::documentText(data), before);
    // No id was issued, so the call gave up before it made a trash entry.
    EXPECT_EQ(context.idsIssued(), 0);
}

TEST(DeleteAssignments, UndoToleratesAChangedDocument) {
    testsupport::TestContext context(kNow);
    PlannerData data = threeAssignments();
    // This records a1 at 0 and a3 at 2, with r1 as the only reminder, since r3 belongs to neither.
    const auto deleted = PlannerMutations::deleteAssignments({"a1", "a3"}, data, context);
    ASSERT_TRUE(deleted);
    // Meanwhile a1 came back under its old id, the list shrank and the trash entry went.
    data.set("assignments", json(R"([{"id":"a1","title":"Again"}])"));
    data.set("reminders", json(R"([{"id":"r1","assignmentId":"a1","note":"kept"}])"));
    data.set("trash", std::nullopt);
    PlannerMutations::undoDelete(*deleted, data);
    // The live a1 wins over the deleted copy and keeps its title "Again". Position 2 of a3 is past
    // the end of a list of one, so a3 goes last.
    EXPECT_EQ(keyText(data, "assignments"), R"([{"id":"a1","title":"Again"},{"id":"a3","title":"Three"}])");
    EXPECT_EQ(keyText(data, "reminders"), R"([{"id":"r1","assignmentId":"a1","note":"kept"}])");
    EXPECT_EQ(keyText(data, "trash"), "[]");
}

// Undo puts each record back as if one at a time: at its old position, clamped to the
// length of the list at that moment, unless its id (=== , absent included) is there by then.
TEST(DeleteAssignments, UndoPutsBackAsOneInsertAfterAnother) {
    // Every case starts from [a, b, c]. In the first, x goes to 0, y to 2 of [x, a, b, c], and z
    // at 9 is cut back to 5. In the second, b is there already, the second x meets the first, and
    // the second record without an id meets the first such record, as absent equals absent. In the
    // fourth, y lands on 1 after x did and pushes x to 2.
    const struct {
        const char* name;
        std::vector<std::pair<std::size_t, const char*>> removed;
        const char* expected;
    } cases[] = {
        {"rising, the last clamped to the end",
         {{0, R"({"id":"x"})"}, {2, R"({"id":"y"})"}, {9, R"({"id":"z"})"}},
         R"([{"id":"x"},{"id":"a"},{"id":"y"},{"id":"b"},{"id":"c"},{"id":"z"}])"},
        {"present, doubled and id-less records",
         {{1, R"({"id":"b","t":1})"},
          {2, R"({"id":"x"})"},
          {3, R"({"id":"x","t":2})"},
          {4, R"({"t":"no id"})"},
          {5, R"({"t":"no id either"})"}},
         R"([{"id":"a"},{"id":"b"},{"id":"x"},{"id":"c"},{"t":"no id"}])"},
        {"falling positions",
         {{3, R"({"id":"x"})"}, {0, R"({"id":"y"})"}},
         R"([{"id":"y"},{"id":"a"},{"id":"b"},{"id":"c"},{"id":"x"}])"},
        {"one position twice",
         {{1, R"({"id":"x"})"}, {1, R"({"id":"y"})"}},
         R"([{"id":"a"},{"id":"y"},{"id":"x"},{"id":"b"},{"id":"c"}])"},
        {"nothing to put back", {{0, R"({"id":"a","t":1})"}}, R"([{"id":"a"},{"id":"b"},{"id":"c"}])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlannerData data;
        data.set("assignments", json(R"([{"id":"a"},{"id":"b"},{"id":"c"}])"));
        // Filled by hand to reach position orders such as falling or repeated ones. It has no
        // reminders, and its trashId matches nothing because the document has no trash.
        PlannerMutations::DeletedAssignments deleted;
        deleted.trashId = "t";
        for (const auto& [index, value] : c.removed) deleted.removed.push_back({index, json(value)});
        PlannerMutations::undoDelete(deleted, data);
        EXPECT_EQ(keyText(data, "assignments"), c.expected);
    }
}

// Half of 40,000 assignments, with a reminder each, deleted then undone, or restored from the
// trash: each a single pass, where putting records back one by one took tens of seconds (far
// more under the sanitizers). The limit leaves room for a loaded machine.
TEST(DeleteAssignments, UndoAndRestoreOfTwentyThousandAreQuick) {
    testsupport::TestContext context(kNow);
    PlannerData data;
    JSONValue::Array assignments;
    JSONValue::Array reminders;
    IdSet half;
    for (int k = 0; k < 40000; ++k) {
        const std::string id = "a" + std::to_string(k);
        assignments.push_back(JSONObject{{"id", id}, {"classId", "c"}});
        reminders.push_back(JSONObject{{"id", "r" + std::to_string(k)}, {"assignmentId", id}});
        // The odd numbers make 20,000 ids that alternate with the ones that stay, so nearly every
        // record goes back between two survivors rather than in one block.
        if (k % 2) half.insert(id);
    }
    // The restore below needs this class: assignments whose class is not in the document are held
    // back.
    data.set("classes", json(R"([{"id":"c","name":"Class"}])"));
    data.set("assignments", std::move(assignments));
    data.set("reminders", std::move(reminders));
    const std::string original = keyText(data, "assignments");

    using Clock = std::chrono::steady_clock;
    constexpr auto kQuick = std::chrono::seconds(30);  // a guard against minutes, with room for a loaded machine
    auto deleted = PlannerMutations::deleteAssignments(half, data, context);
    ASSERT_TRUE(deleted);
    // The clock starts after the delete, so only the undo is measured.
    auto start = Clock::now();
    PlannerMutations::undoDelete(*deleted, data);
    EXPECT_LT(Clock::now() - start, kQuick);
    EXPECT_EQ(keyText(data, "assignments"), original);
    // Only the size is compared, since returned reminders are appended and so end up in another
    // order than at the start.
    EXPECT_EQ(data["reminders"]->arrayValue()->size(), 40000u);

    deleted = PlannerMutations::deleteAssignments(half, data, context);
    ASSERT_TRUE(deleted);
    start = Clock::now();
    EXPECT_EQ(PlannerMutations::trashRestore(deleted->trashId, data),
              PlannerMutations::RestoreResult::restored("20000 assignments"));
    EXPECT_LT(Clock::now() - start, kQuick);
    // A restore appends the assignments as well, so unlike after the undo the original order
    // cannot be expected.
    EXPECT_EQ(data["assignments"]->arrayValue()->size(), 40000u);
    EXPECT_EQ(data["reminders"]->arrayValue()->size(), 40000u);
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
    // A series is the root and the records whose "parentId" is exactly that text, so "root2" does
    // not count. The collected ids become text: 7 gives "7" and a missing id gives "undefined".
    // Study sessions are not part of it.
    EXPECT_EQ(PlannerMutations::idsForSeries("root", data), (IdSet{"root", "o1", "7", "undefined"}));
    // Matching is strict on the way in: neither the record with the number 7 nor the child whose
    // "parentId" is 7 answers to the text "7".
    EXPECT_EQ(PlannerMutations::idsForSeries("7", data), IdSet{});
    const JSDate dates = testsupport::datesIn("UTC");
    // A single delete takes the record and the study sessions made for it, but not o1, although
    // root recurs.
    EXPECT_EQ(PlannerMutations::idsForDelete("root", data, dates), (IdSet{"root", "s1", "s2"}));
    EXPECT_EQ(PlannerMutations::idsForDelete("other", data, dates), (IdSet{"other", "undefined"}));
    // The asked id is returned even when no record has it, whereas a series of an unknown id is
    // empty.
    EXPECT_EQ(PlannerMutations::idsForDelete("none", data, dates), IdSet{"none"});
}

}  // namespace
}  // namespace morvane
