/*
 * Checks adding, saving, moving and deleting classes in the planner document, and that a deleted
 * class can come back from the trash. The tests feed lists that also hold nulls, numbers and
 * missing keys, because positions count such elements while edits leave them as they are. Ids are
 * compared as text, so a stored number never matches a text id with the same digits. Deleting also
 * reaches into assignments and reminders, and the trash entry it leaves is what trashRestore later
 * works from.
 */
#include "Morvane/Logic/Mutations/ClassEdits.h"

#include <gtest/gtest.h>

#include "Morvane/Logic/Mutations/Trash.h"
#include "tests/support/fixtures/DocumentText.h"
#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/TestContext.h"

namespace morvane {
namespace {

using testsupport::json;
using testsupport::keyText;

constexpr double kNow = 1772632800000;  // 2026-03-04T14:00:00.000Z

TEST(ClassEdits, AddClassNumbersByPosition) {
    testsupport::TestContext context(kNow);
    PlannerData data;
    // The new order is the length of the list before the class is added, so the first class gets 0
    // and the second 1. Empty texts are stored as given.
    EXPECT_EQ(PlannerMutations::addClass("Biology", "#22C55E", "flask", data, context), "id1");
    EXPECT_EQ(PlannerMutations::addClass("", "", "", data, context), "id2");
    EXPECT_EQ(keyText(data, "classes"), R"([{"id":"id1","name":"Biology","color":"#22C55E","icon":"flask","order":0},)"
                                        R"({"id":"id2","name":"","color":"","icon":"","order":1}])");
    // Every element counts toward the position, whatever its kind; a list that is not one starts anew.
    data.set("classes", json(R"([null, 5])"));
    (void)PlannerMutations::addClass("Art", "#F97316", "brush", data, context);
    EXPECT_EQ(*(*data["classes"]->arrayValue())[2]["order"], JSONValue(2));
    data.set("classes", "odd");
    (void)PlannerMutations::addClass("Art", "#F97316", "brush", data, context);
    EXPECT_EQ(*(*data["classes"]->arrayValue())[0]["order"], JSONValue(0));
}

TEST(ClassEdits, SaveClassKeepsAnOmittedColourAndIcon) {
    PlannerData data;
    data.set("classes", json(R"([{"id":"c1","name":"Bio","color":"#111111","icon":"flask","order":0},{"id":"c2"}])"));
    // The empty colour counts as omitted, just like the missing icon, so both stored values stay;
    // the empty name is written.
    PlannerMutations::saveClass("c1", "", "", std::nullopt, data);
    EXPECT_EQ(keyText(data, "classes"),
              R"([{"id":"c1","name":"","color":"#111111","icon":"flask","order":0},{"id":"c2"}])");
    PlannerMutations::saveClass("c2", "Art", "#222222", "brush", data);
    EXPECT_EQ(keyText(data, "classes"), R"([{"id":"c1","name":"","color":"#111111","icon":"flask","order":0},)"
                                        R"({"id":"c2","name":"Art","color":"#222222","icon":"brush"}])");

    const std::string before = testsupport::documentText(data);
    PlannerMutations::saveClass("c3", "Nobody", "#333333", "x", data);
    EXPECT_EQ(testsupport::documentText(data), before);
    data.set("classes", json(R"([{"id":1,"name":"Number id"}])"));
    const std::string numbered = testsupport::documentText(data);
    // The stored id is the number 1, not the text "1", so no class is found and nothing is
    // renamed.
    PlannerMutations::saveClass("1", "Renamed", std::nullopt, std::nullopt, data);
    EXPECT_EQ(testsupport::documentText(data), numbered);
}

TEST(ClassEdits, MoveClassRenumbers) {
    const struct {
        // The second number is the position after the move: taking A out of A, B, C, 7 and putting
        // it at 2 gives B, C, A, 7.
        std::int64_t from, to;
        const char* classes;
    } cases[] = {
        {0, 2, R"([{"id":"B","order":0},{"id":"C","order":1},{"id":"A","order":2},7])"},
        {3, 0, R"([7,{"id":"A","order":1},{"id":"B","order":2},{"id":"C","order":3}])"},
        {1, 1, nullptr},
        {0, 4, nullptr},
        {-1, 0, nullptr},
        {4, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        PlannerData data;
        // A move that is carried out gives each object its position as order, whether it held a 5,
        // a text or nothing. The 7 takes up a position but gets no order, so moving it to the
        // front makes A start at 1.
        data.set("classes", json(R"([{"id":"A","order":5},{"id":"B"},{"id":"C","order":"x"},7])"));
        const std::string before = testsupport::documentText(data);
        PlannerMutations::moveClass(c.from, c.to, data);
        // A case without expected text must leave the document as it was: moving a class onto
        // itself does not even renumber, and with four elements the positions -1 and 4 are out of
        // range.
        if (c.classes) {
            EXPECT_EQ(keyText(data, "classes"), c.classes);
        } else {
            EXPECT_EQ(testsupport::documentText(data), before);
        }
    }
}

TEST(ClassEdits, DeleteClassTrashesItWithItsWork) {
    testsupport::TestContext context(kNow);
    PlannerData data;
    data.set("classes", json(R"([{"id":"bio","name":"Biology","order":0},{"id":"3","name":"Three","order":1}])"));
    data.set("assignments",
             json(R"([{"id":"a1","classId":"bio"},{"id":"a2","classId":3},{"id":"a3","classId":"bio"}])"));
    data.set("reminders", json(R"([{"id":"r1","assignmentId":"a1","classId":"bio"},{"id":"r2","assignmentId":"a1"},)"
                               R"({"id":"r3","assignmentId":"a3","classId":"bio"}])"));

    PlannerMutations::deleteClass("bio", data, context);
    // The remaining class keeps its order of 1, since deleting does not renumber.
    EXPECT_EQ(keyText(data, "classes"), R"([{"id":"3","name":"Three","order":1}])");
    EXPECT_EQ(keyText(data, "assignments"), R"([{"id":"a2","classId":3}])");
    // Reminders go by their own class only.
    EXPECT_EQ(keyText(data, "reminders"), R"([{"id":"r2","assignmentId":"a1"}])");
    // The entry holds the removed records whole, which lets the restore below put them back
    // without any other source.
    EXPECT_EQ(keyText(data, "trash"), R"([{"id":"id1","at":"2026-03-04T14:00:00.000Z","kind":"class",)"
                                      R"("cls":{"id":"bio","name":"Biology","order":0},)"
                                      R"("assignments":[{"id":"a1","classId":"bio"},{"id":"a3","classId":"bio"}],)"
                                      R"("reminders":[{"id":"r1","assignmentId":"a1","classId":"bio"},)"
                                      R"({"id":"r3","assignmentId":"a3","classId":"bio"}]}])");

    // The class "3" does not own the assignment whose class is the number 3.
    PlannerMutations::deleteClass("3", data, context);
    EXPECT_EQ(keyText(data, "assignments"), R"([{"id":"a2","classId":3}])");

    // Restoring brings back bio with a1, a3, r1 and r3. Together with a2 and r2, which stayed in
    // place, that makes three assignments and three reminders, while class "3" remains deleted.
    EXPECT_EQ(PlannerMutations::trashRestore("id1", data), PlannerMutations::RestoreResult::restored("Biology"));
    EXPECT_EQ(data.classes().size(), 1u);
    EXPECT_EQ(data.assignments().size(), 3u);
    EXPECT_EQ(data["reminders"]->arrayValue()->size(), 3u);
}

// Deleting an id no class has still clears out what names it, with nothing in the trash.
TEST(ClassEdits, DeleteOfAnUnknownClassStillRemovesItsWork) {
    testsupport::TestContext context(kNow);
    PlannerData data;
    data.set("classes", std::nullopt);
    data.set("assignments", json(R"([{"id":"a1","classId":"gone"},{"id":"a2","classId":"art"}])"));
    data.set("reminders", json(R"([{"id":"r1","classId":"gone"}])"));
    PlannerMutations::deleteClass("gone", data, context);
    EXPECT_EQ(keyText(data, "classes"), "[]");
    EXPECT_EQ(keyText(data, "assignments"), R"([{"id":"a2","classId":"art"}])");
    EXPECT_EQ(keyText(data, "reminders"), "[]");
    EXPECT_EQ(keyText(data, "trash"), "[]");
    // With no class to put in the trash, no entry is made and so no id is used up.
    EXPECT_EQ(context.idsIssued(), 0);
}

}  // namespace
}  // namespace morvane
