/*
 * Checks how a percentage becomes a letter, points, a colour and finally a GPA, with expected
 * values written out by hand or read from a recorded fixture. Inputs go in as JSON text, so texts,
 * lists, booleans and nulls pass through the same number reading as real grades. Each profile is
 * normalised before use, because the grading calls take a normalised Profile rather than raw JSON.
 * The tests build up from rounding and banding one score, through course-type bonuses and caps for
 * one class, to averages over several classes and their printed form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/GPAEngine/GradePoints.h"
#include "tests/support/fixtures/DocumentText.h"
#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/TestData.h"

using namespace morvane;
using testsupport::json;

namespace {

// Joins the two steps the tests need: fetching the raw table entry by id and normalising it into
// the typed Profile that the grading calls accept.
GPAEngine::Profile builtin(std::string_view id) {
    return GPAEngine::normalize(GPAEngine::builtinProfile(id));
}

}  // namespace

// Runs three lookups on the same score and profile, so letter, points and colour must agree on one
// band. A score that cannot be read as a number gives a dash, 0 points and no colour, which is
// distinct from a real F with its own colour.
TEST(GradePoints, PercentagesBandUnderEachBuiltinScale) {
    struct Case {
        const char* profile;
        const char* pct;  // JSON text
        const char* letter;
        double points;
        const char* color;  // nullptr: none
    };
    // Rows sit on both sides of a band edge: 59.5 rounds to 60 and earns a D-, and 92.5 is an A
    // where 92.4 stays an A-. Scores outside 0 to 100 still land in the lowest or the top band.
    // Loose values follow JavaScript number conversion, so [77] counts as 77 and true as 1, while
    // an empty text or a two-item list counts as no grade.
    const Case cases[] = {
        {"general-4", "92.5", "A", 4, "#16A34A"},
        {"general-4", "92.4", "A-", 3.7, "#16A34A"},
        {"general-4", "59.5", "D-", 0.7, "#EA580C"},
        {"general-4", "-5", "F", 0, "#DC2626"},
        {"general-4", "150", "A+", 4, "#059669"},
        {"general-4", "98", "A+", 4, "#059669"},
        {"general-4", "94", "A", 4, "#16A34A"},
        {"general-4", "50", "F", 0, "#DC2626"},
        {"general-4", R"("88.7")", "B+", 3.3, "#2563EB"},
        {"general-4", R"(" 90 ")", "A-", 3.7, "#16A34A"},
        {"general-4", "[77]", "C+", 2.3, "#D97706"},
        {"general-4", "true", "F", 0, "#DC2626"},
        {"general-4", R"("")", "\u2014", 0, nullptr},
        {"general-4", "null", "\u2014", 0, nullptr},
        {"general-4", "{}", "\u2014", 0, nullptr},
        {"general-4", R"("A")", "\u2014", 0, nullptr},
        {"general-4", "[1,2]", "\u2014", 0, nullptr},
        {"us-md-talvor", "92.5", "A", 4, "#16A34A"},
        {"us-md-talvor", "92.49", "A-", 3.67, "#16A34A"},
        {"us-md-talvor", "96.5", "A+", 4.33, "#059669"},
        {"us-md-mcps", "50", "E", 0, "#DC2626"},
        {"us-md-mcps", "89.5", "A", 4, "#16A34A"},
        {"us-nc", "69.4", "D", 1, "#EA580C"},
    };
    for (const Case& c : cases) {
        const GPAEngine::Profile profile = builtin(c.profile);
        const JSONValue pct = json(c.pct);
        // Names the failing row, since all rows share the same three expectations.
        SCOPED_TRACE(std::string(c.profile) + " " + c.pct);
        EXPECT_EQ(GPAEngine::letterGrade(pct, profile), c.letter);
        EXPECT_EQ(GPAEngine::gradePoints(pct, profile), c.points);
        // A null pointer in the table stands for an absent colour; it must be turned into nullopt
        // here, because building a std::string from a null pointer is not allowed.
        EXPECT_EQ(GPAEngine::gradeColor(pct, profile), c.color ? std::optional<std::string>(c.color) : std::nullopt);
    }
    EXPECT_EQ(GPAEngine::letterGrade(std::nullopt, builtin("general-4")), "\u2014");
    // The only band has no letter and is dropped, so the profile ends up with no bands. Lookup and
    // next step must then report nothing rather than reach into an empty list.
    const GPAEngine::Profile empty = GPAEngine::normalize(json(R"({"letters":[{"min":1}]})"));
    EXPECT_EQ(GPAEngine::band(json("80"), empty), std::nullopt);
    EXPECT_EQ(GPAEngine::nextGradeStep(json("80"), empty), std::nullopt);
    // A family without a colour takes the "F" colour; a lone "+" band in a one-band scale is no top band;
    // the family is the first letter upper-cased.
    const GPAEngine::Profile odd =
        GPAEngine::normalize(json(R"({"letters":[{"letter":"b+","min":50},{"letter":"Q","min":0}]})"));
    EXPECT_EQ(GPAEngine::gradeColor(json("10"), odd), "#DC2626");
    EXPECT_EQ(GPAEngine::gradeColor(json("60"), odd), "#059669");
    const GPAEngine::Profile lower = GPAEngine::normalize(json(R"({"letters":[{"letter":"b+","min":0}]})"));
    EXPECT_EQ(GPAEngine::gradeColor(json("60"), lower), "#2563EB");
}

// Covers the tolerance that keeps floating-point noise from moving a score across a whole number,
// and the distance to the next letter, which has to take the profile's rounding into account.
TEST(GradePoints, RoundingEpsilonsAndSteps) {
    // A real excess such as 0.01 rounds up to 90, but an excess of 0.0000000005 is treated as
    // noise and stays at 89. Rounding down mirrors this: 89.9999999995 counts as 90, while 89.99
    // falls to 89.
    EXPECT_EQ(GPAEngine::roundPct(89.01, "up"), 90);
    EXPECT_EQ(GPAEngine::roundPct(89.0000000005, "up"), 89);
    EXPECT_EQ(GPAEngine::roundPct(89.9999999995, "down"), 90);
    EXPECT_EQ(GPAEngine::roundPct(89.99, "down"), 89);
    EXPECT_EQ(GPAEngine::roundPct(89.99, "none"), 89.99);
    // An unknown rounding mode leaves the number as it is, just like "none".
    EXPECT_EQ(GPAEngine::roundPct(89.5, "bogus"), 89.5);

    const GPAEngine::Profile general = builtin("general-4");
    // The A- band starts at 90, which nearest rounding reaches from 89.5, so 88.7 needs 0.8 more.
    // From 89.48 the gap is only 0.02, and it is shown as 0.1 because steps are rounded up to a
    // tenth; a smaller figure would promise too little.
    EXPECT_EQ(GPAEngine::nextGradeStep(json("88.7"), general), (GPAEngine::GradeStep{0.8, "A-"}));
    EXPECT_EQ(GPAEngine::nextGradeStep(json("89.48"), general), (GPAEngine::GradeStep{0.1, "A-"}));
    // 97 is already in the top band, so there is no next step; an unreadable score has none
    // either.
    EXPECT_EQ(GPAEngine::nextGradeStep(json("97"), general), std::nullopt);
    EXPECT_EQ(GPAEngine::nextGradeStep(json("null"), general), std::nullopt);
    EXPECT_EQ(GPAEngine::nextGradeStep(json("\"x\""), general), std::nullopt);
    const GPAEngine::Profile up = GPAEngine::normalize(json(R"({"rounding":"up"})"));
    // Rounding up leaves exactly 89 at 89, so one more point from 88 is not enough. The score must
    // pass 89, and the next tenth makes the step 1.1.
    EXPECT_EQ(GPAEngine::nextGradeStep(json("88"), up), (GPAEngine::GradeStep{1.1, "A-"}));
}

// Recorded from node: Math.ceil, Math.round and Math.floor with the epsilons, and the step
// to the next letter under "general-4" and "us-md-talvor".
TEST(GradePoints, RoundingAndStepsMatchJavaScript) {
    const JSONValue cases = json(testsupport::readFile(testsupport::fixture("grades/rounding.json")));
    ASSERT_TRUE(cases.isArray());
    // Stops a truncated or empty fixture from passing because the loop had nothing to compare.
    ASSERT_GT(cases.arrayValue()->size(), 300u);
    const GPAEngine::Profile general = builtin("general-4");
    const GPAEngine::Profile talvor = builtin("us-md-talvor");
    // Brings a step into the fixture's form, an object with pts before label, or the text null
    // when there is none, so both sides can be compared as text.
    const auto stepText = [](const std::optional<GPAEngine::GradeStep>& step) {
        return step ? JSONValue(JSONObject{{"pts", step->pts}, {"label", step->label}}).description() : "null";
    };
    for (const JSONValue& c : *cases.arrayValue()) {
        SCOPED_TRACE(c.description());
        const double pct = *c["pct"]->numberValue();
        EXPECT_EQ(GPAEngine::roundPct(pct, "up"), *c["up"]->numberValue());
        EXPECT_EQ(GPAEngine::roundPct(pct, "nearest"), *c["nearest"]->numberValue());
        EXPECT_EQ(GPAEngine::roundPct(pct, "down"), *c["down"]->numberValue());
        EXPECT_EQ(stepText(GPAEngine::nextGradeStep(JSONValue(pct), general)), c["plusMinusStep"]->description());
        EXPECT_EQ(stepText(GPAEngine::nextGradeStep(JSONValue(pct), talvor)), c["halfPointStep"]->description());
    }
}

// Separates the bonus a class really receives from the one its type offers. The minimum letter is
// checked against the letter earned, then the bonus is added, and the caps limit the unweighted
// and weighted points.
TEST(GradePoints, CourseTypeBonusesMinimumLettersAndCaps) {
    struct Case {
        const char* profile;
        double pct;
        const char* type;  // JSON text
        const char* letter;
        // The bonus after the minimum-letter check, so it can be 0 for a type that normally
        // carries one.
        double bonus;
        double weighted;
        const char* typeId;
        bool known;
    };
    // Under us-md-mcps an honors B gives 3 + 1 = 4, but an honors C loses the bonus and stays at
    // 2, while an ap C still gets 3. A type the profile lacks keeps its id, adds nothing and is
    // marked unknown; null and 0 fall back to "standard".
    const Case cases[] = {
        {"us-md-mcps", 85, R"("honors")", "B", 1, 4, "honors", true},
        {"us-md-mcps", 75, R"("honors")", "C", 0, 2, "honors", true},
        {"us-md-mcps", 75, R"("ap")", "C", 1, 3, "ap", true},
        {"us-md-mcps", 65, R"("ap")", "D", 0, 1, "ap", true},
        {"uc-admissions", 65, R"("honors")", "D", 0, 1, "honors", true},
        {"uc-admissions", 72, R"("honors")", "C", 1, 3, "honors", true},
        {"us-fl-2026", 95, R"("ap")", "A", 1, 5, "ap", true},
        {"us-fl-2026", 95, R"("honors")", "A", 0.5, 4.5, "honors", true},
        {"general-4", 95, R"("ib")", "A", 0, 4, "ib", false},
        {"general-4", 95, "null", "A", 0, 4, "standard", true},
        {"general-4", 95, "0", "A", 0, 4, "standard", true},
        {"general-4", 91, R"("ap")", "A-", 1, 4.7, "ap", true},
        {"us-md-talvor", 91, R"("honors")", "A-", 0.33, 4, "honors", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + std::to_string(c.pct) + " " + c.type);
        const auto points = GPAEngine::classPoints(JSONValue(c.pct), json(c.type), builtin(c.profile));
        ASSERT_TRUE(points);
        EXPECT_EQ(points->letter, c.letter);
        EXPECT_EQ(points->bonus, c.bonus);
        EXPECT_DOUBLE_EQ(points->weighted, c.weighted);
        // Holds for these rows because no unweighted cap cuts them; the capped profile further
        // down shows the two values parting.
        EXPECT_EQ(points->unweighted, points->points);
        EXPECT_EQ(points->courseType, c.typeId);
        EXPECT_EQ(points->typeKnown, c.known);
    }
    EXPECT_EQ(GPAEngine::classPoints(json("\"\""), std::nullopt, builtin("general-4")), std::nullopt);
    // A minimum letter that names no band restricts nothing; caps apply to both sides.
    const GPAEngine::Profile capped = GPAEngine::normalize(json(
        R"({"letters":[{"letter":"A","min":90,"points":4},{"letter":"F","min":0,"points":0}],
            "courseTypes":{"x":{"bonus":2,"minLetter":"Z"}},"caps":{"unweighted":3.5,"weighted":"n/a"}})"));
    // The A is worth 4 and is held to 3.5 by the unweighted cap. The weighted cap "n/a" is not a
    // number, and limiting 4 + 2 with it gives NaN instead of silently ignoring the cap.
    const auto points = GPAEngine::classPoints(JSONValue(95), json("\"x\""), capped);
    ASSERT_TRUE(points);
    EXPECT_EQ(points->bonus, 2);
    EXPECT_EQ(points->unweighted, 3.5);
    EXPECT_TRUE(std::isnan(points->weighted));
    EXPECT_EQ(GPAEngine::weightedMax(builtin("us-fl-2026")), 5);
    EXPECT_EQ(GPAEngine::weightedMax(builtin("general-4")), 5);
    EXPECT_EQ(GPAEngine::weightedMax(builtin("us-md-talvor")), 5);
}

// Only classes with a readable overall grade enter the count and the divisor, so blank or odd
// entries cannot pull the average down.
TEST(GradePoints, AveragesOverTheGradedClasses) {
    const JSONValue grades = json(R"({
        "math":{"overall":95,"courseType":"ap"},
        "bio":{"overall":"85.2","courseType":"honors"},
        "art":{"overall":null},"pe":{"overall":""},"gym":{"overall":"fast"},
        "hist":{"overall":72},"odd":5,"none":{}})");
    const GPAEngine::Profile general = builtin("general-4");
    const GPAEngine::Result all = GPAEngine::calculate(grades, std::nullopt, general, std::nullopt);
    ASSERT_EQ(all.count, 3);
    EXPECT_EQ(all.rows[0].classId, "math");
    EXPECT_EQ(all.rows[1].pct, 85.2);
    EXPECT_EQ(all.rows[2].classId, "hist");
    // 95 gives 4, 85.2 gives 3 and 72 gives 1.7, so 8.7 / 3 = 2.9. With 1 for ap and 0.5 for
    // honors the weighted sum is 10.2, which gives 3.4.
    EXPECT_DOUBLE_EQ(*all.unweighted, (4 + 3 + 1.7) / 3);
    EXPECT_DOUBLE_EQ(*all.weighted, (5 + 3.5 + 1.7) / 3);
    EXPECT_TRUE(all.hasWeighted);
    EXPECT_EQ(all.unweightedText, "2.90");
    EXPECT_EQ(all.weightedText, "3.40");
    EXPECT_EQ(all.headlineText(), "3.40");
    // The headline follows the weighted average when weighting applies, and the unweighted one
    // otherwise, as the unknown-type case below shows.
    EXPECT_EQ(all.headline(), all.weighted);

    // The order list both selects and sorts the rows: an id without a grade entry and a non-text
    // item are skipped, and bio is left out because it is not listed. With neither profile nor
    // settings the default profile is used.
    const GPAEngine::Result ordered =
        GPAEngine::calculate(grades, JSONValue::Array{"hist", "missing", "math", 5}, std::nullopt, std::nullopt);
    ASSERT_EQ(ordered.count, 2);
    EXPECT_EQ(ordered.rows[0].classId, "hist");
    EXPECT_EQ(ordered.rows[1].classId, "math");
    EXPECT_EQ(ordered.profile.id(), "general-4");

    // The profile comes from the grade settings when none is given.
    const GPAEngine::Result nc =
        GPAEngine::calculate(grades, std::nullopt, std::nullopt, json(R"({"country":"US","region":"NC"})"));
    EXPECT_EQ(nc.profile.id(), "us-nc");
    EXPECT_EQ(nc.unweightedText, "3.0000");

    // Weighting counts the course type's own bonus, also where the class lost it.
    const GPAEngine::Result mcps = GPAEngine::calculate(json(R"({"c":{"overall":75,"courseType":"honors"}})"),
                                                        std::nullopt, builtin("us-md-mcps"), std::nullopt);
    EXPECT_TRUE(mcps.hasWeighted);
    EXPECT_EQ(mcps.rows[0].points.bonus, 0);
    const GPAEngine::Result unknownType =
        GPAEngine::calculate(json(R"({"c":{"overall":75,"courseType":"ib"}})"), std::nullopt, general, std::nullopt);
    // No bonus is on offer for "ib" in this profile, so the result is not weighted and the
    // headline shows the plain 2.00 of a C.
    EXPECT_FALSE(unknownType.hasWeighted);
    EXPECT_EQ(unknownType.headlineText(), "2.00");

    for (const char* none : {"{}", "null", "[]", R"({"a":{"overall":null}})"}) {
        const GPAEngine::Result empty = GPAEngine::calculate(json(none), std::nullopt, general, std::nullopt);
        EXPECT_EQ(empty.count, 0) << none;
        // Without graded classes the averages and texts stay unset instead of becoming 0, which
        // would read as a failing GPA.
        EXPECT_FALSE(empty.unweighted || empty.weighted || empty.unweightedText || empty.headline() ||
                     empty.hasWeighted);
    }
}

// Checks number texts that plain printf formatting would get wrong, and the scale label taken from
// the highest band.
TEST(GradePoints, FormattingAndScaleLabels) {
    const GPAEngine::Profile nc = builtin("us-nc");
    const GPAEngine::Profile general = builtin("general-4");
    EXPECT_EQ(GPAEngine::fmt(3.456789, nc), "3.4568");
    EXPECT_EQ(GPAEngine::fmt(3.456, general), "3.46");
    EXPECT_EQ(GPAEngine::fmt(3, general), "3.00");
    EXPECT_EQ(GPAEngine::fmt(0.125, general), "0.13");  // halves round up first: printf alone says 0.12
    // A negative zero, given or produced by rounding -0.004, must print without its minus sign.
    EXPECT_EQ(GPAEngine::fmt(-0.0, general), "0.00");
    EXPECT_EQ(GPAEngine::fmt(-0.004, general), "0.00");
    EXPECT_EQ(GPAEngine::fmt(-1.005), "-1.00");
    EXPECT_EQ(GPAEngine::fmt(std::nullopt, general), std::nullopt);
    EXPECT_EQ(GPAEngine::fmt(std::nan(""), general), std::nullopt);
    EXPECT_EQ(GPAEngine::fmt(2.5), "2.50");
    // At precision 0 the text holds all 309 digits of 1e308, so the result must not be cut to a
    // small fixed buffer.
    EXPECT_EQ(GPAEngine::fmt(1e308, GPAEngine::normalize(json(R"({"precision":0})")))->size(), 309u);
    EXPECT_EQ(GPAEngine::scaleLabel(general), "4.0 scale");
    EXPECT_EQ(GPAEngine::scaleLabel(builtin("legacy-v1")), "4.33 scale");
    EXPECT_EQ(GPAEngine::scaleLabel(builtin("us-md-talvor")), "4.33 scale");
    const GPAEngine::Profile bare = GPAEngine::normalize(json(R"({"letters":[{"letter":""}],"courseTypes":{}})"));
    // The blank letter is dropped and no band is left; the maximum over nothing is negative
    // infinity, as with JavaScript's Math.max.
    EXPECT_EQ(GPAEngine::scaleMax(bare), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(GPAEngine::scaleLabel(bare), "-Infinity scale");
}
