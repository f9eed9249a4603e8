/*
 * Compares the study plan logic with answers recorded from a Node script, which serves as the
 * oracle. One checker walks the sections of an oracle document: number parsing, minimum and
 * maximum, duration text, done minutes, then session order and count. It runs on the committed
 * fixture and, where node is installed, on fresh output made with another seed. Numbers travel as
 * text where negative zero or NaN must survive. The last test covers digit runs too long for a
 * double.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/StudyPlans/StudyPlans.h"
#include "tests/support/fixtures/TestContext.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

namespace morvane::StudyPlans {
namespace {

// A number as the oracle writes it: String(x), with "-0" for negative zero.
std::string numberText(double x) {
    // JavaScript's String(-0) is "0", so the sign is tested first. Comparing texts also lets an
    // expected NaN match, which a comparison of doubles would fail.
    return x == 0 && std::signbit(x) ? "-0" : jsNumberString(x);
}
double numberOf(const JSONValue& text) {
    return text::equal(*text.stringValue(), "-0") ? -0.0 : JS::toNumber(text);
}

std::string tagsOf(const JSONValue::Array& records) {
    std::string tags;
    for (const JSONValue& record : records) tags += JS::toString(record["tag"]) + " ";
    return tags;
}

std::string tagsOf(const JSONValue& expected) {
    std::string tags;
    for (const JSONValue& tag : *expected.arrayValue()) tags += JS::toString(tag) + " ";
    return tags;
}

// Checks every answer of one oracle output; the sort orders under New York time.
void checkAgainst(const JSONValue& oracle) {
    for (const JSONValue& c : *oracle["parseInt"]->arrayValue()) {
        const std::string& text = *(*c.arrayValue())[0].stringValue();
        SCOPED_TRACE("parseInt " + c.description());
        EXPECT_EQ(numberText(jsParseInt(text)), *(*c.arrayValue())[1].stringValue());
    }
    for (const JSONValue& c : *oracle["minMax"]->arrayValue()) {
        SCOPED_TRACE("min/max " + c.description());
        std::vector<double> xs;
        for (const JSONValue& x : *(*c.arrayValue())[0].arrayValue()) xs.push_back(numberOf(x));
        EXPECT_EQ(numberText(jsMin(xs)), *(*c.arrayValue())[1].stringValue());
        EXPECT_EQ(numberText(jsMax(xs)), *(*c.arrayValue())[2].stringValue());
    }
    for (const JSONValue& c : *oracle["fmtDurNumbers"]->arrayValue()) {
        SCOPED_TRACE("fmtDur " + c.description());
        EXPECT_EQ(fmtDur(numberOf((*c.arrayValue())[0])), *(*c.arrayValue())[1].stringValue());
    }
    for (const JSONValue& c : *oracle["fmtDurValues"]->arrayValue()) {
        SCOPED_TRACE("fmtDur " + c.description());
        const JSONValue& value = (*c.arrayValue())[0];
        // JSON cannot hold undefined, so an object with an "absent" key stands for a missing
        // operand, which is a different case from null.
        const bool absent = value.isObject() && value["absent"];
        EXPECT_EQ(absent ? fmtDur(JS::Operand(std::nullopt)) : fmtDur(JS::Operand(value)),
                  *(*c.arrayValue())[1].stringValue());
    }
    for (const JSONValue& c : *oracle["done"]->arrayValue()) {
        SCOPED_TRACE("done " + c.description());
        const JSONValue::Array& row = *c.arrayValue();
        EXPECT_EQ(numberText(doneValue(*row[0].stringValue())), *row[2].stringValue());
        EXPECT_EQ(addDoneValue(*row[0].stringValue(), numberOf(row[1])), *row[3].stringValue());
    }
    // The same zone as the TZ given to the live node run below, so that local times mean the same
    // instant on both sides.
    const JSDate dates = testsupport::datesIn("America/New_York");
    for (const JSONValue& c : *oracle["sortCases"]->arrayValue()) {
        PlannerData data;
        data.set("assignments", *c["doc"]->operator[]("assignments"));
        data.set("plan", *c["doc"]->operator[]("plan"));
        // The expected side is a list of tags, so the check covers which records come back and in
        // what order.
        EXPECT_EQ(tagsOf(sessionsOf("p", data, dates)), tagsOf(*c["sessionsOf"]));
        EXPECT_EQ(tagsOf(planSessionsOfTree("p", data, dates)), tagsOf(*c["planSessionsOfTree"]));
        EXPECT_EQ(sessionCount("p", data, dates), std::ssize(*c["sessionsOf"]->arrayValue()));
    }
}

TEST(StudyPlansOracle, CommittedFixture) {
    const std::string text = testsupport::readFile(testsupport::fixture("studyplans/oracle.json"));
    ASSERT_FALSE(text.empty()) << "tests/fixtures/studyplans/oracle.json is missing";
    checkAgainst(JSONParser::parse(text));
}

TEST(StudyPlansOracle, LiveNodeWithAnotherSeed) {
    if (!testsupport::haveNode()) GTEST_SKIP() << "node is not installed";
    const auto output =
        testsupport::runCommand("TZ=America/New_York node " + testsupport::toolsDir() + "/studyplans_oracle.js 977");
    ASSERT_TRUE(output);
    checkAgainst(JSONParser::parse(*output));
}

TEST(StudyPlansOracle, EnormousDigitRunsOverflowToInfinity) {
    const std::string run(10000, '7');
    EXPECT_EQ(jsParseInt(run), std::numeric_limits<double>::infinity());
    // The ideographic space is skipped, the sign is kept and the x ends the digits; 10000 sevens
    // are far beyond the largest double, about 1.8e308.
    EXPECT_EQ(jsParseInt("\u3000-" + run + "x"), -std::numeric_limits<double>::infinity());
    // Parsing stops at the point, so the long run behind it has no effect.
    EXPECT_EQ(jsParseInt("0." + run), 0);
}

}  // namespace
}  // namespace morvane::StudyPlans
