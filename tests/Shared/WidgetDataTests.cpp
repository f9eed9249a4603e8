/*
 * Checks how a widget feed is read, written, compared and saved. Most tests start from golden
 * JSON, often with one value replaced by fullWith, pass it through WidgetData::read and look at
 * the result or at what json() writes back. The instant tests take doubles from a fixture by their
 * bits and follow them through the written text, once with our own reader and once with Node.
 * Saving is tried in a temporary folder, at the size cap and one byte past it.
 */
#include "Shared/WidgetData.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONValue.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

namespace talvor {
namespace {

using morvane::JSONValue;
using testsupport::fixture;
using testsupport::readFile;

// Trailing newlines are dropped because the text is compared byte for byte with json(), which ends
// at the closing brace.
std::string golden(const std::string& name) {
    std::string text = readFile(fixture("widget/" + name));
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The full golden feed with `path` ("key" or "key.index.key...") set to `json`, or removed
// when `json` is empty.
std::string fullWith(const std::string& path, const std::string& json) {
    JSONValue value = morvane::JSONParser::parse(golden("full.json"));
    JSONValue* target = &value;
    std::string rest = path;
    // Each pass walks one step down and leaves the last key in rest. "schedule.0.blocks.1.kind"
    // goes through schedule, element 0, blocks and element 1, then stops with "kind" to be set on
    // that block. The steps must exist in the golden feed, as the pointers are followed unchecked.
    for (std::size_t dot; (dot = rest.find('.')) != std::string::npos; rest = rest.substr(dot + 1)) {
        const std::string step = rest.substr(0, dot);
        // A step that begins with a digit is taken as an array index. The date in
        // "streak.hist.2025-03-01" is still a key, because it comes last and is not walked.
        target = std::isdigit(static_cast<unsigned char>(step[0])) ? target->mutableElement(std::stoul(step))
                                                                   : target->mutableMember(step);
    }
    // Empty text removes the member, whereas the text "null" stores a JSON null, so the tests can
    // tell absent from null.
    target->mutableObject()->set(rest, json.empty() ? std::nullopt : std::optional(morvane::JSONParser::parse(json)));
    return value.description();
}

TEST(WidgetData, GoldenFeedsWriteBackByteForByte) {
    for (const char* name : {"minimal.json", "full.json"}) {
        SCOPED_TRACE(name);
        const auto feed = WidgetData::read(golden(name));
        ASSERT_TRUE(feed);
        EXPECT_EQ(feed->json(), golden(name));
    }
    const auto full = WidgetData::read(golden("full.json"));
    // The fractions .5 and .75 are exact in binary, so plain equality is right here.
    EXPECT_EQ(full->updated, 1741600000.5);
    EXPECT_EQ(full->timer->endAt, 1741601122.75);
    EXPECT_EQ(full->schedule->at(0).blocks.at(0).classId, WidgetData::Text("c1"));
    EXPECT_FALSE(full->schedule->at(0).blocks.at(1).classId);
    EXPECT_EQ(full->streak->hist.at("2025-03-06"), 2);
}

// The program writes no feed the widgets would refuse: one of exactly their cap is written and
// read, one byte more is not written, and the feed already there stays.
TEST(WidgetData, AFeedPastTheWidgetsCapIsNotWritten) {
    testsupport::TemporaryFolder support;
    WidgetData feed;
    feed.updated = 1741600000;
    feed.signedIn = true;
    feed.today.push_back({"a", "", "", "", 1741600000, false});
    // The size with an empty title. Each 'x' put in the title adds one byte, so a title of size -
    // frame characters makes the feed exactly the size wanted.
    const std::size_t frame = feed.json().size();
    WidgetData before = feed;
    before.today.front().title = "Before";
    // save returns an error code, which is false on success.
    ASSERT_FALSE(before.save(support.path()));
    const struct {
        std::size_t size;
        bool written;
    } cases[] = {{WidgetData::kLargestFeed, true}, {WidgetData::kLargestFeed + 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        feed.today.front().title = std::string(c.size - frame, 'x');
        ASSERT_EQ(feed.json().size(), c.size);
        const std::error_code error = feed.save(support.path());
        EXPECT_EQ(error, c.written ? std::error_code() : std::make_error_code(std::errc::file_too_large));
        EXPECT_EQ(WidgetData::load(support.path()), c.written ? feed : before);
        // Puts the small feed back so that the next case starts with it on disk. Otherwise the
        // refused save would be compared against the large feed of the first case.
        ASSERT_FALSE(before.save(support.path()));
    }
}

TEST(WidgetData, NullOptionalsReadAsAbsentAndAreLeftOut) {
    const auto feed = WidgetData::read(golden("nulls.json"));
    ASSERT_TRUE(feed);
    EXPECT_FALSE(feed->schedule || feed->timer || feed->streak);
    // The whole text is compared, so a null written for an absent optional would show, while the
    // empty lists must still be written.
    EXPECT_EQ(feed->json(), R"({"updated":1741600000,"signedIn":false,"today":[],"upcoming":[]})");
    // A timer without "endAt" and a block with a null "classId".
    const auto noEnd = WidgetData::read(fullWith("timer.endAt", ""));
    ASSERT_TRUE(noEnd);
    EXPECT_FALSE(noEnd->timer->endAt);
    EXPECT_EQ(noEnd->json().find("endAt"), std::string::npos);
    const auto nullClass = WidgetData::read(fullWith("schedule.0.blocks.0.classId", "null"));
    ASSERT_TRUE(nullClass);
    EXPECT_FALSE(nullClass->schedule->at(0).blocks.at(0).classId);
}

TEST(WidgetData, OneBadElementLosesTheWholeFeed) {
    const struct {
        const char* path;
        const char* json;
    } cases[] = {
        {"upcoming", ""},
        {"updated", "null"},
        {"updated", R"("2025-03-10T10:00:00Z")"},
        {"streak.count", "3.5"},
        {"streak.freezeNext", ""},
        {"streak.hist.2025-03-01", "true"},
        {"today.0.hasTime", ""},
        {"today.0.hasTime", "1"},
        {"today.0.title", "7"},
        {"schedule.0.blocks.1.kind", ""},
        {"timer.presets", "[25, 2.5]"},
        {"timer.presets", "[25, 9223372036854775808]"},
        {"timer.endAt", R"("soon")"},
        {"schedule", "{}"},
    };
    // Everything but the one changed value is the golden feed, so a refusal comes from that value
    // alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " = " + c.json);
        EXPECT_FALSE(WidgetData::read(fullWith(c.path, c.json)));
    }
    // 3.0 is whole, so it passes where 3.5 was refused. The preset below is the least signed
    // 64-bit integer and fits, while 9223372036854775808 above is one past the greatest.
    EXPECT_TRUE(WidgetData::read(fullWith("streak.count", "3.0")));
    EXPECT_TRUE(WidgetData::read(fullWith("timer.presets", "[-9223372036854775808]")));
    for (const char* text : {"", "[]", "null", R"({"updated":1741600000.5,"signedIn":true,"today":[],"upcoming":[])"})
        EXPECT_FALSE(WidgetData::read(text)) << text;
}

TEST(WidgetData, EqualityComparesEveryFieldByItsRule) {
    const WidgetData base = *WidgetData::read(golden("full.json"));
    // Canonically equivalent titles, -0 for 0 and "hist" in another order keep it equal.
    WidgetData same = *WidgetData::read(fullWith("streak.hist", R"({"2025-03-09":1,"2025-03-06":2,"2025-03-01":1})"));
    same.today[0].title = "Reading check: Gatsby ch. 7\u20139";
    same.upcoming[0].title = "Presentacio\u0301n \"Mi ciudad\"";
    same.timer->secsLeft = -0.0;
    EXPECT_EQ(same, base);

    // The same items in another order make a different feed, unlike the keys of "hist".
    WidgetData swapped = base;
    swapped.today.push_back(base.upcoming[0]);
    WidgetData reversed = swapped;
    std::swap(reversed.today[0], reversed.today[1]);
    EXPECT_NE(swapped, reversed);

    WidgetData noEnd = base;
    noEnd.timer->endAt.reset();
    EXPECT_NE(noEnd, base);
    WidgetData noClass = base;
    noClass.schedule->at(0).blocks[0].classId.reset();
    EXPECT_NE(noClass, base);
    // NaN is unequal to itself, so a feed holding one must differ even from itself; a shortcut for
    // comparing an object with itself would break this.
    WidgetData notANumber = base;
    notANumber.timer->total = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(notANumber, notANumber);
    WidgetData halfSecond = base;
    halfSecond.updated += 0.5;
    EXPECT_NE(halfSecond, base);
}

// A double, its 64 bits in hexadecimal and the text JavaScript writes for it.
struct Instant {
    double value;
    std::string bits, text;
};

std::vector<Instant> instants() {
    std::vector<Instant> out;
    const JSONValue rows = morvane::JSONParser::parse(readFile(fixture("widget/instants.json")));
    for (const JSONValue& row : *rows.arrayValue()) {
        const std::string bits = *(*row.arrayValue())[0].stringValue();
        // The value is rebuilt from its bits, so no decimal parsing can round it before the test
        // begins.
        out.push_back(
            {std::bit_cast<double>(std::stoull(bits, nullptr, 16)), bits, *(*row.arrayValue())[1].stringValue()});
    }
    return out;
}

WidgetData feedAt(double updated) {
    WidgetData feed;
    feed.updated = updated;
    return feed;
}

TEST(WidgetData, InstantsAreWrittenAsJavaScriptWritesThemAndReadBackExactly) {
    const auto cases = instants();
    ASSERT_EQ(cases.size(), 2000u);
    for (const Instant& c : cases) {
        const std::string json = feedAt(c.value).json();
        // The comma closes the number, so a longer run of digits that merely begins with the
        // expected text does not match.
        EXPECT_NE(json.find("\"updated\":" + c.text + ","), std::string::npos) << json;
        const auto back = WidgetData::read(json);
        ASSERT_TRUE(back);
        // Bits are compared because == would not tell -0 from 0.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back->updated), std::bit_cast<std::uint64_t>(c.value)) << c.text;
    }
}

TEST(WidgetData, NodeReadsOurInstantsBackExactlyLive) {
    if (!testsupport::haveNode()) GTEST_SKIP() << "node is not installed";
    testsupport::TemporaryFolder folder;
    std::ofstream feeds(folder.path() / "feeds.jsonl", std::ios::binary);
    std::string expected;
    for (const Instant& c : instants()) {
        feeds << feedAt(c.value).json() << '\n';
        expected += c.bits + '\n';
    }
    // Closing flushes the stream, so the command below finds the complete file.
    feeds.close();
    const auto answer = testsupport::runCommand("node " + testsupport::toolsDir() + "/widget_feed_oracle.js check " +
                                                (folder.path() / "feeds.jsonl").string());
    ASSERT_TRUE(answer);
    // The script must answer with one line of bits per feed, in the order they were written.
    EXPECT_EQ(*answer, expected);
}

}  // namespace
}  // namespace talvor
