#include "App/Features/Search/DesktopSearch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Features/Intents/DueIntents.h"
#include "App/Features/Search/SpotlightIndex.h"
#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/fixtures/SteppedClock.h"
#include "tests/support/fixtures/WidgetFeeds.h"
#include "tests/support/program/Telling.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShell.h"

namespace talvor {
namespace {

// The search index as the program fills it from the page's snapshot, and the desktop's search
// over it; opening a result is logged.
struct Fixture {
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    testsupport::SteppedClock clock{1760000000};
    MemorySearchIndex index;
    SpotlightIndex spotlight{{defaults, clock, index, testsupport::zone("America/New_York"), icu::Locale("en_US")}};
    UserCalendar calendar{clock, testsupport::zone("America/New_York"), icu::Locale("en_US")};
    DesktopSearch search{{index, defaults, [this] { log.add("showMainWindow"); },
                          [this](const std::string& id) { log.add("openAssignment " + id); },
                          [this](std::string_view query) { return DueList::named(query, calendar); },
                          [this](const SearchIndex::Item& item) { return spotlight.shownDescription(item); }}};

    Fixture() {
        PlannerSnapshot snapshot;
        snapshot.signedIn = true;
        snapshot.classes = {{"c", "Chémistry", "#10B981"}, {"h", "History", "#000000"}};
        snapshot.items = {{"a1", "Lab report", "2025-10-14T15:00:00", "c"},
                          {"a2", "Résumé draft", "2025-10-15T23:59:00", "h"},
                          {"a3", "Essay on Rome", "someday", "h"}};
        update(snapshot);
    }
    void update(const std::optional<PlannerSnapshot>& snapshot) {
        testsupport::tell(spotlight, snapshot, testsupport::zone("America/New_York"));
        loop.runUntilIdle();
    }
};

TEST(DesktopSearch, TermsMatchTitlesClassesAndDueTextsIgnoringCaseAndAccents) {
    Fixture f;
    const struct {
        std::vector<std::string> terms;
        std::vector<std::string> ids;
    } cases[] = {
        {{"lab"}, {"asgn-a1"}},
        {{"RESUME"}, {"asgn-a2"}},                          // accents and case in the title
        {{"chemistry"}, {"asgn-a1"}},                       // the class, without its accent
        {{"history"}, {"asgn-a2", "asgn-a3"}},              // the class of two
        {{"essay", "history"}, {"asgn-a3"}},                // every term must match
        {{"essay", "chemistry"}, {}},                       //
        {{"oct", "15"}, {"asgn-a2"}},                       // the due text
        {{"homework"}, {"asgn-a1", "asgn-a2", "asgn-a3"}},  // the keywords
        {{"rome"}, {"asgn-a3"}},                            //
        {{"nothing"}, {}},                                  //
        {{}, {}},                                           //
        {{""}, {}},                                         //
        {{"lab\xff"}, {}},                                  // invalid UTF-8 matches nothing
        {{std::string(100'000, 'a')}, {}},                  // a huge term
        {std::vector<std::string>(5000, "lab"), {}},        // thousands of terms
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.terms.empty() ? "(none)" : c.terms.front().substr(0, 20));
        EXPECT_EQ(f.search.results(c.terms), c.ids);
    }
}

TEST(DesktopSearch, TitlesFirstAndAtMostTwenty) {
    Fixture f;
    PlannerSnapshot snapshot;
    snapshot.signedIn = true;
    snapshot.classes = {{"c", "Lab class", "#000000"}};
    snapshot.items.push_back({"z", "Lab notes", "", ""});
    for (int i = 0; i < 30; ++i) snapshot.items.push_back({"b" + std::to_string(10 + i), "Reading", "", "c"});
    f.update(snapshot);
    const auto ids = f.search.results({"lab"});
    ASSERT_EQ(ids.size(), DesktopSearch::kMaxResults);
    EXPECT_EQ(ids.front(), "asgn-z");
    EXPECT_EQ(ids[1], "asgn-b10");
}

// The clock stands at Thu, Oct 9 2025, 04:53 in New York.
TEST(DesktopSearch, QueriesThatNameAListAnswerItsItemsEarliestFirst) {
    Fixture f;
    PlannerSnapshot snapshot;
    snapshot.signedIn = true;
    snapshot.classes = {{"c", "Chemistry", "#10B981"}};
    snapshot.items = {
        {"late", "Lab report", "2025-10-09T03:00:00", "c"},     {"old", "Reading", "2025-10-01T09:00:00", "c"},
        {"eve", "Essay due today", "2025-10-09T23:59:00", "c"}, {"morn", "Quiz prep", "2025-10-09T08:00:00", "c"},
        {"next", "Problem set", "2025-10-10T10:00:00", "c"},    {"far", "Project", "2025-10-20T10:00:00", "c"}};
    f.update(snapshot);
    const struct {
        std::vector<std::string> terms;
        std::vector<std::string> ids;
    } cases[] = {
        {{"due", "today"}, {"asgn-late", "asgn-morn", "asgn-eve"}},  // the whole day, past hours too
        {{"Due", "Today"}, {"asgn-late", "asgn-morn", "asgn-eve"}},
        {{"due", "tomorrow"}, {"asgn-next"}},
        {{"overdue"}, {"asgn-old", "asgn-late"}},
        {{"today"}, {"asgn-eve"}},                  // no list: the words as usual
        {{"due", "today", "essay"}, {"asgn-eve"}},  //
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.terms.front());
        EXPECT_EQ(f.search.results(c.terms), c.ids);
    }
    // Signed out, the index is empty and so is every list.
    f.update(std::nullopt);
    EXPECT_TRUE(f.search.results({"overdue"}).empty());
}

// A search that starts the program answers the lists from the index an earlier run kept, before
// any snapshot: equal due dates come in id order. The clock stands at Thu, Oct 9 2025, 04:53 in
// New York.
TEST(DesktopSearch, AKeptIndexAnswersTheListsBeforeAnySnapshot) {
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    testsupport::SteppedClock clock{1760000000};
    UserCalendar calendar{clock, testsupport::zone("America/New_York"), icu::Locale("en_US")};
    const auto item = [](const std::string& id, std::optional<double> due) {
        return SearchIndex::Item{id, SpotlightIndex::kDomain, "Item " + id, "", {}, due, 1770000000};
    };
    MemorySearchIndex index;
    index.restore(MemorySearchIndex::Items{
        {"asgn-eve", item("asgn-eve", 1760068740)},    // Oct 9 23:59
        {"asgn-b", item("asgn-b", 1760014800)},        // Oct 9 09:00
        {"asgn-a", item("asgn-a", 1760014800)},        // the same instant
        {"asgn-late", item("asgn-late", 1759993200)},  // Oct 9 03:00, gone by
        {"asgn-next", item("asgn-next", 1760104800)},  // Oct 10 10:00
        {"asgn-none", item("asgn-none", std::nullopt)},
        {"other", SearchIndex::Item{"other", "another.domain", "Other", "", {}, 1760014800, 1770000000}}});
    DesktopSearch search{{index, defaults, [] {}, [](const std::string&) {},
                          [&](std::string_view query) { return DueList::named(query, calendar); }}};
    const struct {
        std::vector<std::string> terms;
        std::vector<std::string> ids;
    } cases[] = {
        {{"due", "today"}, {"asgn-late", "asgn-a", "asgn-b", "asgn-eve"}},
        {{"due", "tomorrow"}, {"asgn-next"}},
        {{"overdue"}, {"asgn-late"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.terms.back());
        EXPECT_EQ(search.results(c.terms), c.ids);
    }
}

TEST(DesktopSearch, MetasCarryTitleAndDescriptionAndActivationOpensKnownIdsOnly) {
    Fixture f;
    EXPECT_EQ(f.search.metas({"asgn-a2", "asgn-nope", "asgn-a3", "a1"}),
              (std::vector<SearchProvider::Meta>{{"asgn-a2", "Résumé draft", "Due Wed, Oct 15 \u00B7 History"},
                                                 {"asgn-a3", "Essay on Rome", "History"}}));
    EXPECT_FALSE(f.search.activate("asgn-nope"));
    EXPECT_FALSE(f.search.activate("a1"));
    EXPECT_FALSE(f.search.activate(""));
    EXPECT_TRUE(f.log.take().empty());
    EXPECT_TRUE(f.search.activate("asgn-a1"));
    EXPECT_EQ(f.log.take(), (std::vector<std::string>{"@0 showMainWindow", "@0 openAssignment a1"}));
    f.search.launchSearch({"lab"});
    EXPECT_EQ(f.log.take(), (std::vector<std::string>{"@0 showMainWindow"}));
}

// Results due today or tomorrow say so, read when they are shown: the index is not rebuilt at
// midnight. Searches still match the date.
TEST(DesktopSearch, ResultsSayTodayAndTomorrowWhenShown) {
    Fixture f;
    const std::vector<std::string> ids{"asgn-a1", "asgn-a2"};
    const auto descriptions = [&] {
        std::vector<std::string> out;
        for (const SearchProvider::Meta& meta : f.search.metas(ids)) out.push_back(meta.description);
        return out;
    };
    const struct {
        double at;  // New York: 2025-10-14 12:00, 23:59:59, 2025-10-15 00:00, 2025-10-16 00:00
        std::vector<std::string> descriptions;
    } cases[] = {
        {1760457600, {"Due today at 3:00\u202FPM \u00B7 Ch\u00E9mistry", "Due tomorrow \u00B7 History"}},
        {1760500799, {"Due today at 3:00\u202FPM \u00B7 Ch\u00E9mistry", "Due tomorrow \u00B7 History"}},
        {1760500800, {"Due Tue, Oct 14 at 3:00\u202FPM \u00B7 Ch\u00E9mistry", "Due today \u00B7 History"}},
        {1760587200, {"Due Tue, Oct 14 at 3:00\u202FPM \u00B7 Ch\u00E9mistry", "Due Wed, Oct 15 \u00B7 History"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        f.clock.set(c.at);
        EXPECT_EQ(descriptions(), c.descriptions);
        EXPECT_EQ(f.search.results({"oct", "15"}), std::vector<std::string>{"asgn-a2"});
    }
}

TEST(DesktopSearch, TheSettingOffOrSigningOutFindsNothing) {
    Fixture f;
    f.defaults.values["spotlight"] = false;
    EXPECT_TRUE(f.search.results({"lab"}).empty());
    EXPECT_TRUE(f.search.metas({"asgn-a1"}).empty());
    EXPECT_FALSE(f.search.activate("asgn-a1"));
    // The settings' switch tells the index, which clears it.
    f.update(std::nullopt);
    EXPECT_TRUE(f.index.items().empty());
    f.defaults.values["spotlight"] = true;
    EXPECT_TRUE(f.search.results({"lab"}).empty());
    f.log.take();
}

// A search that started the program before the index held anything: its refinement searches
// afresh once the page has filled it, where filtering the empty first answer would find nothing
// for the rest of the search; a search begun on a ready index is filtered as before, and sees
// each change of the index.
TEST(DesktopSearch, ARefinementOfAnAnswerFromBeforeTheIndexWasReadySearchesAfresh) {
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    testsupport::SteppedClock clock{1760000000};
    MemorySearchIndex index;
    SpotlightIndex spotlight{{defaults, clock, index, testsupport::zone("America/New_York"), icu::Locale("en_US")}};
    DesktopSearch search{{index, defaults, [] {}, [](const std::string&) {}, nullptr}};
    EXPECT_TRUE(search.results({"la"}).empty());
    PlannerSnapshot snapshot;
    snapshot.signedIn = true;
    snapshot.items = {{"a1", "Lab report", "2025-10-14T15:00:00", ""}, {"a2", "Latin", "", ""}};
    testsupport::tell(spotlight, snapshot, testsupport::zone("America/New_York"));
    loop.runUntilIdle();
    EXPECT_EQ(search.subresults({}, {"lab"}), std::vector<std::string>{"asgn-a1"});

    EXPECT_EQ(search.results({"la"}), (std::vector<std::string>{"asgn-a1", "asgn-a2"}));
    EXPECT_EQ(search.subresults({"asgn-a2"}, {"la"}), std::vector<std::string>{"asgn-a2"});
    snapshot.items.push_back({"a3", "Lab safety", "", ""});
    testsupport::tell(spotlight, snapshot, testsupport::zone("America/New_York"));
    loop.runUntilIdle();
    EXPECT_EQ(search.results({"lab"}), (std::vector<std::string>{"asgn-a1", "asgn-a3"}));
}

}  // namespace
}  // namespace talvor
