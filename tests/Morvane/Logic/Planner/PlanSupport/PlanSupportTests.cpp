/*
 * Checks the planner's number, text, document and settings helpers against JavaScript behaviour.
 * Two tests replay rows of a recorded fixture, each row holding inputs followed by expected
 * results; the others state their expectations inline and lean towards odd input such as absent
 * values, NaN, negative zero and records of the wrong shape. The plan accessors are also checked
 * for leaving an unsuitable document untouched, by comparing its text before and after.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanConfig.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanData.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanFormat.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanJS.h"
#include "tests/support/fixtures/DocumentText.h"
#include "tests/support/fixtures/SameDouble.h"
#include "tests/support/fixtures/TestContext.h"
#include "tests/support/fixtures/TestData.h"

namespace morvane {
namespace {

using testsupport::json;

// The page's numbers as the oracle wrote them: "-0", "NaN", "Infinity" or a number text.
double numberFrom(const JSONValue& text) {
    const std::string t = *text.stringValue();
    // Answered before the general conversion, so the sign of zero does not depend on how that
    // conversion treats it.
    if (t == "-0") return -0.0;
    return JS::stringToNumber(t);
}

// Reads and parses the fixture afresh on each call; the tests index the result by helper name.
JSONValue oracle() {
    const std::string text = testsupport::readFile(testsupport::fixture("plan/plan_js.json"));
    EXPECT_FALSE(text.empty()) << "tests/fixtures/plan/plan_js.json is missing";
    return JSONParser::parse(text);
}

TEST(PlanJS, AgreesWithThePageOnIntegersClocksAndExtremes) {
    const JSONValue cases = oracle();
    for (const JSONValue& c : *cases["parseInts"]->arrayValue()) {
        SCOPED_TRACE(c.description());
        // A plain EXPECT_EQ could not do this job: NaN never equals itself, and -0.0 equals 0.0.
        testsupport::expectSameDouble(numberFrom((*c.arrayValue())[1]),
                                      PlanJS::parseInt(*(*c.arrayValue())[0].stringValue()));
    }
    for (const JSONValue& c : *cases["toMins"]->arrayValue()) {
        SCOPED_TRACE(c.description());
        testsupport::expectSameDouble(numberFrom((*c.arrayValue())[1]),
                                      PlanJS::toMin(*(*c.arrayValue())[0].stringValue()));
    }
    for (const JSONValue& c : *cases["minToHHMMs"]->arrayValue()) {
        SCOPED_TRACE(c.description());
        // Here the number text is the input and the clock text the expected result, so only the
        // first column goes through numberFrom.
        EXPECT_EQ(PlanJS::minToHHMM(numberFrom((*c.arrayValue())[0])), *(*c.arrayValue())[1].stringValue());
    }
    for (const JSONValue& c : *cases["maxMin"]->arrayValue()) {
        SCOPED_TRACE(c.description());
        std::vector<double> values;
        // The list members are texts too, because JSON numbers cannot express NaN or Infinity.
        // Column 1 holds the maximum and column 2 the minimum.
        for (const JSONValue& v : *(*c.arrayValue())[0].arrayValue()) values.push_back(numberFrom(v));
        testsupport::expectSameDouble(numberFrom((*c.arrayValue())[1]), PlanJS::maxOf(values));
        testsupport::expectSameDouble(numberFrom((*c.arrayValue())[2]), PlanJS::minOf(values));
    }
    for (const JSONValue& c : *cases["compares"]->arrayValue()) {
        SCOPED_TRACE(c.description());
        const auto& row = *c.arrayValue();
        // Both records start at 0, so the result can only come from comparing the day keys.
        const JSONValue a = JSONObject{{"dayKey", row[0]}, {"start", 0}};
        const JSONValue b = JSONObject{{"dayKey", row[1]}, {"start", 0}};
        EXPECT_EQ(PlanJS::dayThenStart(a, b), *row[2].numberValue());
    }
}

TEST(PlanJS, ValueFormsOrAndStartOrder) {
    // An absent value, null and true have no leading digits once turned into text, so parseInt
    // gives NaN. toMin differs below: an absent value counts as 0 minutes.
    testsupport::expectSameDouble(kNaN, PlanJS::parseInt(std::nullopt));
    testsupport::expectSameDouble(kNaN, PlanJS::parseInt(json("null")));
    testsupport::expectSameDouble(kNaN, PlanJS::parseInt(json("true")));
    EXPECT_EQ(PlanJS::parseInt(json("12.7")), 12);
    EXPECT_EQ(PlanJS::toMin(std::nullopt), 0);
    EXPECT_EQ(PlanJS::toMin(json("\"24:00\"")), 1440);

    // Counts calls of the fallback to show that orElse evaluates it lazily. 0 and NaN are falsy
    // and need it; -5 is truthy and does not, so three calls leave the count at 2.
    int evaluated = 0;
    const auto fifteen = [&] {
        ++evaluated;
        return 15;
    };
    EXPECT_EQ(PlanJS::orElse(0, fifteen), 15);
    EXPECT_EQ(PlanJS::orElse(kNaN, fifteen), 15);
    EXPECT_EQ(PlanJS::orElse(-5, fifteen), -5);
    EXPECT_EQ(evaluated, 2);
    // One NaN spoils the whole minimum wherever it stands, unlike a chain of std::min, whose
    // result depends on argument order.
    testsupport::expectSameDouble(kNaN, PlanJS::min(3, kNaN, 1));
    testsupport::expectSameDouble(-std::numeric_limits<double>::infinity(), PlanJS::max());
    // The remainder takes the sign of the dividend: -7 = 3 * -2 - 1, so the result is -1 and not
    // 2.
    testsupport::expectSameDouble(-1, PlanJS::mod(-7, 3));
    testsupport::expectSameDouble(kNaN, PlanJS::mod(7, 0));
    testsupport::expectSameDouble(-0.0, JS::ceil(-0.5));

    // UTF-16 order differs from UTF-8 byte order here. U+1F600 begins with the surrogate D83D,
    // which is below FF01, while its first UTF-8 byte F0 is above EF.
    EXPECT_TRUE(PlanJS::codeUnitLess("\U0001F600", "\uFF01"));
    EXPECT_FALSE(PlanJS::codeUnitLess("b", "B"));
    const JSONValue early = json(R"({"dayKey":"2025-10-02","start":540})");
    const JSONValue late = json(R"({"dayKey":"2025-10-02","start":600})");
    EXPECT_EQ(PlanJS::dayThenStart(early, late), -60);
    // With equal days the starts are subtracted, and a missing start makes that difference NaN
    // rather than -540.
    testsupport::expectSameDouble(kNaN, PlanJS::dayThenStart(early, json(R"({"dayKey":"2025-10-02"})")));
}

TEST(PlanFormat, DateStylesAgreeWithIntl) {
    const JSONValue cases = oracle();
    for (const JSONValue& c : *cases["styles"]->arrayValue()) {
        SCOPED_TRACE(c.description());
        // Columns are time zone, instant, long weekday, short weekday and month with day. The
        // combined styles have no column of their own and must equal two of these joined by a
        // comma and a space.
        const auto& row = *c.arrayValue();
        const JSDate dates = testsupport::datesIn(*row[0].stringValue());
        const double ms = numberFrom(row[1]);
        EXPECT_EQ(PlanFormat::date(ms, PlanFormat::Style::weekdayLong, dates), *row[2].stringValue());
        EXPECT_EQ(PlanFormat::date(ms, PlanFormat::Style::weekdayShort, dates), *row[3].stringValue());
        EXPECT_EQ(PlanFormat::date(ms, PlanFormat::Style::monthDay, dates), *row[4].stringValue());
        EXPECT_EQ(PlanFormat::date(ms, PlanFormat::Style::weekdayMonthDay, dates),
                  *row[2].stringValue() + ", " + *row[4].stringValue());
        EXPECT_EQ(PlanFormat::date(ms, PlanFormat::Style::shortWeekdayMonthDay, dates),
                  *row[3].stringValue() + ", " + *row[4].stringValue());
    }
}

TEST(PlanFormat, TextsOfLengthsNamesTypesAndFalsyDates) {
    // Minutes are rounded before being split into hours, so 59.5 becomes 60 and reads "1h" instead
    // of "60m". Negative and NaN lengths read as "0m".
    const struct {
        double minutes;
        const char* text;
    } lengths[] = {{59.5, "1h"}, {0.4, "0m"}, {-10, "0m"}, {61, "1h 1m"}, {120, "2h"}, {45, "45m"}, {kNaN, "0m"}};
    for (const auto& l : lengths) {
        SCOPED_TRACE(l.minutes);
        EXPECT_EQ(PlanFormat::dur(l.minutes), l.text);
    }
    EXPECT_EQ(PlanFormat::twoAndMore({}), "");
    EXPECT_EQ(PlanFormat::twoAndMore({"A"}), "A");
    EXPECT_EQ(PlanFormat::twoAndMore({"A", "B"}), "A and B");
    EXPECT_EQ(PlanFormat::twoAndMore({"A", "B", "C", "D"}), "A and B and 2 more");
    EXPECT_EQ(PlanFormat::typePlural(std::nullopt), "assignments");
    EXPECT_EQ(PlanFormat::typePlural(json("\"\"")), "assignments");
    EXPECT_EQ(PlanFormat::typePlural(json("null")), "assignments");
    EXPECT_EQ(PlanFormat::typePlural(json("\"quiz\"")), "quizzes");
    EXPECT_EQ(PlanFormat::typePlural(json("\"homework\"")), "homework");
    EXPECT_EQ(PlanFormat::typePlural(json("\"other\"")), "this type");
    EXPECT_EQ(PlanFormat::typePlural(json("\"test\"")), "tests");
    // 540 and 630 minutes both fall before noon, so AM is written once at the end; 690 to 735
    // crosses noon, so each end carries its own suffix.
    EXPECT_EQ(PlanFormat::timeRange(540, 630), "9:00 \u2013 10:30 AM");
    EXPECT_EQ(PlanFormat::timeRange(690, 735), "11:30 AM \u2013 12:15 PM");

    const JSDate dates = testsupport::datesIn("America/New_York");
    // Falsy values give empty text, so 0 is not shown as the epoch day. Truthy text that is no
    // date gives "Invalid Date" instead.
    for (const char* falsy : {"0", "\"\"", "null", "false"}) {
        EXPECT_EQ(PlanFormat::fmt(json(falsy), PlanFormat::Style::monthDay, dates), "");
        EXPECT_EQ(PlanFormat::fmtShort(json(falsy), dates), "");
    }
    EXPECT_EQ(PlanFormat::fmt(json("\"soon\""), PlanFormat::Style::weekdayLong, dates), "Invalid Date");
    EXPECT_EQ(PlanFormat::fmtShort(json("\"2025-03-05T12:00\""), dates), "Mar 5");
}

TEST(PlanData, PlanAccessorsNeedASessionsArray) {
    for (const char* plan : {"null", "{}", R"({"sessions":{}})", "[]"}) {
        SCOPED_TRACE(plan);
        PlannerData data;
        data.set("plan", json(plan));
        const std::string before = testsupport::documentText(data);
        EXPECT_FALSE(hasPlanArray(data));
        EXPECT_TRUE(planSessions(data).empty());
        // Neither the setter nor editPlan may create the missing array: the callback stays unrun
        // and the document text stays identical.
        setPlanSessions(data, {json("{}")});
        bool ran = false;
        editPlan(data, [&](JSONObject&) { ran = true; });
        EXPECT_FALSE(ran);
        EXPECT_EQ(testsupport::documentText(data), before);
    }
    PlannerData data;
    // Only the sessions value is replaced; the neighbouring keys and their order survive.
    data.set("plan", json(R"({"generatedAt":"x","sessions":[1],"stats":{}})"));
    setPlanSessions(data, {json(R"({"id":"s"})")});
    EXPECT_EQ(testsupport::keyText(data, "plan"), R"({"generatedAt":"x","sessions":[{"id":"s"}],"stats":{}})");
}

TEST(PlanData, AsgnValueIsStrictEquality) {
    PlannerData data;
    data.set("assignments", json(R"([5, {"title":"no id"}, {"id":7,"title":"seven"}, {"id":"7","title":"text"},
                                     {"id":null,"title":"null"}, {"id":[1],"title":"array"}])"));
    // "none" means no record matched, while "undefined" means a record matched but has no title.
    const auto titleOf = [&](JS::Operand id) {
        const auto found = asgnValue(data, id);
        return found ? JS::toString((*found)["title"]) : std::string("none");
    };
    EXPECT_EQ(titleOf(json("7")), "seven");
    EXPECT_EQ(titleOf(json("\"7\"")), "text");
    EXPECT_EQ(titleOf(json("null")), "null");
    EXPECT_EQ(titleOf(std::nullopt), "undefined");  // 5 is no object: its "id" is absent too
    // Arrays are compared by identity in strict equality, so an equal-looking [1] finds nothing.
    EXPECT_EQ(titleOf(json("[1]")), "none");
    EXPECT_EQ(assignmentList(data).size(), 6U);
    data.set("assignments", json("{}"));
    EXPECT_TRUE(assignmentList(data).empty());
}

TEST(PlanConfig, NumbersComeThroughWithoutBounds) {
    PlannerData data;
    // An empty document yields the defaults.
    EXPECT_EQ(PlanConfig(data).sessionMax(), 50);
    EXPECT_EQ(PlanConfig(data).testLeadDays(), 7);
    data.set("settings",
             json(R"({"planning":{"bufferMins":"abc","sessionMin":-5,"dailyCapMins":"90","horizonDays":null}})"));
    const PlanConfig config(data);
    // Present values are converted but not clamped or replaced by defaults: "abc" gives NaN, "90"
    // gives 90 and null gives 0.
    testsupport::expectSameDouble(kNaN, config.bufferMins());
    EXPECT_EQ(config.sessionMin(), -5);
    EXPECT_EQ(config.dailyCapMins(), 90);
    EXPECT_EQ(config.horizonDays(), 0);
    testsupport::expectSameDouble(kNaN, config.num("missing"));
}

}  // namespace
}  // namespace morvane
