#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "Morvane/Logic/Dates/JSDate.h"
#include "Morvane/Logic/Dates/V8DateParser.h"
#include "tests/Morvane/Logic/Dates/DateOracle.h"

namespace {

using morvane::JSDate;
using morvane::V8DateParser;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using namespace std::string_view_literals;

struct Case {
    std::string_view text;
    double expected;
};

void expectParses(const JSDate& dates, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const double parsed = V8DateParser::parse(c.text, dates);
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(parsed)) << parsed;
        } else {
            EXPECT_EQ(parsed, c.expected);
        }
    }
}

// Local times below are in New York, five hours behind UTC in March before the 8th.
TEST(V8DateParser, ISOForms) {
    const JSDate dates = dateoracle::datesIn("America/New_York");
    const double march5Local = 1772686800000;
    // clang-format off
    expectParses(dates, {
        {"2026-03-05", 1772668800000},  // date-only forms are UTC
        {"2026", 1767225600000},
        {"+002026-03-05", 1772668800000},
        {"2026-03-05T10:00", 1772722800000},  // date-times without offset are local
        {"2026-03-05T10:00Z", 1772704800000},
        {"2026-03-05T11:00+01:00", 1772704800000},
        {"2026-03-05T11:00+0100", 1772704800000},
        {"2026-03-05T10:00:00.123456Z", 1772704800123},
        {"2026-03-05 10:00", 1772722800000},  // the space hands the rest to the legacy loop
        {"2026-03-05T24:00", 1772773200000},
        {"2026-03-05T24:01", kNaN},
        {"2026-03-05T24:00:00.001", kNaN},
        {"2026-03-05T10:00UTC", kNaN},  // after a "T" only "Z" or an offset
        {"2026-13-05", kNaN},
        {"2026-02-30", 1772409600000},
        {"-000000-01-01", 978325200000},  // the signs are ignored: 1 January 2001, local
        {"foo 2026-03-05", march5Local},
        {"2026-03-05\0xyz"sv, 1772668800000},  // a 0 unit ends the text
    });
    // clang-format on
}

TEST(V8DateParser, LegacyForms) {
    const JSDate dates = dateoracle::datesIn("America/New_York");
    // clang-format off
    const double march5Local = 1772686800000;
    expectParses(dates, {
        {"Mar 5 2026", march5Local},
        {"5 Mar 2026", march5Local},
        {"2026 Mar 5", march5Local},
        {"March 5, 2026", march5Local},
        {"marzipan 5, 2026", march5Local},  // three letters name the month
        {"3/5/2026", march5Local},
        {"Mar 5", 983768400000},   // 5 March 2001
        {"Mar 2026", 1772341200000},
        {"Mar 5 26", march5Local},
        {"Mar 5 76", 194850000000},
        {"Thu, 05 Mar 2026 10:30:00 GMT+0100", 1772703000000},
        {"Mar 5 2026 10:30 EST", 1772724600000},
        {"Mar 5 2026 10:30 GMT-8", 1772735400000},
        {"Mar 5 2026 10:30 GMT+05:30", 1772686800000},
        {"Mar 5 2026 10:30 PM", 1772767800000},
        {"Mar 5 2026 12:15 AM", 1772687700000},
        {"Mar 5 2026 13:00 PM", kNaN},
        {"Mar 5 2026 10:30:15.5", 1772724615500},
        {"Mar 5 2026 10:30.5", kNaN},  // the 500 lands in the seconds
        {"(note) Mar 5 2026", march5Local},
        {"Mar 5 2026 (note (nested)) 10:30", 1772724600000},
        {"Thu Mar 05 2026 10:30:00 GMT-0500 (Eastern Standard Time)", 1772724600000},
        {"Mar 8 2026 2:30", 1772955000000},  // inside the gap: 03:30 EDT
        {"foo2026", kNaN},
        {"Mar 5 2026 foo", kNaN},
        {"", kNaN},
        {"   ", kNaN},
        {"10:30", kNaN},
        {"Mar", kNaN},
    });
    // clang-format on
}

// clang-format off
TEST(V8DateParser, NonASCIITextIsReadInUTF16Units) {
    const JSDate dates = dateoracle::datesIn("UTC");
    expectParses(dates, {
        {"\u00a0Mar\u30005\u20092026", 1772668800000},  // Unicode white space
        {"Mar 5 2026 \u65e5\u672c", kNaN},              // a word after a number
        {"\u65e5\u672c Mar 5 2026", 1772668800000},     // before the first number words are skipped
        {"\u2028Mar 5 2026", kNaN},                     // U+2028 is a word character: no month
        {"\U0001F600 Mar 5 2026", 1772668800000},
        {"\xFF Mar 5 2026", 1772668800000},             // ill-formed UTF-8 is U+FFFD, a word
        {"\xFF" "2026-03-05", kNaN},                    // a word touching the first number
    });
    // clang-format on
}
// clang-format off

TEST(V8DateParser, ExtremeInputGivesNaNOrATime) {
    const JSDate dates = dateoracle::datesIn("Europe/Berlin");
    expectParses(dates, {
        {"1234567890123 Mar 5", kNaN},  // nine significant digits: year 123456789 is out of range
        {"Mar 5 275760", 8639983407600000},
        {"Sep 13 275760 00:00 UTC", 8.64e15},
        {"Sep 13 275760 00:00:00.001 UTC", kNaN},
        {"Apr 20 -271821 UTC", kNaN},  // the minus is garbage after a number
        {"+275760-09-13T00:00:00.000Z", 8.64e15},
        {"-271821-04-20T00:00:00.000Z", -8.64e15},
        {"-271821-04-19T23:59:59.999Z", kNaN},
        {"Mar 5 2026 GMT+99999999:00", kNaN},
        {"((((((((((((((((((((Mar 5 2026", kNaN},
    });
    // clang-format on
    // The legacy loop keeps an offset's seconds in a 31-bit small integer, as the browser
    // engine does: 298262 hours is 2^30 seconds and more, rejected (node's 32-bit build takes it).
    EXPECT_TRUE(std::isnan(V8DateParser::parse("Mar 5 2026 GMT+298262:00", dates)));
    EXPECT_FALSE(std::isnan(V8DateParser::parse("Mar 5 2026 GMT+298261:00", dates)));
    const std::string longText(100000, '(');
    EXPECT_TRUE(std::isnan(V8DateParser::parse(longText + "2026-03-05", dates)));
}

}  // namespace
