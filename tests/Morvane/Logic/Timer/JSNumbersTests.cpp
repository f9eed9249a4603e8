// The timer's number helpers against node: the corpus of tools/timer_numbers_oracle.js,
// recorded in tests/fixtures/timer/js_numbers.json, and live on a larger random corpus.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/Timer/JSNumbers.h"
#include "tests/support/fixtures/SameDouble.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

using morvane::JSONValue;
namespace JS = morvane::JS;
using testsupport::sameDouble;

namespace {

// The oracle writes numbers JSON cannot hold as "NaN", "-0", "Infinity", "-Infinity".
double number(const JSONValue& value) {
    return JS::toNumber(value);
}

const JSONValue::Array& rows(const JSONValue& oracle, std::string_view key) {
    return *oracle[key]->arrayValue();
}
const JSONValue& cell(const JSONValue& row, std::size_t i) {
    return (*row.arrayValue())[i];
}
std::string text(const JSONValue& row, std::size_t i) {
    return *cell(row, i).stringValue();
}

// The identifier forms the timer builds: "d" + now in base 36 + digits 2 to 8 of a random
// number in base 36, and the 2-6 and 2-7 forms.
void expectIdentifiers(const JSONValue& oracle) {
    for (const JSONValue& row : rows(oracle, "ids")) {
        const double now = number(cell(row, 0)), r = number(cell(row, 1));
        SCOPED_TRACE(row.description());
        const std::string tail = JS::toString(r, 36);
        EXPECT_EQ("d" + JS::toString(now, 36) + JS::slice(tail, 2, 8), text(row, 2));
        EXPECT_EQ(JS::slice(tail, 2, 6), text(row, 3));
        EXPECT_EQ(JS::slice(tail, 2, 7), text(row, 4));
    }
}

void expectAgreesWithNode(const JSONValue& oracle) {
    for (const JSONValue& row : rows(oracle, "toString")) {
        const double value = number(cell(row, 0));
        const auto& expected = *cell(row, 1).arrayValue();
        for (int radix = 2; radix <= 36; ++radix) {
            SCOPED_TRACE(cell(row, 0).description() + " in radix " + std::to_string(radix));
            EXPECT_EQ(JS::toString(value, radix), *expected[static_cast<std::size_t>(radix - 2)].stringValue());
        }
    }
    for (const JSONValue& row : rows(oracle, "parseInt")) {
        SCOPED_TRACE(row.description());
        const double got = JS::parseInt(text(row, 0));
        EXPECT_TRUE(sameDouble(got, number(cell(row, 1)))) << got;
    }
    for (const JSONValue& row : rows(oracle, "minRem")) {
        SCOPED_TRACE(row.description());
        const double a = number(cell(row, 0)), b = number(cell(row, 1));
        EXPECT_TRUE(sameDouble(JS::min(a, b), number(cell(row, 2))));
        EXPECT_TRUE(sameDouble(JS::rem(a, b), number(cell(row, 3))));
    }
    expectIdentifiers(oracle);
}

}  // namespace

TEST(TimerJSNumbers, AgreeWithNodeOnRecordedCorpus) {
    const std::string recorded = testsupport::readFile(testsupport::fixture("timer/js_numbers.json"));
    ASSERT_FALSE(recorded.empty()) << "fixture timer/js_numbers.json is missing";
    const JSONValue oracle = morvane::JSONParser::parse(recorded);
    ASSERT_GT(rows(oracle, "toString").size(), 90u);
    ASSERT_GT(rows(oracle, "ids").size(), 20u);
    expectAgreesWithNode(oracle);
}

TEST(TimerJSNumbers, AgreeWithNodeLive) {
    if (!testsupport::haveNode()) GTEST_SKIP() << "node is not installed";
    const auto output =
        testsupport::runCommand("node " + testsupport::toolsDir() + "/timer_numbers_oracle.js large 777");
    ASSERT_TRUE(output);
    expectAgreesWithNode(morvane::JSONParser::parse(*output));
}

TEST(TimerJSNumbers, RadixTextBeyondTwoToTheFiftyThreeIsWrittenDigitByDigit) {
    // The engine writes 2^60 + 256 in base 36 as "8rc4kbdvss80", a zero filled in below the
    // double's precision; here the last digit is the value's own.
    const std::string big = JS::toString(std::ldexp(1.0, 60) + 256, 36);
    EXPECT_EQ(big.substr(0, 10), "8rc4kbdvss");
    EXPECT_EQ(big.size(), 12u);
    EXPECT_EQ(big.back(), 'w');
    EXPECT_EQ(JS::toString(std::ldexp(1.0, 60), 2), "1" + std::string(60, '0'));
    EXPECT_EQ(JS::toString(-1e300, 36).substr(0, 8), "-fhgyjdf");
    EXPECT_EQ(JS::toString(1.7976931348623157e308, 2), std::string(53, '1') + std::string(971, '0'));
    // A fraction whose rounding carries into the integer part.
    EXPECT_EQ(JS::toString(0.9999999999999999, 2), "0.11111111111111111111111111111111111111111111111111111");
    EXPECT_EQ(JS::toString(1.9999999999999998, 4), "1.33333333333333333333333333");
}

TEST(TimerJSNumbers, ParseIntDeliberateDifferences) {
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"\u0085 12", 12},                                 // trimmed here; the engine gives NaN
        {"12\u0085", 12},     {"\uFEFF12", std::nan("")},  // not trimmed here; the engine gives 12
        {"\uFF11\uFF12", 12},                              // fullwidth digits read; the engine gives NaN
        {"0x\uFF21", 10},     {"-\uFF10", -0.0},
        {"\uFF10x1f", 0},  // a fullwidth zero does not open a hex literal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(sameDouble(JS::parseInt(std::string_view(c.text)), c.expected)) << JS::parseInt(c.text);
    }
    EXPECT_TRUE(std::isnan(JS::parseInt(std::nullopt)));
    EXPECT_TRUE(std::isnan(JS::parseInt("\xEF\xBF\xBD")));
}

TEST(TimerJSNumbers, SliceAndPadStart) {
    struct SliceCase {
        const char* text;
        std::int64_t start, end;
        const char* expected;
    };
    const SliceCase slices[] = {
        {"hello", -2, 3, "hel"},
        {"hello", 4, 2, ""},
        {"hello", 2, 99, "llo"},
        {"e\u0301a\u0301bc", 1, 3, "a\u0301b"},
        {"\U0001F1E9\U0001F1EAx", 0, 1, "\U0001F1E9\U0001F1EA"},
        {"", 0, 5, ""},
    };
    for (const SliceCase& c : slices) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(JS::slice(c.text, c.start, c.end), c.expected);
    }
    struct PadCase {
        double value;
        std::int64_t width;
        const char* expected;
    };
    const PadCase pads[] = {{7, 3, "007"},    {1234, 3, "1234"}, {-5, 3, "0-5"},
                            {0.5, 4, "00.5"}, {-0.0, 2, "00"},   {9, 0, "9"}};
    for (const PadCase& c : pads) EXPECT_EQ(JS::padStart(c.value, c.width), c.expected);
}
