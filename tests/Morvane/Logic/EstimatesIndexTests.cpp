#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/Estimates.h"
#include "tests/support/fixtures/DocumentText.h"
#include "tests/support/fixtures/JSONPrinting.h"

namespace morvane {
namespace {

using testsupport::documentWith;
using testsupport::json;

// A document of odd records: members drawn from small pools of values of every kind, so that
// types, classes, ids and session owners collide often and the JavaScript comparisons (1 is
// not "1", NaN equals nothing, "é" written two ways is one text) all come into play.
PlannerData oddDocument(std::uint32_t seed, int count) {
    std::mt19937 random(seed);
    const auto pick = [&](const std::vector<JSONValue>& pool) -> std::optional<JSONValue> {
        const std::size_t k = random() % (pool.size() + 1);
        if (k == pool.size()) return std::nullopt;
        return pool[k];
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<JSONValue> ids = {"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7", 5, "5", nan, json("[1]")};
    const std::vector<JSONValue> types = {"test", "quiz", "essay", "homework", "Test", "quiz", "test", 1, nullptr};
    const std::vector<JSONValue> classes = {"c",  "d", "e\u0301", "\u00e9", 1,          "1",
                                            -0.0, 0,   "",        nan,      json("[]"), json("{}")};
    const std::vector<JSONValue> minutes = {30, 60, 90, 45.5, "45", 0, -1, 1e6, true, nullptr, 120, 15};
    const std::vector<JSONValue> dates = {
        "2025-01-01", "2025-01-02", "2025-1-3", "2025-01-01T10:00", "", "b", "A", 7, nullptr, json("[\"2025-02-01\"]")};
    const std::vector<JSONValue> preps = {"more", "right", "less", "MORE", 1};
    const std::vector<JSONValue> truthy = {true, false, 1, 0, "", "x"};
    const std::vector<JSONValue> sessionMinutes = {20, 25, "30", true, json("{}"), json("[5]"), nullptr, 0, -0.0, 10.5};

    JSONValue::Array assignments;
    for (int k = 0; k < count; ++k) {
        if (random() % 25 == 0) {
            assignments.push_back(random() % 2 ? JSONValue(5) : JSONValue("essay"));
            continue;
        }
        JSONObject row;
        const auto put = [&](std::string_view key, const std::optional<JSONValue>& value) {
            if (value) row.set(key, *value);
        };
        put("id", pick(ids));
        put("type", pick(types));
        put("priority", pick({"high", "low", "medium"}));
        put("classId", pick(classes));
        put("actualMinutes", pick(minutes));
        put("completedAt", pick(dates));
        put("dueDate", pick(dates));
        if (random() % 6 == 0) put("studyFor", pick(ids));
        if (random() % 3 == 0) put("prep", pick(preps));
        put("prepAt", pick(dates));
        if (random() % 4 == 0) put("estMinutes", pick(minutes));
        if (random() % 4 == 0) put("doneMinutes", pick(minutes));
        if (random() % 8 == 0) put("inClass", pick(truthy));
        assignments.push_back(JSONValue(std::move(row)));
    }
    JSONValue::Array sessions;
    for (int k = 0; k < count; ++k) {
        JSONObject session;
        if (const auto id = pick(ids)) session.set("assignmentId", *id);
        if (const auto done = pick(truthy)) session.set("done", *done);
        if (const auto m = pick(sessionMinutes)) session.set("minutes", *m);
        sessions.push_back(JSONValue(std::move(session)));
    }
    return documentWith({{"assignments", assignments}, {"plan", JSONObject{{"sessions", sessions}}}});
}

std::string bits(double x) {
    return jsNumberString(x) + "/" + std::to_string(std::bit_cast<std::uint64_t>(x));
}

// Every answer about one record, numbers to the last bit.
template <typename Answers>
std::string answersFor(const JSONValue& a, const Answers& answers) {
    std::string out = bits(answers.minutes(a)) + " " + bits(answers.sessionDone(a)) + " " + bits(answers.logged(a)) +
                      " " + bits(answers.remaining(a)) + " " + bits(answers.work(a)) + " " +
                      (answers.hasStudyPlan(a) ? "plan" : "-");
    if (const auto info = answers.averageInfo(a)) {
        out += " avg " + bits(info->exact) + " " + bits(info->minutes) + " " + bits(info->avg) + " " +
               std::to_string(info->n) + " " + bits(info->prior);
    }
    const auto prep = answers.prepFactor(a);
    out += " prep " + bits(prep.factor) + " " + std::to_string(prep.n);
    for (const JSONValue& row : answers.reportedRows(a["type"], a["classId"], a["id"])) {
        out += " " + (row["id"] ? row["id"]->description() : "-");
    }
    return out;
}

// The free operations, each scanning the document afresh.
struct FreshScan {
    const PlannerData& data;
    double minutes(const JSONValue& a) const { return Estimates::minutes(a, data); }
    double sessionDone(const JSONValue& a) const { return Estimates::sessionDone(a, data); }
    double logged(const JSONValue& a) const { return Estimates::logged(a, data); }
    double remaining(const JSONValue& a) const { return Estimates::remaining(a, data); }
    double work(const JSONValue& a) const { return Estimates::work(a, data); }
    bool hasStudyPlan(const JSONValue& a) const { return Estimates::hasStudyPlan(a, data); }
    auto averageInfo(const JSONValue& a) const { return Estimates::averageInfo(a, data); }
    auto prepFactor(const JSONValue& a) const { return Estimates::prepFactor(a, data); }
    auto reportedRows(const std::optional<JSONValue>& type, const std::optional<JSONValue>& classId,
                      const std::optional<JSONValue>& exceptId) const {
        return Estimates::reportedRows(type, classId, exceptId, data);
    }
};

// One index answering for every record of a document, in any order, gives what a fresh scan
// gives for each: the tables it builds on first use do not depend on the question that built
// them.
TEST(EstimatesIndex, SharedIndexAnswersAsAFreshScanPerRecord) {
    for (std::uint32_t seed = 1; seed <= 24; ++seed) {
        const PlannerData data = oddDocument(seed, 20 + static_cast<int>(seed) * 3);
        const JSONValue::Array& rows = *data["assignments"]->arrayValue();
        const Estimates::Index forward(data);
        const Estimates::Index backward(data);
        std::vector<std::string> fromBackward(rows.size());
        for (std::size_t k = rows.size(); k-- > 0;) fromBackward[k] = answersFor(rows[k], backward);
        for (std::size_t k = 0; k < rows.size(); ++k) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", " + rows[k].description());
            const std::string fresh = answersFor(rows[k], FreshScan{data});
            EXPECT_EQ(answersFor(rows[k], forward), fresh);
            EXPECT_EQ(fromBackward[k], fresh);
        }
    }
}

// === decides which records share a type, class, id or session owner: 1 is not "1", NaN and
// arrays match nothing, -0 is 0, and a text matches its canonical equivalent.
TEST(EstimatesIndex, RecordsMeetByStrictEquality) {
    const JSONValue rows = json(R"([
        {"id":"r1","type":"quiz","classId":1,"actualMinutes":100,"completedAt":"2025-01-01"},
        {"id":"r2","type":"quiz","classId":"1","actualMinutes":10,"completedAt":"2025-01-02"},
        {"id":"r3","type":"quiz","classId":"\u00e9","actualMinutes":20,"completedAt":"2025-01-03"},
        {"id":"r4","type":"quiz","classId":0,"actualMinutes":30,"completedAt":"2025-01-04"},
        {"id":"s1","studyFor":1},
        {"id":"s3","studyFor":0},
        {"id":"s2","studyFor":[1]}
    ])");
    JSONValue::Array list = *rows.arrayValue();
    // NaN and -0 cannot be written in JSON text.
    list.push_back(JSONObject{{"id", "r5"}, {"type", "quiz"}, {"classId", kNaN}, {"actualMinutes", 40}});
    const PlannerData data = documentWith({{"assignments", list}, {"plan", nullptr}});
    const Estimates::Index index(data);
    const struct {
        JSONValue classId;
        std::vector<std::string> reports;
    } cases[] = {
        {1, {"\"r1\""}},          // the number
        {"1", {"\"r2\""}},        // the text
        {"e\u0301", {"\"r3\""}},  // the decomposed form of the stored "\u00e9"
        {-0.0, {}},               // falsy: nothing is learnt without a class
        {kNaN, {}},
        {json("[1]"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.classId.description());
        std::vector<std::string> ids;
        for (const JSONValue& row : index.reportedRows(JSONValue("quiz"), c.classId, JSONValue("x"))) {
            ids.push_back(row["id"]->description());
        }
        EXPECT_EQ(ids, c.reports);
    }
    EXPECT_TRUE(index.hasStudyPlan(json(R"({"id":1})")));
    EXPECT_FALSE(index.hasStudyPlan(json(R"({"id":"1"})")));
    EXPECT_FALSE(index.hasStudyPlan(json(R"({"id":[1]})")));
    EXPECT_FALSE(index.hasStudyPlan(JSONObject{{"id", kNaN}}));
    EXPECT_TRUE(index.hasStudyPlan(JSONObject{{"id", -0.0}}));
}

// Many records sharing one id, or lacking one, are passed over as a block: a record without
// an id leaves out every report without one, and still learns from the newest others.
TEST(EstimatesIndex, ManyRowsOfTheLeftOutIdArePassedOverAtOnce) {
    JSONValue::Array rows;
    for (int k = 0; k < 10000; ++k) {
        rows.push_back(
            JSONObject{{"type", "essay"}, {"classId", "c"}, {"actualMinutes", 50}, {"dueDate", "2025-06-01"}});
    }
    for (int k = 0; k < 3; ++k) {
        rows.push_back(JSONObject{{"id", "old" + std::to_string(k)},
                                  {"type", "essay"},
                                  {"classId", "c"},
                                  {"actualMinutes", 60},
                                  {"dueDate", "2025-01-0" + std::to_string(k + 1)}});
    }
    const PlannerData data = documentWith({{"assignments", rows}, {"plan", nullptr}});
    const Estimates::Index index(data);
    const JSONValue noId = json(R"({"type":"essay","classId":"c"})");
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < 3000; ++k) ASSERT_EQ(index.reportedRows(noId["type"], noId["classId"], noId["id"]).size(), 3u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(index.averageInfo(noId)->n, 3);
}

// The sizes that used to take minutes: every estimate of 20,000 assignments in a few classes,
// with reports, answers, study sessions and done plan sessions. The limit leaves room for a
// loaded machine under the sanitizers: it guards against a return of minutes, not a speed.
TEST(EstimatesIndex, TwentyThousandEstimatesAreQuick) {
    JSONValue::Array rows;
    JSONValue::Array sessions;
    for (int k = 0; k < 20000; ++k) {
        const std::string id = "a" + std::to_string(k);
        JSONObject row{{"id", id},
                       {"type", k % 3 ? "test" : "essay"},
                       {"classId", "c" + std::to_string(k % 4)},
                       {"dueDate", "2025-0" + std::to_string(1 + k % 9) + "-1" + std::to_string(k % 10)}};
        if (k % 2) row.set("actualMinutes", 30 + k % 50);
        if (k % 5 == 0) row.set("prep", "more");
        if (k % 7 == 0) row.set("studyFor", "a" + std::to_string(k + 1));
        rows.push_back(std::move(row));
        sessions.push_back(JSONObject{{"assignmentId", id}, {"done", true}, {"minutes", 10}});
    }
    const PlannerData data =
        documentWith({{"assignments", rows}, {"plan", JSONObject{{"sessions", std::move(sessions)}}}});
    const auto start = std::chrono::steady_clock::now();
    const Estimates::Index index(data);
    double total = 0;
    for (const JSONValue& row : rows) total += index.work(row);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_GT(total, 0);
}

}  // namespace
}  // namespace morvane
