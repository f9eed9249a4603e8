// What a copy written without a record may delete: only the assignments and classes its own
// document shows gone, into the trash, into "archived" or past a series' new end.

#include <string>

#include <gtest/gtest.h>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Sync/SyncMerge/SyncMerge.h"
#include "tests/support/fixtures/JSONPrinting.h"

namespace morvane {
namespace {

// Empty text is a document the copy does not have, as in the rows without an archived list; "[]"
// is a list with nothing in it.
std::optional<JSONValue> parsed(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return JSONParser::parse(text);
}

// The ids a three-way merge keeps, base and local alike, against the copy `remote`.
std::string kept(std::string_view key, std::string_view base, std::string_view remote,
                 const SyncMerge::Whereabouts& copy) {
    const std::optional<JSONValue> agreed = parsed(base);
    const std::optional<JSONValue> theirs = parsed(remote);
    // The same document serves as local and, once trimmed, as base, so a record can only be lost
    // through the copy. One that stays in the trimmed base but is missing from the copy is
    // deleted; one trimmed away counts as local's own and is kept. With a2 in the copy's trash, a2
    // stays in the base and is deleted, leaving a1 and s1.
    const std::optional<JSONValue> merged =
        SyncMerge::merge(key, SyncMerge::baseShownGone(key, agreed, theirs, copy), agreed, theirs);
    std::string ids;
    for (const JSONValue& item : *merged->arrayValue()) {
        const auto id = item["id"];
        // A record without a text id is listed by its whole text, so it still shows up in the
        // result.
        ids += (ids.empty() ? "" : ",") + (id && id->stringValue() ? *id->stringValue() : item.description());
    }
    return ids;
}

// s1 names a1 as its parent but has no classId, so the rows reach different records: archiving c2
// takes only a2, and a new end on a1 can take only s1.
constexpr const char* kAssignments =
    R"([{"id":"a1","classId":"c1"},{"id":"a2","classId":"c2"},{"id":"s1","parentId":"a1","dueDate":"2026-05-09T10:00:00"}])";
constexpr const char* kClasses = R"([{"id":"c1"},{"id":"c2"}])";

TEST(SyncMergeWhereabouts, OnlyWhatTheCopyShowsGoneIsDeleted) {
    // A trash entry counts only if it holds the record as an object with the same id. The text
    // "a2", the number 7 or an entry whose own id is a1 deletes nothing.
    const struct {
        const char* name;
        const char* key;
        const char* remote;
        const char* trash;
        const char* archived;
        const char* expected;
    } cases[] = {
        {"nothing shows where they went", "assignments", "[]", "[]", "", "a1,a2,s1"},
        {"an assignments entry holding the record", "assignments", R"([{"id":"a1","classId":"c1"}])",
         R"([{"id":"t1","kind":"assignments","assignments":[{"id":"a2"}],"reminders":[]}])", "", "a1,s1"},
        {"a class entry's assignments", "assignments", "[]",
         R"([{"id":"t1","kind":"class","cls":{"id":"c1"},"assignments":[{"id":"a1"},{"id":"s1"}]}])", "", "a2"},
        {"an entry naming the record by its id alone", "assignments", "[]",
         R"([{"id":"a1","assignments":["a2",{"id":7}]},"a1",{"assignments":{"id":"a1"}}])", "", "a1,a2,s1"},
        {"a trash that is no array", "assignments", "[]", R"({"assignments":[{"id":"a1"}]})", "", "a1,a2,s1"},
        {"the class archived and gone from the copy's classes", "assignments", "[]", "[]",
         R"([{"archivedAt":5,"id":"c2"}])", "a1,s1"},
        {"the record itself archived", "assignments", "[]", "[]", R"([{"archivedAt":5,"id":"a1"}])", "a2,s1"},
        {"a class entry holding the class", "classes", "[]",
         R"([{"id":"t1","kind":"class","cls":{"id":"c2"},"assignments":[]}])", "", "c1"},
        {"a class entry naming it by text, or an assignments entry", "classes", "[]",
         R"([{"kind":"class","cls":"c1"},{"kind":"assignments","cls":{"id":"c2"}}])", "", "c1,c2"},
        {"a class archived", "classes", "[]", "[]", R"([{"archivedAt":5,"classId":"c1"}])", "c2"},
        {"other keys merge as before", "reminders", "[]", "[]", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string_view key = c.key;
        // Reminders have no such protection: r1 is missing from the copy, so it is deleted
        // although nothing shows where it went.
        const char* base = key == "classes" ? kClasses : key == "reminders" ? R"([{"id":"r1"}])" : kAssignments;
        // Filled in the order trash, archived, classes, assignments. Outside the classes rows the
        // copy's classes hold just c1, so c2 is gone from them, as the row that archives c2 needs.
        const SyncMerge::Whereabouts copy{parsed(c.trash), parsed(c.archived),
                                          key == "classes" ? parsed(c.remote) : parsed(R"([{"id":"c1"}])"),
                                          key == "assignments" ? parsed(c.remote) : std::nullopt};
        EXPECT_EQ(kept(key, base, c.remote, copy), c.expected);
    }
}

// A series cut short leaves only its root's new end: an occurrence due after that day went with it.
TEST(SyncMergeWhereabouts, OccurrencesPastASeriesNewEndAreDeleted) {
    // The end is compared by day. s1 is due at 10:00, so an end on the day before deletes it,
    // while a bare date on the same day covers the whole day and keeps it. Text that is no date,
    // or a number, deletes nothing.
    const struct {
        const char* end;
        const char* expected;
    } cases[] = {
        {R"("2026-05-08T23:59:00")", "a1,a2"},
        {R"("2026-05-09")", "a1,a2,s1"},
        {R"("someday")", "a1,a2,s1"},
        {"5", "a1,a2,s1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        const std::string remote =
            std::string(R"([{"id":"a1","classId":"c1","recurrenceEndDate":)") + c.end + R"(},{"id":"a2"}])";
        // The trash is empty, nothing is archived and both classes are present, so only the
        // series' end can account for a deletion.
        const SyncMerge::Whereabouts copy{parsed("[]"), std::nullopt, parsed(kClasses), parsed(remote)};
        EXPECT_EQ(kept("assignments", kAssignments, remote, copy), c.expected);
    }
}

TEST(SyncMergeWhereabouts, ACopyThatIsNoListDeletesNothing) {
    const SyncMerge::Whereabouts copy{parsed(R"([{"assignments":[{"id":"a1"}]}])"), std::nullopt, std::nullopt,
                                      std::nullopt};
    const std::optional<JSONValue> base = parsed(kAssignments);
    // The trash does hold a1, but with an object in place of the list it is not consulted, and the
    // base is trimmed just as baseSeenBy does it.
    EXPECT_EQ(SyncMerge::baseShownGone("assignments", base, parsed(R"({"a1":1})"), copy),
              SyncMerge::baseSeenBy("assignments", base, parsed(R"({"a1":1})")));
    EXPECT_FALSE(SyncMerge::baseShownGone("assignments", std::nullopt, parsed("[]"), copy));
}

}  // namespace
}  // namespace morvane
