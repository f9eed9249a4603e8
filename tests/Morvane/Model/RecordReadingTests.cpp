#include <gtest/gtest.h>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/Model/RecordReading.h"
#include "tests/support/JSONPrinting.h"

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

}  // namespace
}  // namespace morvane
