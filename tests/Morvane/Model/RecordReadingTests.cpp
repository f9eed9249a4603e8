#include <gtest/gtest.h>

#include <limits>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/Model/RecordReading.h"
#include "tests/support/fixtures/JSONPrinting.h"

namespace morvane {
namespace {

// The index answers every lookup as a scan with === would: the first of equal ids, texts by
// canonical equivalence, a non-object element found by no id, and nothing for ids that are not
// === themselves.
TEST(RecordIdIndex, FindsWhatFirstWithIdFinds) {
    const JSONValue::Array records = {
        JSONObject{{"id", "a"}, {"n", 1}},
        JSONObject{{"id", "a"}, {"n", 2}},
        JSONObject{{"id", "e\u0301"}, {"n", 3}},
        JSONObject{{"id", 7}, {"n", 4}},
        JSONObject{{"id", kNaN}, {"n", 5}},
        JSONObject{{"id", JSONValue::Array{"x"}}, {"n", 6}},
        JSONObject{{"id", nullptr}, {"n", 7}},
        JSONValue(42),
        JSONObject{{"n", 9}},
        JSONObject{{"id", -0.0}, {"n", 10}},
    };
    const record::IdIndex index(records);
    const std::optional<JSONValue> probes[] = {
        JSONValue("a"),     JSONValue("\u00E9"), JSONValue(7),
        JSONValue("7"),     JSONValue(kNaN),     JSONValue(JSONValue::Array{"x"}),
        JSONValue(nullptr), std::nullopt,        JSONValue(0),
        JSONValue("b"),
    };
    for (const auto& probe : probes) {
        SCOPED_TRACE(probe ? probe->description() : "undefined");
        const JSONValue* expected = record::firstWithId(records, probe);
        EXPECT_EQ(index.find(probe), expected);
        EXPECT_EQ(index.contains(probe), expected != nullptr);
    }
    EXPECT_EQ(index.find(JSONValue("a")), &records[0]);
    EXPECT_EQ(index.find(std::nullopt), &records[7]);  // 42 has no "id", before {"n": 9}
    EXPECT_EQ(index.find(JSONValue(kNaN)), nullptr);
}

// The three readings of a number as a 64-bit whole number differ only where the number is not
// one already: cut, held at the range's ends, or refused.
TEST(RecordWholeNumber, CutsHoldsOrRefusesAsEachReadingSays) {
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
    constexpr std::optional<std::int64_t> none;
    struct Case {
        double x;
        std::optional<std::int64_t> whole;
        std::int64_t saturated;
        std::optional<std::int64_t> exact;
    };
    const Case cases[] = {
        {0.0, 0, 0, 0},
        {-0.0, 0, 0, 0},
        {45.9, 45, 45, none},
        {-1.5, -1, -1, none},
        {1e2, 100, 100, 100},
        {kNaN, none, 0, none},
        {std::numeric_limits<double>::infinity(), none, kMost, none},
        {-std::numeric_limits<double>::infinity(), none, kLeast, none},
        {0x1p63, none, kMost, none},  // one past the greatest
        {0x1p63 - 1024, 0x7FFFFFFFFFFFFC00, 0x7FFFFFFFFFFFFC00, 0x7FFFFFFFFFFFFC00},
        {-0x1p63, kLeast, kLeast, kLeast},     // the least is in range
        {-0x1p63 - 2048, none, kLeast, none},  // the next double below it is not
        {1e300, none, kMost, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(record::wholeNumber(c.x), c.whole);
        EXPECT_EQ(record::saturatedWholeNumber(c.x), c.saturated);
        EXPECT_EQ(record::exactWholeNumber(c.x), c.exact);
    }
}

}  // namespace
}  // namespace morvane
