#include "App/MenuBar/UpNext.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/fixtures/WidgetFeeds.h"
#include "tests/support/program/FakePlannerPage.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeHotKeys.h"

namespace talvor {
namespace {

using morvane::MainLoop;
using Lines = std::vector<std::string>;
using Item = PlannerSnapshot::Item;

const std::unique_ptr<icu::TimeZone> kYork(icu::TimeZone::createTimeZone("America/New_York"));
const icu::Locale kEnglish("en_US");

UpNext::Clock clockAt(double millis) {
    return {PlannerSnapshot::Instant(std::chrono::milliseconds(static_cast<std::int64_t>(millis))), *kYork, kEnglish};
}
const UpNext::Clock kClock = clockAt(1'710'300'000'000);  // 2024-03-12 23:20 in New York

struct ListFixture {
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakePlannerPage page{loop, log};
    testsupport::FakeWindows windows{log};
    testsupport::FakeBeep beep{log};
    bool reduceMotion = false, onScreen = false;
    UpNext list{page.web, windows, beep, {[this] { return reduceMotion; }, nullptr, [this] { return onScreen; }}};
    PlannerSnapshot snapshot;

    ListFixture() {
        page.ready();
        log.take();
        snapshot.dueToday = 2;
        snapshot.classes = {{"c1", "Chemistry", "#0a0"}, {"c2", "History", "teal"}};
        snapshot.next = {{"a", "Lab report", "2024-03-12", "c1"},
                         {"b", "Essay \"draft\"", "2024-03-13T09:00", "c2"},
                         {"c", "Reading", "not a date", "c9"}};
        list.drawn(snapshot);
    }
    [[nodiscard]] SnapshotFacts facts() const { return SnapshotFacts(snapshot, testsupport::zone("America/New_York")); }
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const auto& row : list.view(snapshot, facts(), false, kClock).rows) out.push_back(row.item.id);
        return out;
    }
    void at(int millis) { loop.advance(MainLoop::Duration(millis) - loop.now()); }
    // The list as the panel draws it now, after its drawing's pruning.
    UpNext::View now() {
        list.drawn(snapshot);
        return list.view(snapshot, facts(), false, kClock);
    }
};

// A row's fade and its tick's fill as drawn, or none while the row is not in the list.
struct RowLook {
    double opacity, fill;
    friend bool operator==(const RowLook&, const RowLook&) = default;
};
std::optional<RowLook> lookOf(const UpNext::View& view, std::string_view id) {
    for (const UpNext::Row& row : view.rows)
        if (std::string_view(row.item.id) == id) return RowLook{row.opacity, row.fill};
    return std::nullopt;
}
// The Undo bar's opacity, or none without one.
std::optional<double> barOf(const UpNext::View& view) {
    return view.undoText ? std::optional<double>(view.undoOpacity) : std::nullopt;
}

TEST(UpNext, ListsTheRowsWithTheirClassesAndDueTexts) {
    ListFixture f;
    const UpNext::View view = f.list.view(f.snapshot, f.facts(), false, kClock);
    EXPECT_EQ(view.title, "Up Next");
    EXPECT_EQ(view.count, "2 due today");
    EXPECT_TRUE(view.countInIndigo);
    EXPECT_FALSE(view.caughtUp);
    ASSERT_EQ(view.rows.size(), 3u);
    EXPECT_EQ(view.rows[0].className, "Chemistry");
    EXPECT_EQ(view.rows[0].bar, (Color{0, 0xaa / 255.0, 0, 1}));
    EXPECT_EQ(view.rows[0].due, "Today");
    EXPECT_EQ(view.rows[0].tickName, "Mark " + view.rows[0].item.title + " done");
    EXPECT_FALSE(view.rows[0].separator);
    EXPECT_EQ(view.rows[1].className, "History");  // a colour that does not read: no bar colour
    EXPECT_FALSE(view.rows[1].bar);
    EXPECT_EQ(view.rows[1].due, "Tomorrow");
    EXPECT_TRUE(view.rows[1].separator);
    EXPECT_FALSE(view.rows[2].className);
    EXPECT_EQ(view.rows[2].due, "");

    const std::pair<std::int64_t, const char*> counts[] = {
        {0, "Nothing due today"}, {1, "1 due today"}, {12, "12 due today"}};
    for (const auto& [due, text] : counts) {
        f.snapshot.dueToday = due;
        EXPECT_EQ(f.list.view(f.snapshot, f.facts(), true, kClock).count, text);
        EXPECT_EQ(f.list.view(f.snapshot, f.facts(), true, kClock).countInIndigo, due >= 1);
    }
    f.snapshot.next.clear();
    EXPECT_TRUE(f.list.view(f.snapshot, f.facts(), false, kClock).caughtUp);
}

// Each row's due text is of the date the facts read for its place in `next`, hidden rows passed
// over: facts read in Tokyo put "2024-03-13T09:00" at 20:00 the evening before in New York.
TEST(UpNext, DueTextsOfTheDatesTheFactsRead) {
    ListFixture f;
    const SnapshotFacts tokyo(f.snapshot, testsupport::zone("Asia/Tokyo"));
    EXPECT_EQ(f.list.view(f.snapshot, tokyo, false, kClock).rows[1].due, "Today");
    f.list.markDone(f.snapshot.next[0]);
    f.at(600);  // hidden, and faded out
    const UpNext::View view = f.list.view(f.snapshot, tokyo, false, kClock);
    ASSERT_EQ(view.rows.size(), 2u);
    EXPECT_EQ(view.rows[0].item.id, std::string_view("b"));
    EXPECT_EQ(view.rows[0].due, "Today");
    EXPECT_EQ(view.rows[1].due, "");
}

// A list far longer than the panel is cut where the panel ends: the rows drawn are the first
// ones shown, hidden ones passed over, and a list whose shown rows are all cut off is not
// "caught up".
TEST(UpNext, DrawsOnlyWhatThePanelHasRoomFor) {
    ListFixture f;
    f.snapshot.next.clear();
    for (int i = 0; i < 50'000; ++i)
        f.snapshot.next.push_back({"i" + std::to_string(i), "Item " + std::to_string(i), "2024-03-20", "c1"});
    f.list.drawn(f.snapshot);
    const UpNext::View view = f.list.view(f.snapshot, f.facts(), false, kClock, 9);
    ASSERT_EQ(view.rows.size(), 9u);
    EXPECT_EQ(view.rows[0].item.id, std::string_view("i0"));
    EXPECT_EQ(view.rows[8].item.id, std::string_view("i8"));
    EXPECT_EQ(view.rows[8].due, "Wed, Mar 20");
    EXPECT_FALSE(view.caughtUp);

    f.list.markDone(f.snapshot.next[0]);
    f.at(600);
    const UpNext::View after = f.list.view(f.snapshot, f.facts(), false, kClock, 2);
    ASSERT_EQ(after.rows.size(), 2u);
    EXPECT_EQ(after.rows[0].item.id, std::string_view("i1"));
    EXPECT_FALSE(after.rows[0].separator);
    EXPECT_TRUE(after.rows[1].separator);
    EXPECT_FALSE(f.list.view(f.snapshot, f.facts(), false, kClock, 0).caughtUp);
}

TEST(UpNext, ATickHidesTheRowAndOffersUndoForEightSeconds) {
    ListFixture f;
    f.list.markDone(f.snapshot.next[1]);
    EXPECT_EQ(f.log.take(), (Lines{R"(@0 web.evaluate setCompleted("b", true))"}));
    EXPECT_TRUE(f.list.view(f.snapshot, f.facts(), false, kClock).rows[1].ticked);
    EXPECT_EQ(f.list.view(f.snapshot, f.facts(), false, kClock).undoText,
              "\u201C"
              "Essay \"draft\""
              "\u201D done");
    f.at(349);
    EXPECT_EQ(f.ids(), (Lines{"a", "b", "c"}));
    f.at(350);
    EXPECT_TRUE(f.list.collapsed().contains("b"));
    EXPECT_EQ(f.ids(), (Lines{"a", "b", "c"}));  // fading out until 0.6 s
    f.at(600);
    EXPECT_EQ(f.ids(), (Lines{"a", "c"}));
    f.at(7999);
    EXPECT_TRUE(f.list.lastDone());
    f.at(8000);
    EXPECT_FALSE(f.list.lastDone());
    EXPECT_EQ(f.ids(), (Lines{"a", "c"}));  // still hidden

    // The page drops it from `next`: forgotten; listed again later, shown again.
    f.snapshot.next.erase(f.snapshot.next.begin() + 1);
    f.list.drawn(f.snapshot);
    EXPECT_TRUE(f.list.collapsed().empty());
}

TEST(UpNext, UndoAndTicksThatFollowEachOther) {
    {  // Undo at 3 s: both scripts, the row back, no expiry later.
        ListFixture f;
        f.list.markDone(f.snapshot.next[0]);
        f.at(3000);
        f.list.undo(*f.list.lastDone());
        EXPECT_EQ(f.ids(), (Lines{"a", "b", "c"}));
        EXPECT_FALSE(f.list.lastDone());
        f.at(20'000);
        EXPECT_EQ(f.log.take(), (Lines{R"(@0 web.evaluate setCompleted("a", true))",
                                       R"(@3000 web.evaluate setCompleted("a", false))"}));
    }
    {  // B at 2 s: the bar names B until 10 s; A stays hidden.
        ListFixture f;
        f.list.markDone(f.snapshot.next[0]);
        f.at(2000);
        f.list.markDone(f.snapshot.next[1]);
        f.at(8000);
        EXPECT_EQ(f.list.lastDone()->id, "b");
        f.at(9999);
        EXPECT_TRUE(f.list.lastDone());
        f.at(10'000);
        EXPECT_FALSE(f.list.lastDone());
        EXPECT_EQ(f.ids(), (Lines{"c"}));
    }
    {  // B at 0.1 s: A never hides.
        ListFixture f;
        f.list.markDone(f.snapshot.next[0]);
        f.at(100);
        f.list.markDone(f.snapshot.next[1]);
        f.at(1000);
        EXPECT_EQ(f.ids(), (Lines{"a", "c"}));
    }
    {  // Undo at 0.3 s: never hidden.
        ListFixture f;
        f.list.markDone(f.snapshot.next[0]);
        f.at(300);
        f.list.undo(*f.list.lastDone());
        f.at(1000);
        EXPECT_EQ(f.ids(), (Lines{"a", "b", "c"}));
    }
}

// On screen, the row hides once a frame has shown its tick filled: at 0.35 s when one did by
// then, else 0.2 s after the first that does (a frame of the fill still moving is not one); a
// panel closed before any frame came hides it at the expiry, and one off screen at 0.35 s.
TEST(UpNext, TheRowHidesOnlyAfterAFrameShowedItsTickFilled) {
    struct Case {
        const char* what;
        bool onScreen;
        std::vector<int> frames;
        int hides;
    };
    for (const Case& c :
         {Case{"a frame of the filled tick in time", true, {150}, 350},
          Case{"one just before the step", true, {349}, 350}, Case{"the first frame late", true, {1000}, 1200},
          Case{"a frame of the fill moving counts not", true, {100, 1000}, 1200},
          Case{"no frame at all", true, {}, 8000}, Case{"off screen", false, {}, 350}}) {
        SCOPED_TRACE(c.what);
        ListFixture f;
        f.onScreen = c.onScreen;
        f.list.markDone(f.snapshot.next[0]);
        for (const int frame : c.frames) {
            f.at(frame);
            f.now();
            f.list.painted();
        }
        f.at(c.hides - 1);
        EXPECT_FALSE(f.list.collapsed().contains("a"));
        f.at(c.hides);
        EXPECT_TRUE(f.list.collapsed().contains("a"));
        // From there the row fades out as it does at 0.35 s.
        f.at(c.hides + 250);
        EXPECT_EQ(f.ids(), (Lines{"b", "c"}));
    }
    // Waiting for its frame, an Undo or another tick keeps the row: no late frame hides it.
    for (const bool undo : {true, false}) {
        ListFixture f;
        f.onScreen = true;
        f.list.markDone(f.snapshot.next[0]);
        f.at(500);
        if (undo)
            f.list.undo(*f.list.lastDone());
        else
            f.list.markDone(f.snapshot.next[1]);
        f.at(1000);
        f.now();
        f.list.painted();
        f.at(9000);
        EXPECT_FALSE(f.list.collapsed().contains("a")) << undo;
    }
}

// What the list shows at a moment: row "a"'s opacity and fill, the bar's opacity; none for a
// part not drawn. A value in (0, 1) marks a fade under way.
struct Moment {
    int at;
    std::optional<RowLook> row;
    std::optional<double> bar;
};
constexpr double kMoving = -1;  // strictly between where the fade starts and where it ends

void expectMoments(ListFixture& f, std::initializer_list<Moment> moments) {
    const auto expectNear = [](double value, double expected, int at, const char* what) {
        if (expected == kMoving)
            EXPECT_TRUE(value > 1e-3 && value < 1 - 1e-3) << what << " " << value << " at " << at;
        else
            EXPECT_NEAR(value, expected, 1e-6) << what << " at " << at;
    };
    for (const Moment& moment : moments) {
        f.at(moment.at);
        const UpNext::View view = f.now();
        const std::optional<RowLook> row = lookOf(view, "a");
        ASSERT_EQ(row.has_value(), moment.row.has_value()) << "row at " << moment.at;
        if (row) {
            expectNear(row->opacity, moment.row->opacity, moment.at, "row");
            expectNear(row->fill, moment.row->fill, moment.at, "fill");
        }
        ASSERT_EQ(barOf(view).has_value(), moment.bar.has_value()) << "bar at " << moment.at;
        if (moment.bar) expectNear(*barOf(view), *moment.bar, moment.at, "bar");
    }
}

// Each fade from the moment its change comes to the end of its curve: the tick fills and the bar
// comes in over 0.15 s from the tick, the row fades out from its hiding at 0.35 s to 0.6 s, the
// bar out from the expiry at 8 s to 8.2 s. Midway along the ease-in-out curve stands halfway.
TEST(UpNext, EachFadeStartsAndEndsAtItsMoment) {
    ListFixture f;
    f.list.markDone(f.snapshot.next[0]);
    expectMoments(f, {{0, RowLook{1, 0}, 0},
                      {75, RowLook{1, kMoving}, kMoving},
                      {150, RowLook{1, 1}, 1},
                      {350, RowLook{1, 1}, 1},
                      {475, RowLook{0.5, 1}, 1},
                      {590, RowLook{kMoving, 1}, 1},
                      {600, std::nullopt, 1},
                      {8000, std::nullopt, 1},
                      {8100, std::nullopt, kMoving},
                      {8200, std::nullopt, std::nullopt}});
    EXPECT_FALSE(f.list.nextFadeEnd());
}

// An Undo while the row is hidden brings it back over 0.25 s and takes the bar and the fill away
// over the same; one while it still fades out turns it back from where it stands.
TEST(UpNext, AnUndoFadesTheRowBackAndTheBarAway) {
    {
        ListFixture f;
        f.list.markDone(f.snapshot.next[0]);
        f.at(1000);
        f.list.undo(*f.list.lastDone());
        expectMoments(f, {{1000, RowLook{0, 1}, 1},
                          {1125, RowLook{0.5, 0.5}, 0.5},
                          {1250, RowLook{1, 0}, std::nullopt},
                          {9000, RowLook{1, 0}, std::nullopt}});
    }
    ListFixture f;
    f.list.markDone(f.snapshot.next[0]);
    f.at(475);
    f.list.undo(*f.list.lastDone());
    expectMoments(f, {{475, RowLook{0.5, 1}, 1}, {600, RowLook{kMoving, kMoving}, kMoving}, {725, RowLook{1, 0}, {}}});
}

// With reduce motion on, the row hides and comes back at once and Undo takes the bar at once;
// the tick's fill, the bar's coming in and its going at the expiry still move.
TEST(UpNext, ReduceMotionLeavesOutTheRowsFadesAndUndosOnly) {
    {
        ListFixture f;
        f.reduceMotion = true;
        f.list.markDone(f.snapshot.next[0]);
        expectMoments(f, {{75, RowLook{1, kMoving}, kMoving},
                          {349, RowLook{1, 1}, 1},
                          {350, std::nullopt, 1},
                          {8100, std::nullopt, kMoving},
                          {8200, std::nullopt, std::nullopt}});
    }
    ListFixture f;
    f.reduceMotion = true;
    f.list.markDone(f.snapshot.next[0]);
    f.at(1000);
    f.list.undo(*f.list.lastDone());
    expectMoments(f, {{1000, RowLook{1, 0}, std::nullopt}});
    EXPECT_FALSE(f.list.nextFadeEnd());
}

// What may come in the middle of a fade: a snapshot that drops the ticked item (its row goes at
// once and comes back whole when listed again), a tick during Undo's fade (the fill and the bar
// turn back, the row hides 0.35 s later from where it stands), reduce motion switched on (the
// row's fade ends at once, the bar's expiry goes on).
TEST(UpNext, WhatComesDuringAFadeLeavesNoStaleRow) {
    {
        ListFixture f;
        const Item ticked = f.snapshot.next[0];
        f.list.markDone(ticked);
        f.at(450);
        f.snapshot.next.erase(f.snapshot.next.begin());
        expectMoments(f, {{450, std::nullopt, 1}});
        EXPECT_EQ(f.ids(), (Lines{"b", "c"}));
        f.snapshot.next.insert(f.snapshot.next.begin(), ticked);
        expectMoments(f, {{460, RowLook{1, 1}, 1}, {8000, RowLook{1, 1}, 1}, {8200, RowLook{1, 0}, std::nullopt}});
    }
    {
        ListFixture f;
        f.list.markDone(f.snapshot.next[0]);
        f.at(1000);
        f.list.undo(*f.list.lastDone());
        f.at(1100);
        f.list.markDone(f.snapshot.next[0]);
        expectMoments(f, {{1100, RowLook{kMoving, kMoving}, kMoving},
                          {1250, RowLook{1, 1}, 1},
                          {1450, RowLook{1, 1}, 1},
                          {1575, RowLook{0.5, 1}, 1},
                          {1700, std::nullopt, 1}});
    }
    ListFixture f;
    f.list.markDone(f.snapshot.next[0]);
    f.at(400);
    f.reduceMotion = true;
    expectMoments(f, {{400, std::nullopt, 1}, {8100, std::nullopt, kMoving}, {8200, std::nullopt, std::nullopt}});
}

TEST(UpNext, WhatCannotReachThePageBeepsAndChangesNothing) {
    ListFixture f;
    f.list.markDone(f.snapshot.next[0]);
    f.at(1000);
    f.page.view->loadEvent(WebView::LoadEvent::failed, {WebView::LoadFailure::Domain::other, false, "gone"});
    f.loop.runUntilIdle();
    f.log.take();
    f.list.undo(*f.list.lastDone());  // unsent: the row stays hidden, the bar stays
    f.list.markDone(f.snapshot.next[1]);
    EXPECT_EQ(f.log.take(), (Lines{"@1000 beep", "@1000 beep"}));
    EXPECT_EQ(f.list.lastDone()->id, "a");
    EXPECT_EQ(f.ids(), (Lines{"b", "c"}));

    // Opening still brings the window forward.
    f.list.open(f.snapshot.next[1]);
    EXPECT_EQ(f.log.take(), (Lines{"@1000 windows.showMainWindow"}));
}

TEST(UpNext, OpenBringsTheWindowAndTheItem) {
    ListFixture f;
    f.list.open(f.snapshot.next[1]);
    EXPECT_EQ(f.log.take(), (Lines{"@0 windows.showMainWindow", R"(@0 web.evaluate openAssignmentModal("b"))"}));
    // Identifiers with quotes and backslashes reach the page as string literals.
    const Item odd{"x\"y\\z", "Odd", "", ""};
    f.list.markDone(odd);
    f.list.undo(*f.list.lastDone());
    EXPECT_EQ(f.log.take(), (Lines{R"(@0 web.evaluate setCompleted("x\"y\\z", true))",
                                   R"(@0 web.evaluate setCompleted("x\"y\\z", false))"}));
}

}  // namespace
}  // namespace talvor
