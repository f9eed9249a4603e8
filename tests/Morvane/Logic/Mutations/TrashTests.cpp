/*
 * Checks the life of a trash entry: it is added with an id and a time, dropped once it is too old,
 * given a title, and finally restored or forgotten. Entries come from direct adds, from deleting a
 * class or assignments, or from JSON written by hand. A restore looks at the live classes first,
 * then moves back what it can, and reports one of four results with a text where there is one.
 * Comparing the document as text before and after shows which calls leave it alone and which write
 * an empty trash list.
 */
#include "Morvane/Logic/Mutations/Trash.h"

#include <gtest/gtest.h>

#include "Morvane/Logic/Mutations/ClassEdits.h"
#include "Morvane/Logic/Mutations/DeleteAssignments.h"
#include "tests/support/fixtures/DocumentText.h"
#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/TestContext.h"

namespace morvane {
namespace {

using testsupport::json;
using testsupport::keyText;

using PlannerMutations::RestoreResult;

constexpr double kNow = 1772632800000;  // 2026-03-04T14:00:00.000Z
// In milliseconds, like the clock: 5 * 24 * 60 * 60 * 1000.
constexpr double kFiveDays = 432000000;

// A document with one class, three of its assignments and their reminders.
PlannerData schoolDocument() {
    PlannerData data;
    data.set("classes", json(R"([{"id":"bio","name":"Biology"},{"id":"art","name":"Art"}])"));
    // Two assignments belong to bio and one to art, and a2 has no reminder. Deleting bio thus
    // leaves one record in each list to show where restored ones are added.
    data.set("assignments", json(R"([
        {"id":"a1","classId":"bio","title":"Lab report"},
        {"id":"a2","classId":"bio","title":"Quiz"},
        {"id":"a3","classId":"art","title":"Sketch"}])"));
    data.set("reminders", json(R"([
        {"id":"r1","assignmentId":"a1","classId":"bio"},
        {"id":"r2","assignmentId":"a3","classId":"art"}])"));
    return data;
}

TEST(Trash, AnEntryStaysExactlyFiveDays) {
    testsupport::TestContext context(kNow);
    PlannerData data;
    // The id returned is the one stored in the entry, which is how callers find it again.
    const std::string first = PlannerMutations::trashAdd(JSONObject{{"kind", "assignments"}}, data, context);
    EXPECT_EQ(first, "id1");
    EXPECT_EQ(keyText(data, "trash"), R"([{"id":"id1","at":"2026-03-04T14:00:00.000Z","kind":"assignments"}])");

    // The limit is inclusive: at exactly 432000000 ms the entry stays and the purge returns false,
    // and one millisecond later it goes and the purge returns true.
    context.advance(kFiveDays);
    EXPECT_FALSE(PlannerMutations::trashPurge(data, context));
    EXPECT_EQ(data.trash().size(), 1u);
    context.advance(1);
    EXPECT_TRUE(PlannerMutations::trashPurge(data, context));
    EXPECT_EQ(keyText(data, "trash"), "[]");

    // Every add purges: the older entry goes as the newer arrives.
    context.setNow(kNow);
    (void)PlannerMutations::trashAdd(JSONObject{{"kind", "assignments"}}, data, context);
    // Entry id2 is now one millisecond too old, so the next add leaves only its own entry, id3.
    context.advance(kFiveDays + 1);
    (void)PlannerMutations::trashAdd(JSONObject{{"kind", "class"}}, data, context);
    ASSERT_EQ(data.trash().size(), 1u);
    EXPECT_EQ(*data.trash()[0]["id"], JSONValue("id3"));
}

TEST(Trash, PurgeDropsWhatHasNoTime) {
    testsupport::TestContext context(kNow);
    PlannerData data;
    // The first three times can be read, as ISO text, as text without a zone, and as a number of
    // milliseconds, and all lie within five days of kNow. The local form is a little over three
    // days old, so no time zone can push it past the limit. Entries with no readable time are
    // dropped instead of being kept for good, and so are items that are not objects.
    data.set("trash", json(R"([
        {"id":"kept","at":"2026-03-01T00:00:00.000Z"},
        {"id":"local form","at":"2026-03-01 10:00"},
        {"id":"number","at":1772632800000},
        {"id":"no time","at":"yesterday"},
        {"id":"no at"},
        {"id":"null at","at":null},
        {},
        5,
        "2026-03-04T00:00:00.000Z"])"));
    EXPECT_TRUE(PlannerMutations::trashPurge(data, context));
    EXPECT_EQ(keyText(data, "trash"), R"([{"id":"kept","at":"2026-03-01T00:00:00.000Z"},)"
                                      R"({"id":"local form","at":"2026-03-01 10:00"},)"
                                      R"({"id":"number","at":1772632800000}])");
    data.set("trash", std::nullopt);
    // False means that no entry was dropped, not that the document is unchanged: the missing list
    // is written as an empty one.
    EXPECT_FALSE(PlannerMutations::trashPurge(data, context));
    EXPECT_EQ(keyText(data, "trash"), "[]");
}

TEST(Trash, ContentIsLaidOverIdAndTime) {
    testsupport::TestContext context(kNow);
    PlannerData data;
    // A trash value that is no list counts as an empty one and is replaced by the add.
    data.set("trash", 3);
    const std::string id = PlannerMutations::trashAdd(
        JSONObject{{"kind", "class"}, {"id", 7}, {"assignments", JSONValue::Array()}}, data, context);
    // The given id 7 takes the place of the generated one. It stays a number in the entry, in
    // first position, but is returned as text.
    EXPECT_EQ(id, "7");
    EXPECT_EQ(keyText(data, "trash"), R"([{"id":7,"at":"2026-03-04T14:00:00.000Z","kind":"class","assignments":[]}])");
}

TEST(Trash, Titles) {
    // A class is titled by its name as text, so 42 gives "42", and an empty or missing name gives
    // "A class". For assignments, study sessions are left out of the count when there is anything
    // else: Essay with two sessions counts as one and gives "Essay", while two sessions alone give
    // "2 assignments". A single record without a usable title gives "An assignment". Anything that
    // is not a class entry is treated as assignments, and a missing or malformed list counts 0.
    const struct {
        const char* entry;
        const char* title;
    } cases[] = {
        {R"({"kind":"class","cls":{"name":"Biology"}})", "Biology"},
        {R"({"kind":"class","cls":{"name":""},"assignments":[{"title":"x"}]})", "A class"},
        {R"({"kind":"class"})", "A class"},
        {R"({"kind":"class","cls":{"name":42}})", "42"},
        {R"({"kind":"assignments","assignments":[{"title":"Essay"},{"studyFor":"a","title":"s1"},{"studyFor":"a"}]})",
         "Essay"},
        {R"({"kind":"assignments","assignments":[{"title":""}]})", "An assignment"},
        {R"({"kind":"assignments","assignments":[{"title":"A"},{"title":"B"}]})", "2 assignments"},
        {R"({"kind":"assignments","assignments":[{"studyFor":"a"},{"studyFor":"a"}]})", "2 assignments"},
        {R"({"kind":"assignments","assignments":[5]})", "An assignment"},
        {R"({"kind":"assignments","assignments":[]})", "0 assignments"},
        {R"({"assignments":"none"})", "0 assignments"},
        {R"("not an entry")", "0 assignments"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(PlannerMutations::trashTitle(json(c.entry)), c.title);
    }
}

TEST(Trash, RestoringAClassBringsBackEverythingDeletedWithIt) {
    testsupport::TestContext context(kNow);
    PlannerData data = schoolDocument();
    // One entry takes the class, a1, a2 and the reminder r1 together, so a single restore can
    // bring them all back.
    PlannerMutations::deleteClass("bio", data, context);
    const std::string entry = JS::toString(data.trash()[0]["id"]);
    EXPECT_EQ(PlannerMutations::trashRestore(entry, data), RestoreResult::restored("Biology"));
    // Restored records go to the end of their lists, so bio now follows art. The old positions are
    // not kept, unlike with undo.
    EXPECT_EQ(keyText(data, "classes"), R"([{"id":"art","name":"Art"},{"id":"bio","name":"Biology"}])");
    EXPECT_EQ(keyText(data, "assignments"), R"([{"id":"a3","classId":"art","title":"Sketch"},)"
                                            R"({"id":"a1","classId":"bio","title":"Lab report"},)"
                                            R"({"id":"a2","classId":"bio","title":"Quiz"}])");
    EXPECT_EQ(keyText(data, "reminders"), R"([{"id":"r2","assignmentId":"a3","classId":"art"},)"
                                          R"({"id":"r1","assignmentId":"a1","classId":"bio"}])");
    EXPECT_EQ(keyText(data, "trash"), "[]");
    // A complete restore removes the entry, so the same id is unknown the second time.
    EXPECT_EQ(PlannerMutations::trashRestore(entry, data), RestoreResult::notFound());
}

TEST(Trash, AssignmentsWaitForTheirClass) {
    testsupport::TestContext context(kNow);
    PlannerData data = schoolDocument();
    // The order matters: a1 goes first and gets an entry of its own, at index 0. The class entry
    // at index 1 then holds only bio and a2.
    const auto deleted = PlannerMutations::deleteAssignments({"a1"}, data, context);
    ASSERT_TRUE(deleted);
    PlannerMutations::deleteClass("bio", data, context);
    const std::string classEntry = JS::toString(data.trash()[1]["id"]);

    const std::string before = testsupport::documentText(data);
    // The class is not live but still in the trash, so the result names it and the caller can say
    // what to restore first. The refusal must not change the document.
    EXPECT_EQ(PlannerMutations::trashRestore(deleted->trashId, data), RestoreResult::needsClassFirst("Biology"));
    EXPECT_EQ(testsupport::documentText(data), before);

    // A copy, so that both outcomes start from the same state. With the class entry forgotten, bio
    // is neither live nor in the trash, and the result changes from needsClassFirst to classGone.
    PlannerData forgotten = data;
    PlannerMutations::trashForget(classEntry, forgotten);
    const std::string withoutClass = testsupport::documentText(forgotten);
    EXPECT_EQ(PlannerMutations::trashRestore(deleted->trashId, forgotten), RestoreResult::classGone());
    EXPECT_EQ(testsupport::documentText(forgotten), withoutClass);

    // Once the class is back, so are the assignment and its reminder.
    EXPECT_EQ(PlannerMutations::trashRestore(classEntry, data), RestoreResult::restored("Biology"));
    EXPECT_EQ(PlannerMutations::trashRestore(deleted->trashId, data), RestoreResult::restored("Lab report"));
    EXPECT_EQ(data.assignments().size(), 3u);
    EXPECT_EQ(keyText(data, "reminders"), R"([{"id":"r2","assignmentId":"a3","classId":"art"},)"
                                          R"({"id":"r1","assignmentId":"a1","classId":"bio"}])");
    EXPECT_EQ(keyText(data, "trash"), "[]");
}

TEST(Trash, PartialRestores) {
    PlannerData data;
    data.set("classes", json(R"([{"id":"bio","name":"Biology"}])"));
    // The live a3 stands for a record that came back by other means, and the reminder "old" below
    // does the same for reminders.
    data.set("assignments", json(R"([{"id":"a3","classId":"bio","title":"back already"}])"));
    data.set("reminders", json(R"([{"id":"old"}])"));
    data.set("trash", json(R"([{"id":"t1","at":"2026-03-04T14:00:00.000Z","kind":"assignments",
        "assignments":[{"id":"a1","classId":"bio"},{"id":"a2","classId":"bio"},{"id":"a3","classId":"bio"},
                       {"id":"a4","classId":"gone"}],
        "reminders":[{"id":"r1","assignmentId":"a1"},{"id":"r3","assignmentId":"a3"},{"id":"r4","assignmentId":"a4"},
                     {"id":"r5","classId":"bio"},{"id":"r6","classId":"gone"},{"id":"r7"},{"id":"r7"},
                     {"id":"old"},{"id":"r8","assignmentId":7}]}])"));
    // Two of the three records of a live class come back; the one of a vanished class waits.
    EXPECT_EQ(PlannerMutations::trashRestore("t1", data), RestoreResult::restored("2 assignments"));
    EXPECT_EQ(keyText(data, "assignments"), R"([{"id":"a3","classId":"bio","title":"back already"},)"
                                            R"({"id":"a1","classId":"bio"},{"id":"a2","classId":"bio"}])");
    // r1 returns with a1, and r5 because its class is live. r3 stays out because a3 was not
    // brought back by this call, although it is live. r4 and r6 hang on things that are absent,
    // and r8 names a number that matches no assignment. r7 has no links and returns once, its
    // double being skipped, as is "old".
    EXPECT_EQ(keyText(data, "reminders"),
              R"([{"id":"old"},{"id":"r1","assignmentId":"a1"},{"id":"r5","classId":"bio"},{"id":"r7"}])");
    // The assignments shrink to the one still waiting, but the reminder list is kept whole, with
    // those already restored. Their ids stop a later restore from adding them twice.
    EXPECT_EQ(keyText(data, "trash"), R"([{"id":"t1","at":"2026-03-04T14:00:00.000Z","kind":"assignments",)"
                                      R"("assignments":[{"id":"a4","classId":"gone"}],)"
                                      R"("reminders":[{"id":"r1","assignmentId":"a1"},{"id":"r3","assignmentId":"a3"},)"
                                      R"({"id":"r4","assignmentId":"a4"},{"id":"r5","classId":"bio"},)"
                                      R"({"id":"r6","classId":"gone"},{"id":"r7"},{"id":"r7"},{"id":"old"},)"
                                      R"({"id":"r8","assignmentId":7}]}])");
    // What is left now has nothing restorable: its class is gone.
    EXPECT_EQ(PlannerMutations::trashRestore("t1", data), RestoreResult::classGone());
}

TEST(Trash, UnknownIdsChangeNothingButTheTrashKey) {
    PlannerData data;
    // Two entries share the id t1 to show that forgetting drops both, and the 7 shows that items
    // without an id are left in place. The second t1 and t2 have no time, yet stay until asked
    // for, since neither call purges.
    data.set("trash", json(R"([{"id":"t1","at":"2026-03-04T14:00:00.000Z"},{"id":"t1"},{"id":"t2"},7])"));
    const std::string before = testsupport::documentText(data);
    EXPECT_EQ(PlannerMutations::trashRestore("nope", data), RestoreResult::notFound());
    PlannerMutations::trashForget("nope", data);
    EXPECT_EQ(testsupport::documentText(data), before);
    PlannerMutations::trashForget("t1", data);
    EXPECT_EQ(keyText(data, "trash"), R"([{"id":"t2"},7])");

    data.set("trash", std::nullopt);
    PlannerMutations::trashForget("t1", data);
    // Forgetting writes the list back even when there was none, so the key exists afterwards.
    EXPECT_EQ(keyText(data, "trash"), "[]");
}

TEST(Trash, RestoreResultsCompareCaseAndText) {
    // The same word in two Unicode forms, one with a single code point for the accented letter and
    // one with a combining accent. The texts compare by canonical equivalence, not byte by byte.
    EXPECT_EQ(RestoreResult::restored("Caf\u00E9"), RestoreResult::restored("Cafe\u0301"));
    // Equal text is not enough: the kind of result has to match too.
    EXPECT_NE(RestoreResult::restored("Art"), RestoreResult::needsClassFirst("Art"));
    EXPECT_NE(RestoreResult::needsClassFirst("Art"), RestoreResult::needsClassFirst("Bio"));
    EXPECT_EQ(RestoreResult::classGone(), RestoreResult::classGone());
    EXPECT_NE(RestoreResult::classGone(), RestoreResult::notFound());
}

}  // namespace
}  // namespace morvane
