/*
 * Pins the estimate of an assignment's minutes, and what is left of it, to worked numbers. The
 * figures build on each other: the raw estimate serves as the prior, earlier reports of the same
 * type and class pull it towards what was really needed, and preparation answers scale the result;
 * minutes logged by hand or in done plan sessions are then subtracted. Records are mostly parsed
 * from JSON text and placed in a small document, so that missing, mistyped and odd values reach
 * the operations as a stored document would hold them.
 */
#include "Morvane/Logic/Estimates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSONParser.h"
#include "tests/support/fixtures/DocumentText.h"
#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/TestData.h"

namespace morvane {
namespace {

using testsupport::documentWith;
using testsupport::json;

// Reports of one type in class "c", oldest first by "completedAt".
JSONValue::Array reports(std::string_view type, const std::vector<double>& minutes) {
    JSONValue::Array rows;
    // Row k gets the id "r" + k and day k + 1, padded to two digits so that text order is also
    // date order: "2025-01-9" would sort after "2025-01-10". More than 31 rows would run past the
    // end of January.
    for (std::size_t k = 0; k < minutes.size(); ++k) {
        rows.push_back(JSONObject{{"id", "r" + std::to_string(k)},
                                  {"type", type},
                                  {"classId", "c"},
                                  {"actualMinutes", minutes[k]},
                                  {"completedAt", "2025-01-" + std::string(k < 9 ? "0" : "") + std::to_string(k + 1)}});
    }
    return rows;
}

// Ids are given in their JSON form, quotes included, so the text "1" and the number 1 stay apart;
// "-" stands for a row without an id.
std::vector<std::string> idsOf(const std::vector<JSONValue>& rows) {
    std::vector<std::string> ids;
    for (const JSONValue& row : rows) ids.push_back(row["id"] ? row["id"]->description() : "-");
    return ids;
}

TEST(Estimates, RawIsTheOwnEstimateOrTheBaseByTypeAndPriority) {
    const struct {
        const char* record;  // nullptr: no record
        double minutes;
    } cases[] = {
        {R"({"type":"test","priority":"high"})", 160},  // 162 rounds to 160
        {R"({"type":"essay","priority":"high"})", 205},
        {R"({"type":"other","priority":"low"})", 25},  // 22.5 / 5 = 4.5 rounds up
        {R"({"type":"quiz","priority":"low"})", 35},
        {R"({"type":"project"})", 180},
        {R"({"type":"homework","priority":"none"})", 40},
        {R"({"type":"Test","priority":"high"})", 60},  // unknown type: 45 times 1.35
        {R"({"type":"test","priority":"urgent"})", 120},
        {R"({"type":null,"priority":["low"]})", 35},  // String(["low"]) is "low"
        {R"({})", 45},
        {nullptr, 45},
        {R"("test")", 45},
        {R"([{"type":"test"}])", 45},
        {R"({"type":"other","priority":"low","estMinutes":0})", 25},
        {R"({"type":"test","estMinutes":37.5})", 38},
        {R"({"type":"test","estMinutes":7})", 7},
        {R"({"type":"test","estMinutes":0.5})", 1},
        {R"({"type":"test","estMinutes":-5})", 120},
        {R"({"type":"test","estMinutes":"30"})", 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record ? c.record : "no record");
        // A null pointer becomes an absent optional, which is not the same input as a record
        // holding JSON null.
        EXPECT_EQ(Estimates::raw(c.record ? std::optional(json(c.record)) : std::nullopt), c.minutes);
    }
}

// The sign and kind of the value decide, not its size: 0.5 already counts as an own estimate,
// while the text "30" does not. An array is not searched for a record inside it.
TEST(Estimates, AutoUnlessTheRecordHoldsAPositiveFiniteEstimate) {
    const struct {
        const char* record;
        bool isAuto;
    } cases[] = {
        {R"({"estMinutes":0})", true},
        {R"({"estMinutes":-5})", true},
        {R"({"estMinutes":"30"})", true},
        {R"({"estMinutes":null})", true},
        {R"({})", true},
        {R"([{"estMinutes":30}])", true},
        {R"({"estMinutes":0.5})", false},
        {R"({"estMinutes":200})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(Estimates::isAuto(json(c.record)), c.isAuto);
    }
    EXPECT_TRUE(Estimates::isAuto(std::nullopt));
}

// The worked numbers: the blend of the prior (two reports' weight) with decayed, capped
// reports, and the estimate that scales it by the preparation factor.
TEST(Estimates, LearnedEstimatesBlendThePriorWithDecayedCappedReports) {
    // The expected values follow from weights that fall by 0.85 per step back from the newest
    // report. For 30, 60 and 90 the weights 0.7225, 0.85 and 1 average 63.24, shown as 65; with
    // the prior counted twice, (2 * 45 + 3 * 63.24) / 5 = 55.94, shown as 55.
    const char* quiz = R"({"id":"q","type":"quiz","priority":"medium","classId":"c"})";
    const char* highTest = R"({"id":"t","type":"test","priority":"high","classId":"c"})";
    const JSONValue answers = json(R"([{"id":"p1","type":"test","classId":"c","prep":"more","prepAt":"2025-02-01"},
                                       {"id":"p2","type":"test","classId":"c","prep":"right","prepAt":"2025-02-02"}])");
    const JSONValue quizAnswer =
        json(R"([{"id":"p3","type":"quiz","classId":"c","prep":"less","dueDate":"2025-02-01"}])");
    // Capping works out at 2.5 times the typical report: 300 beside two of 30 counts as 75, and
    // 100 beside 10 as 25. A lone report is not capped, so 100 against the prior gives (90 + 100)
    // / 3 = 63.33. With no reports, the raw estimate already rounded to 160 is scaled: 160 * 1.2 =
    // 192 gives 190, where 162 * 1.2 would give 195.
    const struct {
        const char* name;
        const char* assignment;
        JSONValue::Array rows;
        double exact;  // NaN: nothing to learn from
        double infoMinutes, avg;
        std::int64_t n;
        double prior;
        double minutes;
    } cases[] = {
        {"no capping", quiz, reports("quiz", {30, 60, 90}), 55.94169096209913, 55, 65, 3, 45, 55},
        {"newest report capped at 75", quiz, reports("quiz", {30, 30, 300}), 46.49562682215744, 45, 45, 3, 45, 45},
        {"newest report capped by the older one", quiz, reports("quiz", {10, 100}), 31.554054054054056, 30, 20, 2, 45,
         30},
        {"single report against the prior", quiz, reports("quiz", {100}), 63.333333333333336, 65, 100, 1, 45, 65},
        {"single small report", R"({"id":"t","type":"test","classId":"c"})", reports("test", {20}), 86.66666666666667,
         85, 20, 1, 120, 85},
        {"10.5 rounds up", quiz, reports("quiz", {60, 60}), 52.5, 55, 60, 2, 45, 55},
        {"no reports, factor 1.2", highTest, *answers.arrayValue(), kNaN, 0, 0, 0, 0, 190},
        {"own estimate", R"({"id":"t","type":"test","priority":"high","classId":"c","estMinutes":200})",
         [&] {
             // One report of 30 beside a prior of 160 gives (320 + 30) / 3 = 116.67. The own
             // estimate of 200 changes neither that prior nor the average, yet it wins as the
             // final minutes and is not scaled by the answers, which alone would give a factor of
             // 1.2.
             auto rows = reports("test", {30});
             rows.insert(rows.end(), answers.arrayValue()->begin(), answers.arrayValue()->end());
             return rows;
         }(),
         116.66666666666667, 115, 30, 1, 160, 200},
        {"learned and scaled by 0.85", quiz,
         [&] {
             // The factor applies to the exact average, not the rounded one: 55.94 * 0.85 = 47.55
             // gives 50, while 55 * 0.85 = 46.75 would give 45.
             auto rows = reports("quiz", {30, 60, 90});
             rows.push_back((*quizAnswer.arrayValue())[0]);
             return rows;
         }(),
         55.94169096209913, 55, 65, 3, 45, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const JSONValue assignment = json(c.assignment);
        const PlannerData data = documentWith({{"assignments", c.rows}, {"plan", nullptr}});
        const auto info = Estimates::averageInfo(assignment, data);
        // A NaN in the table means that no average is expected. The condition below needs both
        // halves: if only one side has an average, this line has already failed and there is
        // nothing to compare.
        EXPECT_EQ(info.has_value(), !std::isnan(c.exact));
        if (info && !std::isnan(c.exact)) {
            EXPECT_DOUBLE_EQ(info->exact, c.exact);
            // The exact value was compared on the line before with a tolerance of a few last bits,
            // so the measured one is put back here; the struct comparison then checks the other
            // members without failing on those bits.
            EXPECT_EQ(*info, (Estimates::AverageInfo{info->exact, c.infoMinutes, c.avg, c.n, c.prior}));
        }
        EXPECT_EQ(Estimates::minutes(assignment, data), c.minutes);
    }
}

TEST(Estimates, ReportsComeFromTheSameTypeAndClassOldestFirst) {
    const JSONValue rows = json(R"([
        {"id":"ok1","type":"essay","classId":"c","actualMinutes":50,"completedAt":"2025-03-01","dueDate":"2025-01-01"},
        {"id":"otherClass","type":"essay","classId":"d","actualMinutes":50},
        {"id":"otherType","type":"homework","classId":"c","actualMinutes":50},
        {"id":"study","type":"essay","classId":"c","actualMinutes":50,"studyFor":"x"},
        {"id":"me","type":"essay","classId":"c","actualMinutes":50},
        {"id":"zero","type":"essay","classId":"c","actualMinutes":0},
        {"id":"text","type":"essay","classId":"c","actualMinutes":"45"},
        {"id":"ok2","type":"essay","classId":"c","actualMinutes":50,"dueDate":"2025-02-01"},
        {"id":"ok3","type":"essay","classId":"c","actualMinutes":50,"completedAt":"","dueDate":"2025-04-01"},
        {"id":"ok0","type":"essay","classId":"c","actualMinutes":50},
        {"id":"tie","type":"essay","classId":"c","actualMinutes":50,"completedAt":"2025-03-01"},
        {"type":"essay","classId":"c","actualMinutes":50,"completedAt":"2025-05-01"},
        5, null, "essay"
    ])");
    const PlannerData data = documentWith({{"assignments", rows}, {"plan", nullptr}});
    const JSONValue essay("essay"), c("c"), me("me");
    // The order shows how rows are dated: ok0 has no date and comes first, ok1 goes by completedAt
    // although its dueDate is earlier, ok3 has an empty completedAt and falls back to dueDate, and
    // ok1 and tie share a date and keep document order. Left out are another class or type, a
    // study session, the record itself, and minutes that are zero or text. Without an exceptId,
    // "me" joins and the row lacking an id drops out, which again makes six.
    EXPECT_EQ(idsOf(Estimates::reportedRows(essay, c, me, data)),
              (std::vector<std::string>{"\"ok0\"", "\"ok2\"", "\"ok1\"", "\"tie\"", "\"ok3\"", "-"}));
    // Without an id to leave out, rows lacking one are the ones left out.
    EXPECT_EQ(Estimates::reportedRows(essay, c, std::nullopt, data).size(), 6u);
    // An empty or missing class, or a missing type, yields no rows at all; two records that both
    // lack a class do not count as sharing one.
    EXPECT_TRUE(Estimates::reportedRows(essay, JSONValue(""), me, data).empty());
    EXPECT_TRUE(Estimates::reportedRows(essay, std::nullopt, me, data).empty());
    EXPECT_TRUE(Estimates::reportedRows(std::nullopt, c, me, data).empty());

    // 31 reports listed newest first: the newest 30 are kept, oldest first.
    JSONValue::Array many = reports("quiz", std::vector<double>(31, 40));
    // Reversed so that the result has to come from the dates; keeping the last 30 rows by position
    // would lose r30 instead of r0.
    std::reverse(many.begin(), many.end());
    const auto kept = Estimates::reportedRows(JSONValue("quiz"), c, std::nullopt,
                                              documentWith({{"assignments", many}, {"plan", nullptr}}));
    ASSERT_EQ(kept.size(), 30u);
    EXPECT_EQ(kept.front()["id"]->description(), "\"r1\"");
    EXPECT_EQ(kept.back()["id"]->description(), "\"r30\"");
}

TEST(Estimates, PreparationAnswersScaleTestsAndQuizzesWithinLimits) {
    const char* test = R"({"id":"t","type":"test","classId":"c"})";
    // The extra text goes in after prepAt and must begin with its own comma, as in the case that
    // adds the assignment's own id.
    const auto answer = [](const char* type, const char* prep, int day, const char* extra = "") {
        return std::string(R"({"type":")") + type + R"(","classId":"c","prep":")" + prep + R"(","prepAt":"2025-02-)" +
               (day < 10 ? "0" : "") + std::to_string(day) + "\"" + extra + "}";
    };
    const auto list = [](std::initializer_list<std::string> rows) {
        std::string out = "[";
        for (const auto& row : rows) out += (out.size() > 1 ? "," : "") + row;
        return out + "]";
    };
    // At most four answers count, the newest ones, dated by prepAt or else by dueDate. With five,
    // the "less" of February 1 drops out and leaves 1.2; kept, it would give 1.02. Answers of the
    // assignment's own type come first, and the other of test and quiz is consulted only when
    // there are none, so the two kinds are not mixed.
    const struct {
        const char* name;
        const char* assignment;
        std::string rows;
        double factor;
        std::int64_t n;
    } cases[] = {
        {"more and right", test, list({answer("test", "more", 1), answer("test", "right", 2)}), 1.2, 2},
        {"five more, lowered to 1.6", test,
         list({answer("test", "more", 1), answer("test", "more", 2), answer("test", "more", 3),
               answer("test", "more", 4), answer("test", "more", 5)}),
         1.6, 4},
        {"four less, raised to 0.7", test,
         list({answer("test", "less", 1), answer("test", "less", 2), answer("test", "less", 3),
               answer("test", "less", 4)}),
         0.7, 4},
        {"the oldest of five is left out", test,
         list({answer("test", "more", 5), answer("test", "right", 6), answer("test", "right", 7),
               R"({"type":"test","classId":"c","prep":"right","dueDate":"2025-02-08"})", answer("test", "less", 1)}),
         1.2, 4},
        {"a quiz answer when no test has one", test, list({answer("quiz", "less", 1)}), 0.85, 1},
        {"test answers before quiz answers", test, list({answer("quiz", "less", 1), answer("test", "right", 2)}), 1, 1},
        {"quiz", R"({"id":"q","type":"quiz","classId":"c"})", list({answer("test", "more", 1)}), 1.2, 1},
        {"answers that do not count", test,
         list({R"({"type":"test","classId":"d","prep":"more"})", answer("test", "more", 1, R"(,"id":"t")"),
               answer("test", "MORE", 2), R"({"type":"test","classId":"c","prep":1})", answer("essay", "more", 3)}),
         1, 0},
        {"an essay", R"({"id":"e","type":"essay","classId":"c"})", list({answer("essay", "more", 1)}), 1, 0},
        {"no class", R"({"id":"t","type":"test"})", list({answer("test", "more", 1)}), 1, 0},
        {"type of another case", R"({"id":"t","type":"Test","classId":"c"})", list({answer("Test", "more", 1)}), 1, 0},
        {"not an object", R"(["test"])", list({answer("test", "more", 1)}), 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result =
            Estimates::prepFactor(json(c.assignment), documentWith({{"assignments", json(c.rows)}, {"plan", nullptr}}));
        EXPECT_DOUBLE_EQ(result.factor, c.factor);
        EXPECT_EQ(result.n, c.n);
    }
}

// Recorded from node: JavaScript's + over the sessions' minutes, then Number().
TEST(Estimates, SessionMinutesAccumulateWithJavaScriptPlus) {
    const JSONValue cases = json(testsupport::readFile(testsupport::fixture("model/session_done.json")));
    ASSERT_TRUE(cases.isArray());
    for (const JSONValue& c : *cases.arrayValue()) {
        SCOPED_TRACE(c.description());
        const PlannerData data =
            documentWith({{"assignments", JSONValue::Array{}}, {"plan", JSONObject{{"sessions", *c["sessions"]}}}});
        // Compared as text because NaN is unequal to itself and cannot be written in JSON; the
        // fixture therefore stores each expected number as a string.
        EXPECT_EQ(jsNumberString(Estimates::sessionDone(*c["a"], data)), *c["expected"]->stringValue());
    }
    const JSONValue a = json(R"({"id":"a1"})");
    // A plan that is null, an array, or holds its sessions in an object counts as having none,
    // even when an entry in that object would match.
    for (const char* plan : {"null", "[]", R"({"sessions":{"0":{"assignmentId":"a1","done":true,"minutes":5}}})"}) {
        EXPECT_EQ(Estimates::sessionDone(a, documentWith({{"assignments", JSONValue::Array{}}, {"plan", json(plan)}})),
                  0)
            << plan;
    }
    // The session here has no assignmentId, so comparing two absent ids would match it. Without a
    // record the answer must be 0 all the same.
    EXPECT_EQ(Estimates::sessionDone(std::nullopt,
                                     documentWith({{"assignments", JSONValue::Array{}},
                                                   {"plan", json(R"({"sessions":[{"done":true,"minutes":5}]})")}})),
              0);
}

TEST(Estimates, DoneRemainingAndWorkLeft) {
    const JSONValue assignments = json(R"([
        {"id":"a","type":"homework","estMinutes":60,"doneMinutes":10.5},
        {"id":"over","type":"homework","estMinutes":30,"doneMinutes":20},
        {"id":"class","type":"homework","estMinutes":30,"inClass":1},
        {"id":"root","type":"essay","estMinutes":30},
        {"id":"s","type":"other","studyFor":"root"},
        {"id":"odd","type":"homework","estMinutes":30,"doneMinutes":"10"},
        {"id":"nan","type":"homework","estMinutes":30}
    ])");
    const JSONValue plan = json(R"({"sessions":[
        {"assignmentId":"a","done":true,"minutes":20},
        {"assignmentId":"over","done":true,"minutes":25},
        {"assignmentId":"nan","done":true,"minutes":{}}
    ]})");
    const PlannerData data = documentWith({{"assignments", assignments}, {"plan", plan}});
    // The index refers to the position in the list above, so a new assignment belongs at its end;
    // 4, the study session for "root", is not asked about. Logged minutes are the rounded
    // doneMinutes plus the done sessions: 11 + 20 = 31 of 60 leaves 29. Work differs from
    // remaining where the time is spent elsewhere: in class, or in study assignments that point at
    // this one.
    const struct {
        std::size_t index;
        double done, logged, remaining, work;
    } cases[] = {
        {0, 11, 31, 29, 29},  // 10.5 rounds to 11
        {1, 20, 45, 0, 0},    // more logged than estimated
        {2, 0, 0, 30, 0},     // done in class
        {3, 0, 0, 30, 0},     // has a study-session assignment
        {5, 0, 0, 30, 30},    // a text "doneMinutes" counts nothing
        {6, 0, kNaN, 0, 0},   // NaN logged leaves nothing remaining
    };
    for (const auto& c : cases) {
        const JSONValue& a = (*assignments.arrayValue())[c.index];
        SCOPED_TRACE(a.description());
        EXPECT_EQ(Estimates::done(a), c.done);
        // Text again, for the row whose session minutes are an object: JavaScript's + turns the
        // sum into a text that is no number, so logged is NaN, while remaining is still expected
        // to be 0.
        EXPECT_EQ(jsNumberString(Estimates::logged(a, data)), jsNumberString(c.logged));
        EXPECT_EQ(Estimates::remaining(a, data), c.remaining);
        EXPECT_EQ(Estimates::work(a, data), c.work);
    }
    EXPECT_EQ(Estimates::done(std::nullopt), 0);
}

TEST(Estimates, StudyPlanAndInClassTests) {
    // Both rows have a studyFor here, one a text and one a number, so a record without an id finds
    // no match, and the text "7" does not meet the number 7. In the second document no row has a
    // studyFor, which reverses the answer for a record without an id.
    const PlannerData withStudyFor = documentWith(
        {{"assignments", json(R"([{"id":"s","studyFor":"root"},{"id":"t","studyFor":7}])")}, {"plan", nullptr}});
    const PlannerData withoutStudyFor = documentWith({{"assignments", json(R"([5,{"id":"x"}])")}, {"plan", nullptr}});
    EXPECT_TRUE(Estimates::hasStudyPlan(json(R"({"id":"root"})"), withStudyFor));
    EXPECT_TRUE(Estimates::hasStudyPlan(json(R"({"id":7})"), withStudyFor));
    EXPECT_FALSE(Estimates::hasStudyPlan(json(R"({"id":"7"})"), withStudyFor));
    EXPECT_FALSE(Estimates::hasStudyPlan(json(R"({})"), withStudyFor));
    // Absent equals absent: a record without "id" meets a row without "studyFor".
    EXPECT_TRUE(Estimates::hasStudyPlan(json(R"({"title":"no id"})"), withoutStudyFor));
    EXPECT_TRUE(Estimates::hasStudyPlan(json(R"("text")"), withoutStudyFor));
    // Follows from the rule above: without an id this essay counts as having a study plan, so none
    // of its 30 minutes is left as work.
    EXPECT_EQ(Estimates::work(json(R"({"type":"essay","estMinutes":30})"), withoutStudyFor), 0);
    // These have no id either and would match in the same way, but a falsy record is turned down
    // before any comparison.
    for (const char* falsy : {"false", "0", "\"\"", "null"}) {
        EXPECT_FALSE(Estimates::hasStudyPlan(json(falsy), withoutStudyFor)) << falsy;
    }
    EXPECT_FALSE(Estimates::hasStudyPlan(std::nullopt, withoutStudyFor));

    // The value counts by JavaScript truthiness, so the text "yes" will do. An array has no
    // inClass of its own, and the record inside it is not looked at.
    EXPECT_TRUE(Estimates::isInClass(json(R"({"inClass":"yes"})")));
    EXPECT_FALSE(Estimates::isInClass(json(R"({"inClass":0})")));
    EXPECT_FALSE(Estimates::isInClass(json(R"([{"inClass":true}])")));
    EXPECT_FALSE(Estimates::isInClass(std::nullopt));

    EXPECT_TRUE(Estimates::worthStudyPlan(json(R"({"type":"project"})")));
    EXPECT_TRUE(Estimates::worthStudyPlan(json(R"({"type":"quiz"})")));
    EXPECT_FALSE(Estimates::worthStudyPlan(json(R"({"type":"homework"})")));
    EXPECT_FALSE(Estimates::worthStudyPlan(json(R"({})")));
    // The type has to be a text: ["test"] is not converted, unlike the priority ["low"] in the raw
    // estimates, which is read as "low".
    EXPECT_FALSE(Estimates::worthStudyPlan(json(R"({"type":["test"]})")));
    EXPECT_FALSE(Estimates::worthStudyPlan(std::nullopt));
}

// Whatever kind of value stands in a record, its reports or its answers, the estimate, what
// remains and the work left are finite and not negative.
TEST(Estimates, OddRecordsGiveFiniteEstimates) {
    // An array nested 9,999 levels deep, to show that converting or comparing such a value does
    // not fail either.
    const std::string deep = std::string(9999, '[') + "1" + std::string(9999, ']');
    const std::vector<JSONValue> odd = {
        nullptr,
        true,
        false,
        0,
        -5,
        0.25,
        1e6,
        "",
        "30",
        "abc",
        " 0x10 ",
        "2025-13-45",
        "test",
        "c",
        JSONValue::Array{},
        json("[1,2]"),
        json(R"(["test"])"),
        JSONObject{},
        json(R"({"a":{"b":1}})"),
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        json(deep),
    };
    const std::vector<std::string_view> properties = {
        "id",          "type",    "priority", "classId", "estMinutes", "doneMinutes", "actualMinutes",
        "completedAt", "dueDate", "studyFor", "prep",    "prepAt",     "inClass"};
    // Complete enough to count both as a report and as a preparation answer, so that replacing one
    // property at a time tests each way a record can influence another.
    const JSONValue sound = json(R"({"id":"a","type":"test","priority":"high","classId":"c","actualMinutes":60,
                                     "completedAt":"2025-01-01","prep":"more","prepAt":"2025-01-01"})");
    for (const JSONValue& value : odd) {
        const std::string text = value.description();
        for (std::string_view property : properties) {
            SCOPED_TRACE(std::string(property) + " = " + (text.size() < 40 ? text : "deep"));
            JSONValue a = sound;
            a.mutableObject()->set("id", "target");
            a.mutableObject()->set("actualMinutes", std::nullopt);
            // Set last, so that the odd value wins when the property is "id" or "actualMinutes",
            // which were just given values for the session to match and the report to be absent.
            a.mutableObject()->set(property, value);
            JSONValue report = sound;
            report.mutableObject()->set(property, value);
            // The odd value appears in four places at once: in the assignment asked about, in a
            // report beside a sound one, as a whole row of the list, and as the minutes of a done
            // session.
            const PlannerData data = documentWith(
                {{"assignments", JSONValue::Array{sound, report, value}},
                 {"plan",
                  JSONObject{{"sessions", JSONValue::Array{JSONObject{
                                              {"assignmentId", "target"}, {"done", true}, {"minutes", value}}}}}}});
            const double minutes = Estimates::minutes(a, data);
            EXPECT_TRUE(std::isfinite(minutes) && minutes >= 0) << minutes;
            const double remaining = Estimates::remaining(a, data);
            EXPECT_TRUE(std::isfinite(remaining) && remaining >= 0) << remaining;
            const double work = Estimates::work(a, data);
            EXPECT_TRUE(std::isfinite(work) && work >= 0) << work;
            EXPECT_TRUE(std::isfinite(Estimates::raw(value)));
            EXPECT_TRUE(std::isfinite(Estimates::minutes(value, data)));
            // The value itself taken as the record. No entry in the list is an object with a type
            // and a class, so nothing can be learnt from the answers; the text "test" and the
            // array ["test"] must not pass for a test.
            EXPECT_EQ(Estimates::prepFactor(value, data), Estimates::PrepFactor{});
        }
    }
}

}  // namespace
}  // namespace morvane
