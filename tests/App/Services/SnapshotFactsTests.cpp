#include "App/Services/SnapshotFacts.h"

#include <gtest/gtest.h>

#include <string>

#include "Platform/Clock.h"
#include "tests/support/fixtures/WidgetFeeds.h"

namespace talvor {
namespace {

// The facts read once for every consumer: each item's due date in the zone handed, and class
// names found as `PlannerSnapshot::className` finds them (canonical ids, the first class of an id).
TEST(SnapshotFacts, DueDatesInTheirZoneAndClassNamesByCanonicalIds) {
    PlannerSnapshot snapshot;
    snapshot.classes = {{"caf\u00e9", "Caf\u00e9 club", "red"}, {"bio", "Biology", "green"}, {"bio", "Later", "blue"}};
    snapshot.items = {{"a", "A", "2025-03-10T18:29:00Z", "bio"},
                      {"b", "B", "2025-03-10T14:30", "cafe\u0301"},
                      {"c", "C", "someday", ""}};
    const SnapshotFacts kolkata(snapshot, testsupport::zone("Asia/Kolkata"));
    ASSERT_TRUE(kolkata.due(0));
    EXPECT_EQ(since1970::seconds(kolkata.due(0)->at), 1741631340);
    EXPECT_FALSE(kolkata.due(0)->hasTime);  // 23:59 in Kolkata
    ASSERT_TRUE(kolkata.due(1));
    EXPECT_EQ(since1970::seconds(kolkata.due(1)->at), 1741617000 - 5.5 * 3600);
    EXPECT_TRUE(kolkata.due(1)->hasTime);
    EXPECT_FALSE(kolkata.due(2));
    EXPECT_FALSE(kolkata.due(3));  // past the items

    const SnapshotFacts newYork(snapshot, testsupport::zone("America/New_York"));
    ASSERT_TRUE(newYork.due(0));
    EXPECT_TRUE(newYork.due(0)->hasTime);  // 14:29 in New York
    EXPECT_EQ(since1970::seconds(newYork.due(1)->at), 1741617000 + 4 * 3600);

    for (const auto& [id, name] : {std::pair{"bio", "Biology"}, {"cafe\u0301", "Caf\u00e9 club"}}) {
        ASSERT_NE(kolkata.className(id), nullptr) << id;
        EXPECT_EQ(*kolkata.className(id), name);
        EXPECT_EQ(snapshot.className(id), std::optional<std::string>(name));
    }
    EXPECT_EQ(kolkata.className("Bio"), nullptr);
    EXPECT_FALSE(SnapshotFacts(std::nullopt, testsupport::zone("UTC")).due(0));
}

// Up Next's items are read as the items are, by their own positions: `next` is not a part of `items`.
TEST(SnapshotFacts, NextDueDatesByTheirPositionInNext) {
    PlannerSnapshot snapshot;
    snapshot.items = {{"a", "A", "2025-03-11", ""}};
    snapshot.next = {{"n", "N", "2025-03-10T14:30", ""}, {"m", "M", "", ""}, {"a", "A", "2025-03-11", ""}};
    const SnapshotFacts kolkata(snapshot, testsupport::zone("Asia/Kolkata"));
    ASSERT_TRUE(kolkata.nextDue(0));
    EXPECT_EQ(since1970::seconds(kolkata.nextDue(0)->at), 1741617000 - 5.5 * 3600);
    EXPECT_TRUE(kolkata.nextDue(0)->hasTime);
    EXPECT_FALSE(kolkata.nextDue(1));
    ASSERT_TRUE(kolkata.nextDue(2));
    EXPECT_EQ(kolkata.nextDue(2), kolkata.due(0));
    EXPECT_FALSE(kolkata.nextDue(3));                                                     // past `next`
    EXPECT_FALSE(SnapshotFacts(snapshot.next, {}, testsupport::zone("UTC")).nextDue(0));  // lists hold no `next`
}

// Facts read after others, in their zone, take the due dates of the same text from them and read
// the rest: each snapshot of a run reads as it would alone, whatever the one before held, the
// facts of lists (whose texts they do not hold) and of no snapshot among them.
TEST(SnapshotFacts, FactsReadAfterOthersReadAsTheyWouldAlone) {
    const auto kolkata = testsupport::zone("Asia/Kolkata");
    auto snapshotOf = [](std::vector<PlannerSnapshot::Item> items, std::vector<PlannerSnapshot::Item> next = {}) {
        PlannerSnapshot snapshot;
        snapshot.items = std::move(items);
        snapshot.next = std::move(next);
        return std::optional<PlannerSnapshot>(std::move(snapshot));
    };
    const std::optional<PlannerSnapshot> run[] = {
        snapshotOf({{"a", "A", "2025-03-10T14:30", ""}, {"b", "B", "2025-03-11", ""}, {"c", "C", "2025-03-11", ""}}),
        snapshotOf({{"a", "A", "2025-03-10T14:31", ""}, {"b", "B", "2025-03-11", ""}, {"d", "D", "later", ""}},
                   {{"b", "B", "2025-03-11", ""}, {"e", "E", "2025-03-12T23:59", ""}}),
        std::nullopt,
        snapshotOf({{"b", "B", "2025-03-11", ""}, {"e", "E", "2025-03-12T23:59", ""}}),
    };
    const std::vector<PlannerSnapshot::Item> list = {{"x", "X", "2025-03-11", ""}};
    SnapshotFacts before(list, {}, kolkata);
    for (const std::optional<PlannerSnapshot>& snapshot : run) {
        const SnapshotFacts after(snapshot, before), alone(snapshot, kolkata);
        EXPECT_EQ(&after.zone(), kolkata.get());
        for (std::size_t at = 0; at < 4; ++at) {
            EXPECT_EQ(after.due(at), alone.due(at)) << at;
            EXPECT_EQ(after.nextDue(at), alone.nextDue(at)) << at;
        }
        before = after;
    }
    ASSERT_TRUE(before.due(1));
    EXPECT_FALSE(before.due(1)->hasTime);
}

}  // namespace
}  // namespace talvor
