/*
 * Checks how preferences survive in a JSON file: what is set comes back in a new FileDefaults, and
 * a file that cannot be used is moved aside instead of being overwritten. Constructing a
 * FileDefaults reads the file and logs one line if it had to be set aside. A set or remove only
 * reaches the disk when the main loop runs, so the tests call runUntilIdle before they look at the
 * file. Most use real files in a temporary folder; the failing move needs FakeFiles.
 */
#include "Platform/FileDefaults.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Platform/PosixFiles.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShell.h"

namespace talvor {
namespace {

namespace fs = std::filesystem;
using morvane::JSONValue;
using morvane::MainLoop;

// Sorted because directory_iterator gives the entries in no fixed order, and the tests compare
// whole listings.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void writeText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

TEST(FileDefaults, EveryKindOfValueComesBackFromTheFile) {
    testsupport::TemporaryFolder folder;
    // The parent folder does not exist yet, so the first write has to create it.
    const fs::path file = folder.path() / "talvor-planner" / "defaults.json";
    PosixFiles files;
    MainLoop loop(MainLoop::Clock::virtualTime);
    std::vector<std::string> log;
    const auto keep = [&](const std::string& line) { log.push_back(line); };
    // These bytes are not valid UTF-8 and include a zero and JSON's own punctuation, so they would
    // not survive being put into the file as plain text.
    const Defaults::Data bytes{0x00, 0xFF, '[', '"', 0x80};
    {
        FileDefaults defaults(files, file, loop, keep);
        defaults.set("showInDock", false);
        defaults.set("lateMinutes", std::int64_t{-20});
        defaults.set("volume", 0.75);
        defaults.set("plannerURL", std::string("http://127.0.0.1:8080/ \"é\" 😀"));
        defaults.set("shieldApps", bytes);
        defaults.set("shieldSites", JSONValue::Array{"a.com", "b.org"});
        defaults.set("gone", true);
        defaults.remove("gone");
        // Without this turn of the loop nothing would be on disk for the second FileDefaults to
        // read.
        loop.runUntilIdle();
    }
    FileDefaults reread(files, file, loop, keep);
    EXPECT_EQ(reread.boolValue("showInDock"), false);
    EXPECT_EQ(reread.integer("lateMinutes"), -20);
    EXPECT_EQ(reread.number("volume"), 0.75);
    EXPECT_EQ(reread.text("plannerURL"), "http://127.0.0.1:8080/ \"é\" 😀");
    EXPECT_EQ(reread.data("shieldApps"), bytes);
    EXPECT_EQ(reread.array("shieldSites"), (JSONValue::Array{"a.com", "b.org"}));
    EXPECT_FALSE(reread.value("gone"));
    // Reads are strict: another kind, or a number that is not whole, reads as none.
    EXPECT_FALSE(reread.integer("volume"));
    EXPECT_FALSE(reread.boolValue("lateMinutes"));
    // JSON has no type for bytes, so the stored form must still be told apart from a string.
    EXPECT_FALSE(reread.text("shieldApps"));
    // A whole number does read as a double, while 0.75 above does not read as an integer.
    EXPECT_EQ(reread.number("lateMinutes"), -20.0);
    EXPECT_TRUE(log.empty());
}

TEST(FileDefaults, TwoWritesInOneTurnLeaveOneValidFile) {
    testsupport::TemporaryFolder folder;
    const fs::path file = folder.path() / "defaults.json";
    PosixFiles files;
    MainLoop loop(MainLoop::Clock::virtualTime);
    FileDefaults defaults(files, file, loop, [](const std::string&) {});
    defaults.set("a", true);
    defaults.set("b", std::int64_t{2});
    EXPECT_FALSE(fs::exists(file));  // written at the end of the turn, once
    loop.runUntilIdle();
    // The whole listing is compared, so a temporary file left behind by the write would fail here
    // too.
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"defaults.json"});
    EXPECT_EQ(morvane::JSONParser::parse(testsupport::readFile(file)),
              JSONValue(morvane::JSONObject{{"a", true}, {"b", 2}}));
}

TEST(FileDefaults, ADamagedFileIsSetAsideOnceAndTheProgramStartsWithTheDefaults) {
    struct Case {
        std::string name;
        std::string content;
    };
    const Case cases[] = {
        {"truncated", R"({"showInDock": false, "lateMi)"},
        {"not JSON", "<?xml version=\"1.0\"?>"},
        {"not an object", R"(["showInDock"])"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TemporaryFolder folder;
        const fs::path file = folder.path() / "defaults.json";
        writeText(file, c.content);
        // The first name for a damaged file is taken, so this one must go to
        // "defaults.json.damaged-2" and leave the earlier one as it is.
        writeText(folder.path() / "defaults.json.damaged", "an earlier one");
        PosixFiles files;
        MainLoop loop(MainLoop::Clock::virtualTime);
        std::vector<std::string> log;
        FileDefaults defaults(files, file, loop, [&](const std::string& line) { log.push_back(line); });
        EXPECT_FALSE(defaults.value("showInDock"));
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].find("defaults.json.damaged-2"), std::string::npos) << log[0];
        // Nothing is lost: the damaged text and the earlier one stay, and the new preferences
        // go to a file of their own.
        EXPECT_EQ(testsupport::readFile(folder.path() / "defaults.json.damaged-2"), c.content);
        EXPECT_EQ(testsupport::readFile(folder.path() / "defaults.json.damaged"), "an earlier one");
        defaults.set("showInDock", true);
        loop.runUntilIdle();
        // The exact text: compact JSON with a newline at its end, and nothing carried over from
        // the damaged content.
        EXPECT_EQ(testsupport::readFile(file), "{\"showInDock\":true}\n");
        EXPECT_EQ(log.size(), 1u);
    }
}

// A file far larger than preferences ever are, or a FIFO in the file's place, is set aside
// without being read: the start neither waits for a writer nor reads gigabytes. A file of
// 16 MB, the cap, is still read.
TEST(FileDefaults, AHugeFileOrAFIFOIsSetAsideUnread) {
    enum class Kind { atTheCap, huge, fifo };
    for (const Kind kind : {Kind::atTheCap, Kind::huge, Kind::fifo}) {
        SCOPED_TRACE(kind == Kind::fifo ? "a FIFO" : kind == Kind::huge ? "3 GB" : "16 MB");
        testsupport::TemporaryFolder folder;
        const fs::path file = folder.path() / "defaults.json";
        if (kind == Kind::fifo) {
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        } else if (kind == Kind::huge) {
            writeText(file, "{}");
            // The cast comes before the shift because 3 << 30 is 3,221,225,472, too large for a
            // 32-bit int.
            fs::resize_file(file, std::uintmax_t{3} << 30);  // sparse: no disk is taken
        } else {
            std::string text = "{\"showInDock\":true}";
            // Padded to exactly 16,777,216 bytes with spaces, which JSON allows after a value, so
            // the file sits on the cap and still parses.
            text.resize(std::size_t{16} << 20, ' ');
            writeText(file, text);
        }
        PosixFiles files;
        MainLoop loop(MainLoop::Clock::virtualTime);
        std::vector<std::string> log;
        const auto started = std::chrono::steady_clock::now();
        FileDefaults defaults(files, file, loop, [&](const std::string& line) { log.push_back(line); });
        // Measured in real time, as the loop's clock is virtual. A constructor that waited for the
        // FIFO's writer would not get as far as this line; the limit is for one that reads the
        // huge file.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        if (kind == Kind::atTheCap) {
            EXPECT_EQ(defaults.boolValue("showInDock"), true);
            EXPECT_EQ(log, std::vector<std::string>{});
            EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"defaults.json"});
            continue;
        }
        EXPECT_FALSE(defaults.value("showInDock"));
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].find("defaults.json.damaged"), std::string::npos) << log[0];
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"defaults.json.damaged"});
        if (kind == Kind::huge) {
            // The full size shows that the file was moved whole, not cut short.
            EXPECT_EQ(fs::file_size(folder.path() / "defaults.json.damaged"), std::uintmax_t{3} << 30);
        }
    }
}

TEST(FileDefaults, AFileThatCannotBeSetAsideIsNeverWrittenOver) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    testsupport::CallLog calls(loop);
    testsupport::FakeFiles files(calls);
    const fs::path file = "/config/defaults.json";
    files.contents[file] = "{\"showInDock\": fal";
    // Makes the move of this file fail, which a real folder could not be relied on to do for every
    // user who runs the tests.
    files.failingMoves.insert(file);
    // The FileDefaults lives in the block below, so the checks after it also cover anything its
    // destructor might write.
    std::vector<std::string> log;
    {
        FileDefaults defaults(files, file, loop, [&](const std::string& line) { log.push_back(line); });
        defaults.set("showInDock", true);
        loop.runUntilIdle();
    }
    // The failed move is the one call logged: the set that followed it led to no write, although
    // the loop ran.
    EXPECT_EQ(calls.take(),
              std::vector<std::string>{"@0 files.move /config/defaults.json /config/defaults.json.damaged"});
    EXPECT_EQ(files.contents[file], "{\"showInDock\": fal");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("will not be kept"), std::string::npos) << log[0];
}

}  // namespace
}  // namespace talvor
