/*
 * Checks how SpotlightIndex turns planner snapshots into search items and when it touches the
 * index. A snapshot is told to it, it compares what the items would show with the key of the last
 * one, and on a change it deletes its domain and indexes the items anew. The recording index takes
 * virtual time for each call and logs it at its end, so the expected lines prove both the order of
 * calls and that they do not overlap. The loop must be advanced before the log or the indexed
 * items are read.
 */
#include "App/Features/Search/SpotlightIndex.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <unicode/datefmt.h>

#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Sleep.h"
#include "tests/support/fixtures/SteppedClock.h"
#include "tests/support/fixtures/WidgetFeeds.h"
#include "tests/support/program/Telling.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShell.h"

namespace talvor {
namespace {

// An index that takes `callTime` for each call and logs it when it ends.
class RecordingIndex final : public SearchIndex {
public:
    explicit RecordingIndex(testsupport::CallLog& log) : log_(log) {}
    // The domain is taken by value so that it lives in the coroutine's frame across the sleep; a
    // reference could dangle by the time the line is logged.
    morvane::Task<bool> deleteDomain(std::string domain) override {
        co_await morvane::sleep(callTime);
        log_.add("index.deleteDomain " + domain);
        co_return true;
    }
    morvane::Task<bool> index(std::vector<Item> items) override {
        co_await morvane::sleep(callTime);
        std::string line = "index.index";
        // The ids are read before the items are moved away below. An empty list logs a bare
        // "index.index".
        for (const Item& item : items) line += " " + item.uniqueIdentifier;
        log_.add(line);
        indexed = std::move(items);
        co_return true;
    }
    // In milliseconds. A rebuild is two calls, so one started at 0 logs its delete at 100 and its
    // indexing at 200.
    morvane::MainLoop::Duration callTime{100};
    // The items of the latest index call. A deleteDomain leaves them in place, so tests check a
    // clear through the log instead.
    std::vector<Item> indexed;

private:
    testsupport::CallLog& log_;
};

PlannerSnapshot planner(std::vector<PlannerSnapshot::Item> items,
                        std::vector<PlannerSnapshot::Class> classes = {{"c", "Chemistry", "#10B981"}}) {
    PlannerSnapshot snapshot;
    // A snapshot that is not signed in counts as unwanted and would clear the index rather than
    // fill it.
    snapshot.signedIn = true;
    snapshot.items = std::move(items);
    snapshot.classes = std::move(classes);
    return snapshot;
}

struct Fixture {
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    testsupport::SteppedClock clock{1760000000};
    RecordingIndex index{log};
    std::shared_ptr<const icu::TimeZone> zone = testsupport::zone("America/New_York");
    // Declared after the clock, index and zone it is given, so it is destroyed before them.
    SpotlightIndex spotlight{{defaults, clock, index, zone, icu::Locale("en_US")}};

    std::vector<std::string> update(const std::optional<PlannerSnapshot>& snapshot) {
        testsupport::tell(spotlight, snapshot, zone);
        // One second is ample for a rebuild's 200 ms, and it puts the start of successive updates
        // at 0, 1000, 2000 and so on, which the stamps in the tests rely on.
        loop.advance(std::chrono::seconds(1));
        return log.take();
    }
};

TEST(SpotlightIndex, EachItemIsDescribedByItsDueTextAndClass) {
    Fixture f;
    // Covers the cases of the text: a due time, 23:59 which reads as a day without a time, a date
    // that cannot be parsed, and a class id that no class has. The id "c" is given twice, and the
    // first class, Chemistry, wins.
    const PlannerSnapshot snapshot = planner({{"a1", "Lab report", "2025-10-14T15:00:00", "c"},
                                              {"a2", "Reading", "2025-10-14T23:59:00", "c"},
                                              {"a3", "Essay", "someday", "c"},
                                              {"a4", "Quiz", "2025-10-15T23:59:00", "nobody"}},
                                             {{"c", "Chemistry", "#10B981"}, {"c", "Physics", "#000000"}});
    EXPECT_EQ(f.update(snapshot), (std::vector<std::string>{"@100 index.deleteDomain com.talvorplanner.mac.assignments",
                                                            "@200 index.index asgn-a1 asgn-a2 asgn-a3 asgn-a4"}));
    UErrorCode status = U_ZERO_ERROR;
    // The expected time is formatted by ICU itself, because the space before "PM" differs between
    // its releases.
    std::unique_ptr<icu::DateFormat> shortTime(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, "en_US"));
    shortTime->setTimeZone(*f.zone);
    icu::UnicodeString time;
    // ICU counts dates in milliseconds, the wall helper in seconds.
    shortTime->format(testsupport::wall(*f.zone, 2025, 10, 14, 15) * 1000.0, time);
    std::string timeText;
    time.toUTF8String(timeText);
    ASSERT_EQ(status, U_ZERO_ERROR);
    const auto& items = f.index.indexed;
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].contentDescription, "Due Tue, Oct 14 at " + timeText + " \u00B7 Chemistry");
    EXPECT_EQ(items[0].keywords, (std::vector<std::string>{"Planner", "assignment", "homework", "Chemistry"}));
    EXPECT_EQ(items[0].dueDate, testsupport::wall(*f.zone, 2025, 10, 14, 15));
    // The clock's time plus 60 days of 86400 seconds.
    EXPECT_EQ(items[0].expirationDate, 1760000000 + 5184000);
    EXPECT_EQ(items[0].title, "Lab report");
    EXPECT_EQ(items[1].contentDescription, "Due Tue, Oct 14 \u00B7 Chemistry");
    EXPECT_EQ(items[2].contentDescription, "Chemistry");
    EXPECT_FALSE(items[2].dueDate);
    EXPECT_EQ(items[3].contentDescription, "Due Wed, Oct 15");
    // The three fixed words alone, since the item's class is unknown.
    EXPECT_EQ(items[3].keywords.size(), 3u);
    // One line per item: id, title, due date as the page gave it, and class name, which is empty
    // for an unknown class. A field missing from this key cannot cause a rebuild.
    EXPECT_EQ(f.spotlight.lastKey(),
              "a1|Lab report|2025-10-14T15:00:00|Chemistry\na2|Reading|2025-10-14T23:59:00|Chemistry\n"
              "a3|Essay|someday|Chemistry\na4|Quiz|2025-10-15T23:59:00|");
}

TEST(SpotlightIndex, OnlyAChangeOfWhatTheItemsShowTouchesTheIndex) {
    Fixture f;
    // The first wanted snapshot with no items matches the key at launch: nothing.
    EXPECT_TRUE(f.update(planner({})).empty());
    PlannerSnapshot snapshot = planner({{"a1", "Lab", "2025-10-14", "c"}});
    EXPECT_EQ(f.update(snapshot).size(), 2u);
    // Neither the class color nor the timer is part of the key, so changing them leaves the index
    // alone. The class name below is part of it.
    snapshot.classes[0].color = "#FFFFFF";
    snapshot.timer.state = "running";
    EXPECT_TRUE(f.update(snapshot).empty());
    snapshot.classes[0].name = "Chem";
    EXPECT_EQ(f.update(snapshot).size(), 2u);

    // Signed out, locked, off or no snapshot: one clear, then nothing until wanted again.
    PlannerSnapshot locked = snapshot;
    locked.locked = true;
    // Four updates of a second each came before, so this one starts at 4000 and its single call
    // ends at 4100.
    EXPECT_EQ(f.update(locked), std::vector<std::string>{"@4100 index.deleteDomain com.talvorplanner.mac.assignments"});
    EXPECT_TRUE(f.update(std::nullopt).empty());
    f.defaults.values["spotlight"] = false;
    EXPECT_TRUE(f.update(snapshot).empty());
    f.defaults.values.clear();
    f.log.take();
    // The same empty planner did nothing at launch, but after a clear it counts as a change: the
    // domain is deleted again and an empty list indexed.
    EXPECT_EQ(
        f.update(planner({})),
        (std::vector<std::string>{"@7100 index.deleteDomain com.talvorplanner.mac.assignments", "@7200 index.index"}));
}

// Items that share a due date share its text, made once; an item whose date moves says the new
// one, and a date told with and without its time reads each way.
TEST(SpotlightIndex, ADueTextFollowsItsDateWhateverItemsShareIt) {
    Fixture f;
    PlannerSnapshot snapshot = planner({{"a1", "Lab", "2025-10-14T15:00:00", ""},
                                        {"a2", "Quiz", "2025-10-14T15:00:00", ""},
                                        {"a3", "Essay", "2025-10-15T23:59:00", ""}});
    f.update(snapshot);
    // A reference to the fake's own vector, so after the second update it shows the new items.
    const auto& items = f.index.indexed;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0].contentDescription.starts_with("Due Tue, Oct 14 at ")) << items[0].contentDescription;
    EXPECT_EQ(items[1].contentDescription, items[0].contentDescription);
    EXPECT_EQ(items[2].contentDescription, "Due Wed, Oct 15");
    // Moves one of two items that shared a date; the other must keep its old text.
    snapshot.items[1].dueDate = "2025-10-15T23:59:00";
    f.update(snapshot);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].contentDescription, "Due Wed, Oct 15");
    EXPECT_TRUE(items[0].contentDescription.starts_with("Due Tue, Oct 14 at ")) << items[0].contentDescription;
    const double at = testsupport::wall(*f.zone, 2025, 10, 14, 15);
    EXPECT_EQ(f.spotlight.dueText(at, false), "Due Tue, Oct 14");
    // With no class, an item's description is the due text alone, so the two can be compared
    // directly.
    EXPECT_EQ(f.spotlight.dueText(at, true), items[0].contentDescription);
}

TEST(SpotlightIndex, ChangesReachTheIndexInOrder) {
    Fixture f;
    // Three changes told without running the loop between them. Each waits for the calls of the
    // one before, and the clear in the middle is not skipped, so the five calls end 100 ms apart
    // and the index is left with a2.
    testsupport::tell(f.spotlight, planner({{"a1", "Lab", "2025-10-14", "c"}}), f.zone);
    testsupport::tell(f.spotlight, std::nullopt, f.zone);
    testsupport::tell(f.spotlight, planner({{"a2", "Lab", "2025-10-14", "c"}}), f.zone);
    f.loop.advance(std::chrono::seconds(1));
    EXPECT_EQ(f.log.take(),
              (std::vector<std::string>{
                  "@100 index.deleteDomain com.talvorplanner.mac.assignments", "@200 index.index asgn-a1",
                  "@300 index.deleteDomain com.talvorplanner.mac.assignments",
                  "@400 index.deleteDomain com.talvorplanner.mac.assignments", "@500 index.index asgn-a2"}));
}

TEST(SpotlightIndex, AnOpenedResultNamesItsAssignment) {
    const auto action = SearchIndex::kItemActionType;
    EXPECT_EQ(SpotlightIndex::assignmentId({action, "asgn-a1"}), "a1");
    // The bare prefix gives an empty id, not a missing one; a caller has to handle both.
    EXPECT_EQ(SpotlightIndex::assignmentId({action, "asgn-"}), "");
    EXPECT_FALSE(SpotlightIndex::assignmentId({action, "a1"}));
    EXPECT_FALSE(SpotlightIndex::assignmentId({action, std::nullopt}));
    // The right identifier is not enough: the action must be the one for opening a search item.
    EXPECT_FALSE(SpotlightIndex::assignmentId({"browsing", "asgn-a1"}));
}

}  // namespace
}  // namespace talvor
