/*
 * Exercises the folder of small files that records ticked items. A file's name is a tick or done
 * prefix followed by the item's id in base64url, and its content is a note with a title and a
 * time. Listing pending ticks goes by the names, while latest and sweep also depend on what the
 * files hold. Most tests fill a temporary folder by hand with good and bad files, then check what
 * is found or left.
 */
#include "Shared/WidgetTicks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <sys/stat.h>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONValue.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"

namespace talvor {
namespace {

using morvane::JSONValue;

// The stream is a temporary, closed at the end of the statement, so the bytes are on file before
// the caller goes on.
void write(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// A note `age` seconds before `now` (seconds since 1970).
std::string noteAged(double now, double age, const std::string& title = "t") {
    // A note counts its time from kReferenceDate, so that offset is taken off the 1970-based time.
    return WidgetTicks::Note{title, now - age - WidgetTicks::kReferenceDate}.json();
}

TEST(WidgetTicks, NamesAreNodesBase64urlAndReadBack) {
    const JSONValue rows =
        morvane::JSONParser::parse(testsupport::readFile(testsupport::fixture("widget/tick_names.json")));
    ASSERT_EQ(rows.arrayValue()->size(), 10003u);
    for (const JSONValue& row : *rows.arrayValue()) {
        const std::string& id = *(*row.arrayValue())[0].stringValue();
        const std::string& name = *(*row.arrayValue())[1].stringValue();
        EXPECT_EQ(WidgetTicks::encodedName(id), name) << id;
        EXPECT_EQ(WidgetTicks::id("tick-" + name, WidgetTicks::kTickPrefix), id) << name;
        EXPECT_EQ(WidgetTicks::id("done-" + name, WidgetTicks::kDonePrefix), id) << name;
        // The prefix must match the one asked for, or a done file would pass for a pending tick.
        EXPECT_FALSE(WidgetTicks::id("done-" + name, WidgetTicks::kTickPrefix)) << name;
    }
    // These reach the two characters base64url changes: 7E 7E 7E splits into 31, 39, 57, 62, where
    // 62 is "-", and 3F 3F 3F ends in 63, which is "_". The last text is four bytes in UTF-8 and
    // gives six characters without padding.
    EXPECT_EQ(WidgetTicks::encodedName("~~~"), "fn5-");
    EXPECT_EQ(WidgetTicks::encodedName("???"), "Pz8_");
    EXPECT_EQ(WidgetTicks::encodedName("\u00ff\u00ff"), "w7_Dvw");
}

// The last character of "YWJ" is 9, binary 001001, whose two spare low bits are 01. An encoder
// leaves them zero, so accepting it would give the id "ab" two file names.
TEST(WidgetTicks, NamesThatAreNotTheOneSpellingOfAnIdReadAsNothing) {
    // "__4" is FF FE; "YWJ" would decode to "ab", whose name is "YWI"; the rest break the alphabet,
    // the padding or the prefix.
    for (const char* name : {"tick-", "tick- ", "tick-__4", "tick-YWJ", "tick-YQ==", "tick-Y", "tick-Y+Q", "tick-Y/Q",
                             "tick-YQ\n", "Tick-YQ", "done-YQ"})
        EXPECT_FALSE(WidgetTicks::id(name, WidgetTicks::kTickPrefix)) << name;
    EXPECT_EQ(WidgetTicks::id("tick-YQ", WidgetTicks::kTickPrefix), "a");
    // An id may be a single zero byte; it is built with a length because a plain literal would
    // compare as empty.
    EXPECT_EQ(WidgetTicks::id("tick-AA", WidgetTicks::kTickPrefix), std::string(1, '\0'));
}

TEST(WidgetTicks, PendingListsTickFilesOnlyAndRemoveDeletesBoth) {
    testsupport::TemporaryFolder support;
    const WidgetTicks ticks(support.path());
    EXPECT_TRUE(ticks.pending().empty());  // no folder yet
    EXPECT_FALSE(ticks.latest(1e9));
    std::filesystem::create_directory(ticks.folder());
    // A raw slash in a file name would point into another folder, so this id shows that the
    // encoding keeps it out.
    const std::string slashPlus = "a/b+c";
    write(ticks.file(slashPlus), "not even a note");
    write(ticks.doneFile("d"), noteAged(1e9, 0));
    write(ticks.folder() / "tick-YWJ", "");
    write(ticks.folder() / "other", "");
    EXPECT_EQ(ticks.file(slashPlus).filename().string().find('/'), std::string::npos);
    EXPECT_EQ(ticks.pending(), std::vector<std::string>{slashPlus});
    EXPECT_EQ(ticks.names().size(), 4u);

    // This makes five files; remove takes the tick and the done file of one id and leaves three.
    // Removing an id without files changes nothing.
    write(ticks.doneFile(slashPlus), "");
    ticks.remove(slashPlus);
    ticks.remove("never ticked");
    EXPECT_FALSE(std::filesystem::exists(ticks.file(slashPlus)));
    EXPECT_FALSE(std::filesystem::exists(ticks.doneFile(slashPlus)));
    // The widget leaves what it cannot read alone.
    EXPECT_TRUE(std::filesystem::exists(ticks.folder() / "tick-YWJ"));
    EXPECT_EQ(ticks.names().size(), 3u);
}

TEST(WidgetTicks, LatestOffersTheNewestTickOfTheLastTenSeconds) {
    const double now = 1741600000;
    const struct {
        const char* name;
        std::vector<double> ages;  // one note per age, ids "a", "b", ...
        std::optional<std::string> expected;
    } cases[] = {
        {"3 s and 8 s old", {8, 3}, "b"},
        {"10 s old", {10}, std::nullopt},
        {"9.5 s old", {9.5}, "a"},
        {"0.5 s ahead", {-0.5}, "a"},
        {"1 s ahead", {-1}, "a"},
        {"2 s ahead", {-2}, std::nullopt},
        {"2 s ahead and 4 s old", {-2, 4}, "b"},
    };
    // The ages accepted run from 1 second ahead up to, but not including, 10 seconds old. A note
    // too far ahead is passed over and does not hide an older valid one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TemporaryFolder support;
        const WidgetTicks ticks(support.path());
        std::filesystem::create_directory(ticks.folder());
        std::string id = "a";
        for (double age : c.ages) {
            // Tick and done files count alike.
            write(id == "a" ? ticks.file(id) : ticks.doneFile(id), noteAged(now, age, "title " + id));
            // Moves the id from "a" to "b", so the first note goes in a tick file and the second
            // in a done file.
            ++id[0];
        }
        const auto latest = ticks.latest(now);
        ASSERT_EQ(latest.has_value(), c.expected.has_value());
        if (!latest) continue;
        EXPECT_EQ(latest->id, *c.expected);
        EXPECT_EQ(latest->note.title, "title " + *c.expected);
    }
}

TEST(WidgetTicks, LatestTakesTheFirstListedOfEqualTicksAndSkipsWhatIsNoNote) {
    const double now = 1741600000;
    testsupport::TemporaryFolder support;
    const WidgetTicks ticks(support.path());
    std::filesystem::create_directory(ticks.folder());
    for (const char* id : {"p", "q", "r"}) write(ticks.file(id), noteAged(now, 2, id));
    write(ticks.file("dated"), R"({"title":"x","at":"2026-12-15T06:00:00Z"})");
    // This note and the next are dated now, newer than the three good ones, so latest would return
    // one of them if it did not skip them. A lone E9 byte is not valid UTF-8.
    write(ticks.file("big"), R"({"title":")" + std::string(70000, 'x') + R"(","at":)" +
                                 std::to_string(now - WidgetTicks::kReferenceDate) + "}");
    write(ticks.file("latin1"),
          "{\"title\":\"\xE9\",\"at\":" + std::to_string(now - WidgetTicks::kReferenceDate) + "}");
    // Opening a FIFO for reading normally waits for a writer, so latest must not simply open
    // whatever has a tick name.
    ASSERT_EQ(::mkfifo(ticks.file("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(ticks.file("folder"));
    std::string first;
    // Directory order is not fixed, so the expected winner is taken from names() itself. The good
    // ids have one character, which keeps the bad files out of this search.
    for (const std::string& name : ticks.names())
        if (auto id = WidgetTicks::id(name, WidgetTicks::kTickPrefix); id && id->size() == 1) {
            first = *id;
            break;
        }
    const auto latest = ticks.latest(now);
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->id, first);
    EXPECT_EQ(ticks.pending().size(), 8u);  // names only: every tick file, whatever it holds
}

}  // namespace
}  // namespace talvor

namespace talvor {
namespace {

TEST(WidgetTicks, SweepDeletesDoneNotesOverAMinuteOldAndThoseHoldingNoNote) {
    const double now = 1741600000;
    testsupport::TemporaryFolder support;
    const WidgetTicks ticks(support.path());
    ticks.prepare();
    struct stat status {};
    ASSERT_EQ(::stat(ticks.folder().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // The limit is strict: 59 and 60 seconds stay, 61 goes.
    for (int age : {59, 60, 61}) write(ticks.doneFile(std::to_string(age)), noteAged(now, age));
    // Ten times the age limit, yet it stays, because sweep deletes done files and not ticks.
    write(ticks.file("tick"), noteAged(now, 600));
    write(ticks.doneFile("junk"), "no note");
    std::filesystem::create_directories(ticks.doneFile("folder") / "inside");
    const auto outside = support.path() / "outside";
    write(outside, noteAged(now, 600));
    std::filesystem::create_symlink(outside, ticks.doneFile("link"));
    ticks.sweep(now);
    // A set, because names() promises no order here.
    std::set<std::string> left;
    for (const auto& name : ticks.names()) left.insert(name);
    EXPECT_EQ(left, (std::set<std::string>{ticks.doneFile("59").filename(), ticks.doneFile("60").filename(),
                                           ticks.file("tick").filename(), ticks.doneFile("folder").filename()}));
    EXPECT_TRUE(std::filesystem::exists(outside)) << "a link goes, not its target";
    EXPECT_TRUE(std::filesystem::exists(ticks.doneFile("folder") / "inside"));
}

}  // namespace
}  // namespace talvor
