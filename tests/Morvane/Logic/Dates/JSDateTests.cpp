/*
 * Pins JSDate's answers to known instants: splitting a time into local fields, composing one from
 * parts, moving by days, printing and parsing. Times are doubles counting milliseconds from 1970
 * UTC, months count from 1, and NaN stands for a time that does not exist, as argument and as
 * result. Zoned checks build their JSDate through datesIn with a named zone, so the machine's own
 * zone does not enter into them. One test also asks node for its answers, after this library's own
 * have been checked, and the last one repeats single-threaded answers on twelve threads.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/Dates/JSDate.h"
#include "tests/Morvane/Logic/Dates/DateOracle.h"
#include "tests/support/fixtures/SameDouble.h"

namespace {

using dateoracle::datesIn;
using morvane::JSDate;
using morvane::JSONValue;

using morvane::kNaN;
constexpr double kInf = std::numeric_limits<double>::infinity();
// Handed in as a count to push sums and products past 64 bits. Signed overflow is undefined in
// C++, so the calls given it have to notice when that happens and answer NaN.
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

constexpr auto expectSame = testsupport::expectSameDouble;

// The last field is the weekday, counted from Sunday as 0: 1 January 1970 was a Thursday, 4. Times
// before 1970 must round down, not toward zero, so -1 is the last millisecond of Wednesday 31
// December 1969.
TEST(JSDate, FieldsOfATime) {
    const JSDate utc = datesIn("UTC");
    EXPECT_EQ(utc.fields(-1), (JSDate::Fields{1969, 12, 31, 23, 59, 59, 999, 3}));
    EXPECT_EQ(utc.fields(0), (JSDate::Fields{1970, 1, 1, 0, 0, 0, 0, 4}));
    EXPECT_EQ(utc.fields(-62198755200000), (JSDate::Fields{-1, 1, 1, 0, 0, 0, 0, 5}));  // proleptic, no year 0 gap
    EXPECT_EQ(datesIn("Asia/Kolkata").fields(1772704800000), (JSDate::Fields{2026, 3, 5, 15, 30, 0, 0, 4}));
    EXPECT_EQ(datesIn("Australia/Lord_Howe").fields(1772704800000), (JSDate::Fields{2026, 3, 5, 21, 0, 0, 0, 4}));
    // Beyond the range of time values, where JavaScript has only Invalid Date, the calendar still answers.
    EXPECT_EQ(utc.fields(8.64e15 + 86400000)->year, 275760);
    // Finite values fail too once they leave the calendar: -1e18 ms is some 31 million years back.
    // The text forms then spell out NaN in each place, as JavaScript does when it joins the parts
    // of an Invalid Date.
    for (const double invalid : {kNaN, kInf, -kInf, 1e300, -1e18}) {
        SCOPED_TRACE(invalid);
        EXPECT_FALSE(utc.fields(invalid));
        EXPECT_EQ(utc.dayKey(invalid), "NaN-NaN-NaN");
        EXPECT_EQ(utc.localStamp(invalid), "NaN-NaN-NaNTNaN:NaN:NaN");
        expectSame(kNaN, utc.startOfDay(invalid));
        expectSame(kNaN, utc.addDays(invalid, 1));
        // Two invalid times are not the same day, although their day keys are equal texts, so
        // comparing keys alone would give the wrong answer here.
        EXPECT_FALSE(utc.isSameDay(invalid, invalid));
    }
}

// The same instant has different day keys in different zones: 04:30 UTC on 5 March is still 23:30
// on 4 March in New York, five hours behind.
TEST(JSDate, DayKeysAndStampsFollowTheServicesZone) {
    const JSDate newYork = datesIn("America/New_York");
    const double march4At2330Local = 1772685000000;  // 04:30 UTC on 5 March
    EXPECT_EQ(newYork.dayKey(march4At2330Local), "2026-03-04");
    EXPECT_EQ(datesIn("UTC").dayKey(march4At2330Local), "2026-03-05");
    EXPECT_EQ(newYork.localStamp(march4At2330Local + 999), "2026-03-04T23:30:00");
    // 23 hours before 23:30 is 00:30 on the same local day, while one hour after it is already
    // 00:30 on the next. In UTC the first pair would fall on two days.
    EXPECT_TRUE(newYork.isSameDay(march4At2330Local, march4At2330Local - 23 * 3600000));
    EXPECT_FALSE(newYork.isSameDay(march4At2330Local, march4At2330Local + 3600000));
    const JSDate utc = datesIn("UTC");
    EXPECT_EQ(utc.dayKey(JSDate::utc(12345, 6, 7, 0, 0, 0, 0)), "12345-06-07");
    EXPECT_EQ(utc.dayKey(JSDate::utc(-5, 6, 7, 0, 0, 0, 0)), "-005-06-07");  // the sign counts toward four
    EXPECT_EQ(utc.dayKey(JSDate::utc(7, 6, 7, 0, 0, 0, 0)), "0007-06-07");
}

// Parts outside their usual range carry into the next larger one instead of being refused. In the
// sixth row 10:60:-1 is 10:59:59 plus a minute less nothing else, so 11:00:00 less one second, and
// 1500 ms bring it to 11:00:00.500.
TEST(JSDate, LocalCompositionCarries) {
    const JSDate utc = datesIn("UTC");
    const struct {
        std::int64_t y, m, d, h, mi, s, ms;
        const char* iso;
    } cases[] = {
        {2026, 13, 1, 0, 0, 0, 0, "2027-01-01T00:00:00.000Z"},
        {2026, 0, 10, 0, 0, 0, 0, "2025-12-10T00:00:00.000Z"},
        {2026, 3, 0, 0, 0, 0, 0, "2026-02-28T00:00:00.000Z"},
        {2026, 1, 32, 0, 0, 0, 0, "2026-02-01T00:00:00.000Z"},
        {2026, 3, 5, 24, 0, 0, 0, "2026-03-06T00:00:00.000Z"},
        {2026, 3, 5, 10, 60, -1, 1500, "2026-03-05T11:00:00.500Z"},
        {2026, -25, 1, 0, 0, 0, 0, "2023-11-01T00:00:00.000Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iso);
        EXPECT_EQ(JSDate::isoString(utc.local(c.y, c.m, c.d, c.h, c.mi, c.s, c.ms)), c.iso);
    }
    // Beyond the calendar's range, or beyond 64 bits, there is no instant.
    expectSame(kNaN, utc.local(kMax64, 1, 1, 0, 0, 0, 0));
    // Here the year is ordinary and the overflow comes from the smaller parts; in the next check
    // the year fits easily in 64 bits but not in the calendar. Both end as NaN.
    expectSame(kNaN, utc.local(2026, 1, kMax64, kMax64, kMax64, kMax64, 0));
    expectSame(kNaN, utc.local(7'000'000, 1, 1, 0, 0, 0, 0));
}

TEST(JSDate, AddDaysKeepsTheWallClockTime) {
    const JSDate newYork = datesIn("America/New_York");
    const double march7At10 = 1772895600000;
    // 10:00 EST is 15:00 UTC and 10:00 EDT the next day is 14:00 UTC, so adding a fixed 86400000
    // ms would land on 11:00.
    EXPECT_EQ(newYork.addDays(march7At10, 1), 1772978400000);  // 23 hours later, across the change
    EXPECT_EQ(newYork.addDays(march7At10 + 123, 0), march7At10 + 123);
    const double jan31 = newYork.local(2026, 1, 31, 9, 15, 0, 0);
    EXPECT_EQ(newYork.dayKey(newYork.addDays(jan31, 1)), "2026-02-01");
    // Days are counted, not fitted into a month: 31 January plus 28 is 28 February 2026, so plus
    // 29 is 1 March.
    EXPECT_EQ(newYork.dayKey(newYork.addDays(jan31, 29)), "2026-03-01");
    EXPECT_EQ(newYork.localStamp(newYork.addDays(jan31, -31)), "2025-12-31T09:15:00");
    expectSame(kNaN, newYork.addDays(jan31, kMax64));
    expectSame(kNaN, newYork.addDays(jan31, std::numeric_limits<std::int64_t>::min()));
}

TEST(JSDate, StartOfDayIsTheFirstInstantOfTheLocalDay) {
    const JSDate berlin = datesIn("Europe/Berlin");
    // The argument is 01:00 UTC, the instant Berlin's clock jumps from 02:00 to 03:00. Midnight
    // that day still had the offset +1, giving 23:00 UTC the evening before. Taking three
    // wall-clock hours off the argument would give 22:00 UTC, an hour too early.
    EXPECT_EQ(berlin.localStamp(berlin.startOfDay(1774746000000)), "2026-03-29T00:00:00");  // the day of the change
    EXPECT_EQ(berlin.startOfDay(1774746000000), 1774738800000);
    expectSame(0, datesIn("UTC").startOfDay(0.5));
    expectSame(0, datesIn("UTC").startOfDay(-0.0));
}

TEST(JSDate, KeyToDateSplitsLikeJavaScript) {
    const JSDate newYork = datesIn("America/New_York");
    const double march5 = newYork.local(2026, 3, 5, 0, 0, 0, 0);
    // Keys are cut at each "-" and the pieces read as JavaScript's Number reads text, so
    // hexadecimal works (0x7EA is 2026) and "05T10:00" is no number. Fractions are then dropped
    // and the parts composed in local time with the usual carry, which turns month 0 into December
    // of the year before.
    const struct {
        const char* key;
        double expected;
    } cases[] = {
        {"2026-03-05", march5},
        {"2026-3-5", march5},
        {" 2026 -\t3- 5\n", march5},  // each piece is trimmed
        {"0x7EA-3-5", march5},
        {"2026-03-05-x", march5},  // pieces after the third are ignored
        {"2026-00-10", newYork.local(2025, 12, 10, 0, 0, 0, 0)},
        {"2026--05", newYork.local(2025, 12, 5, 0, 0, 0, 0)},  // an empty piece is 0
        {"2026-3.9-5.9", march5},
        {"2026-03", kNaN},
        {"", kNaN},
        {"2026-03-05T10:00", kNaN},
        {"2026-March-05", kNaN},
        {"1e400-1-1", kNaN},
        {"99999999999999999999-1-1", kNaN},
        {"9007199254740992-1-1", kNaN},  // a year beyond the calendar
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        expectSame(c.expected, newYork.keyToDate(c.key));
    }
}

// Unlike JSTime::makeUTC, this composition takes a month counted from 1, leaves year 50 as it is
// and lets results go past 8.64e15, the last time value JavaScript has.
TEST(JSDate, UTCCountsDaysWithoutZoneOrClipping) {
    EXPECT_EQ(JSDate::utc(2026, 3, 5, 10, 0, 0, 0), 1772704800000);
    EXPECT_EQ(JSDate::isoString(JSDate::utc(2026, 1, 32, 25, 0, 0, 0)), "2026-02-02T01:00:00.000Z");
    EXPECT_EQ(JSDate::isoString(JSDate::utc(50, 1, 1, 0, 0, 0, 0)), "0050-01-01T00:00:00.000Z");  // no two-digit years
    EXPECT_EQ(JSDate::utc(275760, 9, 13, 0, 0, 0, 1), 8.64e15 + 1);
    // On 1 January 1970 the days add nothing, so the largest millisecond count still fits. One
    // second more adds 1000 to it and overflows, which is why the next check expects NaN.
    EXPECT_EQ(JSDate::utc(1970, 1, 1, 0, 0, 0, kMax64), double(kMax64));
    expectSame(kNaN, JSDate::utc(1970, 1, 1, 0, 0, 1, kMax64));
    expectSame(kNaN, JSDate::utc(kMax64, 1, 1, 0, 0, 0, 0));
}

// Years 0 to 9999 print with four digits, others with a sign and six. The rows on both sides of
// year 0 and of year 10000 are one millisecond apart, to catch an error at either switch.
TEST(JSDate, ISOStringOfEveryYear) {
    const struct {
        double t;
        const char* text;
    } cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {-1, "1969-12-31T23:59:59.999Z"},
        {-62167219200000, "0000-01-01T00:00:00.000Z"},
        {-62167219200001, "-000001-12-31T23:59:59.999Z"},
        {253402300799999, "9999-12-31T23:59:59.999Z"},
        {253402300800000, "+010000-01-01T00:00:00.000Z"},
        {8.64e15, "+275760-09-13T00:00:00.000Z"},
        {-8.64e15, "-271821-04-20T00:00:00.000Z"},
        {1772704800000.7, "2026-03-05T10:00:00.000Z"},
        {kNaN, "Invalid Date"},
        {kInf, "Invalid Date"},
        {-1e19, "Invalid Date"},
    };
    for (const auto& c : cases) EXPECT_EQ(JSDate::isoString(c.t), c.text);
    // 9.2e18 is just under 2^63, about 9.223e18, so it still has a 64-bit count to print from;
    // -1e19 in the table is beyond that and gives Invalid Date.
    EXPECT_EQ(JSDate::isoString(9.2e18).substr(0, 1), "+");  // far, but printed
}

// An ISO date alone is midnight UTC in whatever zone, while a date-time without offset is local.
// The loose form is local even for a bare date, so one leading space moves "2026-03-05" five hours
// later in New York. Days up to 31 carry in a short month: 30 February 2026 is read as 2 March.
TEST(JSDateParse, ISOAndLooseForms) {
    const struct {
        const char* zone;
        const char* text;
        double expected;
    } cases[] = {
        {"America/New_York", "2026-03-05", 1772668800000},
        {"Asia/Kolkata", "2026-03-05", 1772668800000},
        {"America/New_York", "2026", 1767225600000},
        {"America/New_York", "2026-03-05T10:00", 1772722800000},
        {"America/New_York", "2026-03-05T10:00+05:30", 1772685000000},
        {"America/New_York", "2026-03-05T10:00+0530", 1772685000000},
        {"America/New_York", "2026-03-05T10:00:00Z", 1772704800000},
        {"America/New_York", "+002026-03-05T10:00:00Z", 1772704800000},
        {"America/New_York", "-000000-01-01T00:00:00Z", kNaN},
        {"America/New_York", "2026-02-30", 1772409600000},
        {"America/New_York", "2026-13-01", kNaN},  // final: the loose reading is not tried
        {"America/New_York", "2026-03-05T24:00", 1772773200000},
        {"America/New_York", "2026-03-05T24:00:00.001Z", kNaN},
        {"America/New_York", "2026-03-05T24:01", kNaN},
        {"America/New_York", "2026-03-05T10:00:00.1239Z", 1772704800123},
        {"America/New_York", "2026-1-5", 1767589200000},
        {"America/New_York", " 2026-03-05", 1772686800000},
        {"America/New_York", "2026-03-05 10:30:15.5", 1772724615500},
        {"America/New_York", "March 5, 2026", kNaN},
        {"America/New_York", "2026-03-05 10:00Z", kNaN},
        {"America/New_York", "2026-03-08T02:30", 1772955000000},  // inside the gap: 03:30 EDT
        {"America/New_York", "2026-11-01T01:30", 1793511000000},  // inside the overlap: the EDT instant
        {"America/New_York", "", kNaN},
        {"America/New_York", "\xFF\xFE", kNaN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.text);
        expectSame(c.expected, datesIn(c.zone).parse(c.text));
    }
}

// The stored forms are read without the patterns; a final line terminator sends the same text
// through them, which must give the same time.
TEST(JSDateParse, StoredFormsReadAsThePatternsReadThem) {
    const JSDate newYork = datesIn("America/New_York");
    // Rows need not be valid dates. Both readings may answer NaN, and near misses such as minute
    // 60 or offset +24:00 are here to check that the short way refuses or passes on what the
    // patterns would not accept.
    for (const char* text : {"2026-03-05",
                             "2026-03",
                             "2026",
                             "2026T10:00",
                             "2026-03-05T10:00",
                             "2026-03-05T10:00:07",
                             "2026-03-05T10:00:07.5",
                             "2026-03-05T10:00:07.1239Z",
                             "2026-03-05T10:00:07.000+05:30",
                             "2026-03-05T10:00-0130",
                             "2026-03-05Z",
                             "2026-03-05T24:00",
                             "2026-03-05T24:00:01",
                             "2026-00-05",
                             "2026-03-32",
                             "2026-03-05T10:60",
                             "2026-03-05T10:00+24:00",
                             "2026-03-05T10:00:07.",
                             "2026-3-05",
                             "2026-03-05T10",
                             "2026-03-05T10:00+05:3",
                             "2026-03-05 10:00",
                             "20260"}) {
        SCOPED_TRACE(text);
        expectSame(newYork.parse(std::string(text) + "\n"), newYork.parse(text));
    }
}

// Where JSDate.parse departs from Date.parse on purpose, with node's answer beside ours; the
// test asks node, when present, that its answer is still the one recorded.
TEST(JSDateParse, DeliberateDifferencesFromDateParse) {
    // Times are given as numbers for both sides, NaN where that side refuses the text. A row
    // belongs here only while the two columns differ.
    const struct {
        const char* name;
        const char* text;
        double ours;
        double node;
    } cases[] = {
        {"hour 24 carries in the loose form", "2026-03-05 24:30", 1772775000000, kNaN},
        {"a final line terminator keeps the ISO reading", "2026-03-05\n", 1772668800000, 1772686800000},
        {"lower-case t", "2026-03-05t10:00", kNaN, 1772722800000},
        {"lower-case z", "2026-03-05T10:00z", kNaN, 1772704800000},
        {"digits of other scripts match and then default", "2026-\u0660\u0663-05", 1767571200000, kNaN},
        {"years are not clipped", "+275760-09-13T00:00:00.001Z", 8640000000000001, kNaN},
        {"years are not clipped below", "-271821-04-19T23:59:59.999Z", -8640000000000001, kNaN},
        {"a zone after a bare date", "2026-03-05+01:00", 1772665200000, kNaN},
        {"T in the loose form", "2026-3-5T10:00", 1772722800000, kNaN},
        {"years below 100 in the loose form", "0050-1-1", -60589278238000, -631134000000},
        {"line separator as white space", "\u20282026-03-05", 1772686800000, kNaN},
        {"ten fraction digits after zeros are cut, not read", "2026-03-05T10:00:00.0001234567890Z", 1772704800000,
         1772704800123},
        {"an ISO day out of range is final", "0010-06-32", kNaN, 1980648000000},
    };
    const JSDate newYork = datesIn("America/New_York");
    std::vector<std::string> lines;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectSame(c.ours, newYork.parse(c.text));
        // Each question must stay on one line with tabs between its parts. textArgument therefore
        // sends the row that ends in a line break as hex:323032362d30332d30350a; sent raw, it
        // would split in two and upset the count of answers.
        lines.push_back("jsDateParse\t" + dateoracle::textArgument(c.text));
    }
    // The skip comes after the loop, so this library's own column has been checked even on a
    // machine without node.
    if (!testsupport::haveNode()) GTEST_SKIP() << "node is not installed: its answers were not checked";
    const auto answers = dateoracle::askNode("America/New_York", lines);
    // askNode gives no value when node fails or the number of answers differs from the number of
    // questions. Past this point each index below is valid in both lists.
    ASSERT_TRUE(answers);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Answers are compared as text: number() writes the recorded double the way JavaScript
        // prints it, so a NaN row matches the word "NaN" with no comparison of NaN to itself.
        EXPECT_EQ((*answers)[i], dateoracle::number(cases[i].node)) << cases[i].name;
    }
}

// Numbers and booleans are read as milliseconds, text goes through the parser. An array counts as
// the text JavaScript makes of it: [2026] is "2026", the start of that year, and not 2026 ms after
// 1970, while [2026, 3] is "2026,3", which is no date.
TEST(JSDate, TimeOfDocumentValues) {
    const JSDate newYork = datesIn("America/New_York");
    const struct {
        const char* json;
        double expected;
    } cases[] = {
        {"null", 0},
        {"true", 1},
        {"false", 0},
        {"1.9", 1},
        {"-1.9", -1},
        {"-0.5", -0.0},  // truncation keeps the sign, where new Date(-0.5) gives +0
        {"8.64e15", 8.64e15},
        {"8640000000000001", kNaN},
        {"1e400", kNaN},
        {"\"2026-03-05\"", 1772668800000},
        {"\"Mar 5 2026\"", kNaN},  // the legacy forms are V8DateParser's
        {"[2026]", 1767225600000},
        {"[[2026]]", 1767225600000},
        {"[2026, 3]", kNaN},
        {"{}", kNaN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const JSONValue value = morvane::JSONParser::parse(c.json);
        expectSame(c.expected, newYork.timeOf(value));
    }
    // A value that is absent differs from a JSON null: the first gives NaN, the second 0.
    expectSame(kNaN, newYork.timeOf(std::nullopt));
    expectSame(-0.0, newYork.timeOf(JSONValue(-0.0)));
    expectSame(kNaN, newYork.timeOf(JSONValue(kNaN)));
}

// Rounding is downward on both sides of 1970. One microsecond before it is millisecond -1; a plain
// duration_cast truncates toward zero and would give 0.
TEST(JSDate, NowMillisFloorsTheClock) {
    using namespace std::chrono;
    EXPECT_EQ(JSDate::nowMillis(system_clock::time_point(microseconds(1772704800000999))), 1772704800000);
    EXPECT_EQ(JSDate::nowMillis(system_clock::time_point(microseconds(-1))), -1);
}

// The argument is a wall time counted as if it were UTC, which is why JSDate::utc can build it. In
// the overlap 01:30 happens twice, at 05:30 UTC in EDT and an hour later in EST, and the earlier
// is taken.
TEST(JSDate, LocalToUTCReadsAWallTimeInTheZone) {
    const JSDate newYork = datesIn("America/New_York");
    EXPECT_EQ(newYork.localToUTC(JSDate::utc(2026, 3, 5, 10, 0, 0, 250)), 1772722800250);
    EXPECT_EQ(newYork.localToUTC(JSDate::utc(2026, 3, 8, 2, 30, 0, 0)), 1772955000000);   // gap: 03:30 EDT
    EXPECT_EQ(newYork.localToUTC(JSDate::utc(2026, 11, 1, 1, 30, 0, 0)), 1793511000000);  // overlap: EDT
    expectSame(kNaN, newYork.localToUTC(kNaN));
    expectSame(kNaN, newYork.localToUTC(1e300));
}

// One JSDate used from many threads at once gives the answers it gives on one thread.
TEST(JSDate, ThreadsShareOneServiceSafely) {
    const JSDate dates = datesIn("Australia/Lord_Howe");
    // Chosen to reach different ways through the parser: a plain date, a time inside Lord Howe's
    // half-hour gap, a loose form, a time that occurs twice when the clock goes back, a signed
    // year, and text that is no date.
    const std::vector<std::string> texts = {"2026-03-05",          "2026-10-04T02:15",  "2026-3-5 10:30",
                                            "2026-04-05T01:45:10", "+002026-03-05T10Z", "garbage"};
    auto answers = [&](int seed) {
        std::vector<std::string> out;
        for (int i = 0; i < 1500; ++i) {
            // Steps of about two hours, four or six by seed cover roughly 133, 266 or 399 days
            // from 1 January 2020, so each list crosses a clock change. The days added run from
            // -20 to 19.
            const double t = 1577836800000.0 + double(i) * 7654321.0 * (seed % 3 + 1);
            out.push_back(dates.dayKey(t) + dates.localStamp(dates.addDays(t, i % 40 - 20)) +
                          dateoracle::number(dates.parse(texts[std::size_t(i) % texts.size()])) +
                          dateoracle::number(dates.startOfDay(t)));
        }
        return out;
    };
    std::vector<std::vector<std::string>> expected;
    for (int seed = 0; seed < 3; ++seed) expected.push_back(answers(seed));
    // All twelve slots exist before the first thread starts, and each thread writes just its own,
    // so no lock is needed. Growing the vector from the threads would be a data race.
    std::vector<std::vector<std::string>> results(12);
    std::vector<std::thread> threads;
    for (int i = 0; i < 12; ++i) threads.emplace_back([&, i] { results[std::size_t(i)] = answers(i); });
    for (std::thread& thread : threads) thread.join();
    // The seed enters the answers as its remainder by 3, so threads 0, 3, 6 and 9 ask the same
    // questions and share one expected list. The joins above must come first, or results could be
    // read while still being written.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(results[std::size_t(i)], expected[std::size_t(i % 3)]) << "thread " << i;
}

}  // namespace
