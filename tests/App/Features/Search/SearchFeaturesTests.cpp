#include "App/Features/Search/SearchFeatures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "App/Features/Search/SearchIndexFile.h"
#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/fixtures/DefaultZone.h"
#include "tests/support/fixtures/LocalInstant.h"
#include "tests/support/fixtures/SteppedClock.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/program/Telling.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShell.h"

namespace talvor {
namespace {

using testsupport::isoUTC;

constexpr double kStart = 1741600000;

struct Fixture {
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    testsupport::LoopClock clock{loop, kStart};
};

// The search index outlives the program beside the widgets' feed: a later run finds the items
// before its page has posted anything; a damaged file is said once and finds nothing.
TEST(SearchFeatures, TheSearchIndexIsKeptForTheNextRun) {
    testsupport::TemporaryFolder kept;
    const std::filesystem::path support = kept.path() / "Talvor Planner";
    {
        Fixture f;
        SearchFeatures features{{f.defaults, f.clock, support, testsupport::processZone(), [](const std::string&) {}}};
        PlannerSnapshot snapshot;
        snapshot.signedIn = true;
        snapshot.classes = {{"c", "Chemistry", "#10B981"}};
        snapshot.items = {{"i1", "Lab r\u00e9port", isoUTC(kStart + 60), "c"}};
        testsupport::tell(features.spotlightIndex, snapshot);
        f.loop.runUntilIdle();
        ASSERT_EQ(features.searchIndex.items().size(), 1u);
        struct stat status {};
        ASSERT_EQ(::stat(SearchIndexFile::file(support).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
    }
    Fixture later;
    std::vector<std::string> lines;
    SearchFeatures again{{later.defaults, later.clock, support, testsupport::processZone(),
                          [&](const std::string& line) { lines.push_back(line); }}};
    EXPECT_TRUE(again.searchIndex.ready());
    ASSERT_EQ(again.searchIndex.items().size(), 1u);
    const SearchIndex::Item& item = again.searchIndex.items().begin()->second;
    EXPECT_EQ(item.uniqueIdentifier, "asgn-i1");
    EXPECT_EQ(item.title, "Lab r\u00e9port");
    EXPECT_EQ(item.keywords.back(), "Chemistry");
    EXPECT_TRUE(lines.empty());

    for (const std::string& damaged : {std::string("[{\"id\": 1}]"), std::string("\xff"), std::string(9 << 20, ' ')}) {
        std::ofstream(SearchIndexFile::file(support), std::ios::trunc) << damaged;
        SearchFeatures damagedRun{{later.defaults, later.clock, support, testsupport::processZone(),
                                   [&](const std::string& line) { lines.push_back(line); }}};
        EXPECT_FALSE(damagedRun.searchIndex.ready());
        EXPECT_TRUE(damagedRun.searchIndex.items().empty());
    }
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("is not a search index"), std::string::npos) << lines[0];
}

// A rebuild changes the index twice and saves it once, after the turn; an end before that turn
// still keeps the change.
TEST(SearchFeatures, AnEndBeforeTheSaveStillKeepsTheChange) {
    testsupport::TemporaryFolder kept;
    const std::filesystem::path support = kept.path() / "Talvor Planner";
    {
        Fixture f;
        auto features = std::make_unique<SearchFeatures>(SearchFeatures::Services{
            f.defaults, f.clock, support, testsupport::processZone(), [](const std::string&) {}});
        PlannerSnapshot snapshot;
        snapshot.signedIn = true;
        snapshot.items = {{"i1", "Lab report", isoUTC(kStart + 60), ""}};
        testsupport::tell(features->spotlightIndex, snapshot);
        // Posted after the rebuild's start and before the save that the rebuild posts.
        f.loop.post([&] {
            ASSERT_EQ(features->searchIndex.items().size(), 1u);
            EXPECT_FALSE(std::filesystem::exists(SearchIndexFile::file(support)));
            features.reset();
        });
        f.loop.runUntilIdle();
        ASSERT_FALSE(features);
    }
    Fixture later;
    SearchFeatures again{{later.defaults, later.clock, support, testsupport::processZone(), [](const std::string&) {}}};
    ASSERT_EQ(again.searchIndex.items().size(), 1u);
    EXPECT_EQ(again.searchIndex.items().begin()->second.title, "Lab report");
}

// A rebuild replaces the domain in one change, which is saved once; changes that come while a
// save runs on its thread are saved after it, so the file ends with the newest items.
TEST(SearchFeatures, ARebuildIsOneChangeAndTheNewestIsSavedLast) {
    {
        int changes = 0;
        MemorySearchIndex index([&](const MemorySearchIndex::Items&) { ++changes; });
        morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
        morvane::spawn(index.replaceDomain("d", {{"a", "d", "A", "", {}, std::nullopt, 0}}));
        morvane::spawn(index.replaceDomain("d", {{"b", "d", "B", "", {}, std::nullopt, 0}}));
        loop.runUntilIdle();
        EXPECT_EQ(changes, 2);
        ASSERT_EQ(index.items().size(), 1u);
        EXPECT_EQ(index.items().begin()->first, "b");
    }

    testsupport::TemporaryFolder kept;
    const std::filesystem::path support = kept.path() / "Talvor Planner";
    {
        Fixture f;
        SearchFeatures features{{f.defaults, f.clock, support, testsupport::processZone(), [](const std::string&) {}}};
        const auto tell = [&](const char* title) {
            PlannerSnapshot snapshot;
            snapshot.signedIn = true;
            snapshot.items = {{"i1", title, isoUTC(kStart + 60), ""}};
            testsupport::tell(features.spotlightIndex, snapshot);
        };
        // Each on a later turn, while the save before it may still run.
        tell("First");
        f.loop.post([&] {
            tell("Second");
            f.loop.post([&] { tell("Third"); });
        });
        f.loop.runUntilIdle();
        const auto saved = SearchIndexFile::load(support, kStart, [](const std::string&) {});
        ASSERT_TRUE(saved);
        ASSERT_EQ(saved->size(), 1u);
        EXPECT_EQ(saved->begin()->second.title, "Third");
    }
}

// The kept index can be large: the program's start neither waits for it nor reads it beside the
// page's processes starting, and its first use reads it, with what its reading had to say.
TEST(SearchFeatures, TheKeptIndexIsReadAtItsFirstUseNotAtTheStart) {
    testsupport::TemporaryFolder kept;
    const std::filesystem::path support = kept.path() / "Talvor Planner";
    std::filesystem::create_directories(support);
    std::ofstream(SearchIndexFile::file(support)) << "not an index";
    Fixture f;
    std::vector<std::string> lines;
    SearchFeatures features{{f.defaults, f.clock, support, testsupport::processZone(),
                             [&](const std::string& line) { lines.push_back(line); }}};
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(features.searchIndex.ready());
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_TRUE(features.searchIndex.items().empty());
    EXPECT_EQ(lines.size(), 1u);

    // What the file holds at the first use is what is taken, whatever it held at the start.
    SearchFeatures later{{f.defaults, f.clock, support, testsupport::processZone(),
                          [&](const std::string& line) { lines.push_back(line); }}};
    SearchIndex::Item item;
    item.uniqueIdentifier = "asgn-i1";
    item.domainIdentifier = SpotlightIndex::kDomain;
    item.title = "Essay";
    item.expirationDate = kStart + SpotlightIndex::kLifetime;
    SearchIndexFile::save(support, {{item.uniqueIdentifier, item}});
    EXPECT_TRUE(later.searchIndex.ready());
    ASSERT_EQ(later.searchIndex.items().size(), 1u);
    EXPECT_EQ(later.searchIndex.items().begin()->second.title, "Essay");
    EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
}  // namespace talvor
