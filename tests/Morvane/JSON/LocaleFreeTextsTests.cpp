#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/DecimalText.h"
#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Logic/CalendarLogic/ScheduleFormat.h"
#include "Morvane/Logic/GPAEngine/GradePoints.h"
#include "Morvane/Logic/WebURL/WebURL.h"
#include "tests/support/fixtures/ProcessLocale.h"
#include "tests/support/fixtures/SameDouble.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/ToFixedOracle.h"

// The core's texts for machines, with the whole process in a locale a desktop puts it in: each
// gives node's answer (JavaScript's semantics never follow the student's language), the same
// as under "C".
namespace morvane {
namespace {

using CalendarLogic::toFixed1;
using testsupport::ProcessLocale;

using testsupport::doubleFromHex;

// Runs `check` in each locale that writes a decimal comma, and in Turkish (which does too).
void inEachLocale(const std::function<void()>& check) {
    std::vector<std::string> names(std::begin(testsupport::kDecimalCommaLocales),
                                   std::end(testsupport::kDecimalCommaLocales));
    names.emplace_back(testsupport::kTurkishLocale);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ProcessLocale locale(name);
        ASSERT_TRUE(locale.set()) << "the build made no " << name << " in " << testsupport::localeDir();
        // The locale is in force: the C library's formatter writes its comma.
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 2.5);
        ASSERT_EQ(std::string(text), "2,5");
        check();
    }
}

TEST(LocaleFreeTexts, NumberTextsAndToFixedAreNodes) {
    const JSONValue fixture = JSONParser::parse(testsupport::readFile(testsupport::fixture("json/js_numbers.json")));
    inEachLocale([&] {
        for (const JSONValue& c : *fixture["numberStrings"]->arrayValue()) {
            const auto& fields = *c.arrayValue();
            EXPECT_EQ(jsNumberString(doubleFromHex(*fields[0].stringValue())), *fields[1].stringValue());
        }
        for (const JSONValue& c : *fixture["toFixed"]->arrayValue()) {
            const auto& fields = *c.arrayValue();
            const double x = doubleFromHex(*fields[0].stringValue());
            EXPECT_EQ(JSNumber::toFixed(x, std::int64_t(*fields[1].numberValue())), *fields[2].stringValue())
                << *fields[0].stringValue();
        }
        // String(x) of fractions and toFixed's, as node writes them.
        EXPECT_EQ(jsNumberString(0.1 + 0.2), "0.30000000000000004");
        EXPECT_EQ(jsNumberString(-2.5), "-2.5");
        EXPECT_EQ(jsNumberString(1.5e-7), "1.5e-7");
        EXPECT_EQ(JSNumber::toFixed(2.5, 1), "2.5");
        EXPECT_EQ(JSNumber::toFixed(1.005, 2), "1.00");
        EXPECT_EQ(JSNumber::toFixed(0.000001, 7), "0.0000010");
    });
}

// toFixed(1) against node's committed answers: the text and the number read back from it.
TEST(LocaleFreeTexts, ToFixedOneIsNodes) {
    const std::string lines = testsupport::readFile(testsupport::fixture("calendar/tofixed1.tsv"));
    inEachLocale([&] {
        EXPECT_EQ(testsupport::compareToFixed(lines), 2000u);
        EXPECT_EQ(toFixed1(2.5), 2.5);
        EXPECT_TRUE(std::signbit(toFixed1(-0.04)));
    });
}

TEST(LocaleFreeTexts, GradeTextsKeepTheirPoint) {
    inEachLocale([] {
        EXPECT_EQ(GPAEngine::scaleLabel(GPAEngine::normalize(GPAEngine::builtinProfile("general-4"))), "4.0 scale");
        EXPECT_EQ(GPAEngine::scaleLabel(GPAEngine::normalize(GPAEngine::builtinProfile("legacy-v1"))), "4.33 scale");
        EXPECT_EQ(GPAEngine::fmt(3.456), "3.46");
        EXPECT_EQ(GPAEngine::fmt(0.125), "0.13");
    });
}

// Numbers read from text and written as JSON: a comma is never a decimal point.
TEST(LocaleFreeTexts, NumbersReadAndWrittenAsJavaScriptDoes) {
    inEachLocale([] {
        EXPECT_EQ(JS::toNumber(JSONValue(std::string("2.5"))), 2.5);
        EXPECT_EQ(JS::toNumber(JSONValue(std::string(" -1.25e2 "))), -125);
        EXPECT_TRUE(std::isnan(JS::toNumber(JSONValue(std::string("2,5")))));
        const JSONValue parsed = JSONParser::parse("[0.1,2.5,-1e-7]");
        EXPECT_EQ((*parsed.arrayValue())[1].numberValue(), 2.5);
        std::string out;
        JSONWriter::write(parsed, out);
        EXPECT_EQ(out, "[0.1,2.5,-1e-7]");
        EXPECT_EQ(JS::toString(JSONValue(0.5)), "0.5");
    });
}

TEST(LocaleFreeTexts, DecimalTextIsTheCLocales) {
    struct Case {
        double x;
        const char *fixed3, *significant6, *significant15;
    };
    const Case cases[] = {
        {29.76, "29.760", "29.76", "29.76"}, {12, "12.000", "12", "12"},
        {0.1 + 0.2, "0.300", "0.3", "0.3"},  {-0.0005, "-0.001", "-0.0005", "-0.0005"},
        {1e-7, "0.000", "1e-07", "1e-07"},   {1234567.5, "1234567.500", "1.23457e+06", "1234567.5"},
    };
    inEachLocale([&] {
        for (const Case& c : cases) {
            EXPECT_EQ(decimal::fixed(c.x, 3), c.fixed3) << c.x;
            EXPECT_EQ(decimal::significant(c.x, 6), c.significant6) << c.x;
            EXPECT_EQ(decimal::significant(c.x, 15), c.significant15) << c.x;
            EXPECT_EQ(decimal::read(decimal::significant(c.x, 17)), c.x);  // 17 digits read back exactly
        }
        EXPECT_EQ(decimal::fixed(2.5, 0), "2");  // ties to even on the exact value, as printf
        const std::optional<double> negativeZero = decimal::read("-0.0");
        ASSERT_TRUE(negativeZero);
        EXPECT_TRUE(std::signbit(*negativeZero));
        for (const char* refused : {"2,5", "", "+1", " 1", "1 ", "1.5px", "1e400", "1e-400", "0x10"})
            EXPECT_EQ(decimal::read(refused), std::nullopt) << refused;
        // What from_chars takes beside decimals: the infinities and NaN, in any case.
        EXPECT_EQ(decimal::read("-Infinity"), -HUGE_VAL);
        EXPECT_EQ(decimal::read("INF"), HUGE_VAL);
        const std::optional<double> notANumber = decimal::read("nan");
        ASSERT_TRUE(notANumber);
        EXPECT_TRUE(std::isnan(*notANumber));
    });
}

// The cloud's services send a "+" and numbers beyond a double's range, which a reading asked for
// the nearest double takes; what no reading takes stays refused.
TEST(LocaleFreeTexts, DecimalTextsEdgesReadAsTheNearestDouble) {
    const std::pair<const char*, double> nearest[] = {
        {"+1.5", 1.5},        {"+0", 0},     {"1e400", HUGE_VAL}, {"-1e400", -HUGE_VAL},
        {"+1e400", HUGE_VAL}, {"1e-400", 0}, {"-1e-400", -0.0},   {"0.000000000000000000001e330", HUGE_VAL},
        {"+inf", HUGE_VAL}};
    for (const auto& [text, number] : nearest) {
        const std::optional<double> read = decimal::read(text, decimal::Edges::nearest);
        ASSERT_TRUE(read) << text;
        EXPECT_TRUE(testsupport::sameDouble(*read, number)) << text;
        EXPECT_EQ(decimal::read(text), std::nullopt) << text;
    }
    for (const char* refused : {"+", "++1", "+-1", "-+1", " +1", "+ 1", "1e400x", ""})
        EXPECT_EQ(decimal::read(refused, decimal::Edges::nearest), std::nullopt) << refused;
}

// JSON's white space is four bytes; the URL standard's (and base64 decoding's) adds the form feed.
TEST(LocaleFreeTexts, ASCIISpaceIsJSONsOrTheURLStandards) {
    for (char c : {' ', '\t', '\n', '\r'}) {
        EXPECT_TRUE(ascii::isJSONSpace(c)) << c;
        EXPECT_TRUE(ascii::isURLSpace(c)) << c;
    }
    EXPECT_FALSE(ascii::isJSONSpace('\f'));
    EXPECT_TRUE(ascii::isURLSpace('\f'));
    for (int c : {int('\v'), 0xA0, 0x85, 0, -1, int('x')}) {
        EXPECT_FALSE(ascii::isJSONSpace(c)) << c;
        EXPECT_FALSE(ascii::isURLSpace(c)) << c;
    }
}

// Turkish lowers "I" to a dotless "ı" and raises "i" to "İ": the ASCII rules never do.
TEST(LocaleFreeTexts, ASCIICaseRulesIgnoreTurkish) {
    ProcessLocale locale(testsupport::kTurkishLocale);
    ASSERT_TRUE(locale.set()) << "the build made no tr_TR.UTF-8 in " << testsupport::localeDir();
    EXPECT_EQ(ascii::lowered("GIF MAILTO Dİ"), "gif mailto d\u0130");
    EXPECT_TRUE(ascii::equalsCaseless("FILE", "file"));
    EXPECT_TRUE(ascii::equalsCaseless("Dark", "dARK"));
    EXPECT_FALSE(ascii::equalsCaseless("f\u0131le", "file"));
    EXPECT_EQ(ascii::toLower(u'I'), u'i');
    EXPECT_EQ(ascii::toLower(U'\u0130'), U'\u0130');
    EXPECT_EQ(ascii::uppered("vevent dı i"), "VEVENT D\u0131 I");
    EXPECT_EQ(ascii::toUpper(u'i'), u'I');
    EXPECT_EQ(ascii::toUpper(U'\u0131'), U'\u0131');
    EXPECT_TRUE(ascii::isUpper('I') && ascii::isLower('i'));
    EXPECT_FALSE(ascii::isUpper(0xC4) || ascii::isLower(0xB1) || ascii::isUpper(-1) || ascii::isLower('['));
    // A scheme and a host in capitals read as the URL standard says.
    EXPECT_EQ(WebURL::filePath("FILE:///TMP/INDEX.HTML"), "/TMP/INDEX.HTML");
    const auto host = WebURL::parse("HTTP://WIKI.EXAMPLE/");
    ASSERT_TRUE(host);
    EXPECT_EQ(host->href(), "http://wiki.example/");
}

}  // namespace
}  // namespace morvane
