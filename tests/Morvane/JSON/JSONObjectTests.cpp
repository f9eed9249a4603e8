#include "Morvane/JSON/JSONObject.h"

#include <gtest/gtest.h>

#include "Morvane/JSON/JSONValue.h"
#include "tests/support/JSONPrinting.h"

namespace morvane {
namespace {

using Keys = std::vector<std::string>;

TEST(JSONObject, ArrayIndexKeysComeFirstInNumericOrder) {
    JSONObject object;
    for (const char* key : {"b", "2", "a", "10", "1"}) object.set(key, 0);
    EXPECT_EQ(object.keys(), (Keys{"1", "2", "10", "b", "a"}));

    JSONObject ordinary;
    const Keys odd = {"01", "-1", "1.5", " 1", "1e3", "+1", "4294967295", "", "12345678901", "x"};
    for (const std::string& key : odd) ordinary.set(key, 0);
    ordinary.set("4294967294", 0);
    ordinary.set("0", 0);
    Keys expected = {"0", "4294967294"};
    expected.insert(expected.end(), odd.begin(), odd.end());
    EXPECT_EQ(ordinary.keys(), expected);
}

TEST(JSONObject, ArrayIndexRecognisesCanonicalIndicesOnly) {
    EXPECT_EQ(JSONObject::arrayIndex("0"), 0u);
    EXPECT_EQ(JSONObject::arrayIndex("4294967294"), 4294967294u);
    for (const char* key :
         {"", "01", "00", "-1", "1.5", " 1", "1e3", "+1", "4294967295", "9999999999", "12345678901"}) {
        EXPECT_EQ(JSONObject::arrayIndex(key), std::nullopt) << key;
    }
}

TEST(JSONObject, WritesKeepPositionsAndRemovalsForgetThem) {
    JSONObject object{{"a", 1}, {"5", 2}, {"b", 3}, {"3", 4}};
    EXPECT_EQ(object.keys(), (Keys{"3", "5", "a", "b"}));
    object.set("a", 10);  // replacing keeps the position
    EXPECT_EQ(object.keys(), (Keys{"3", "5", "a", "b"}));
    EXPECT_EQ(*object["a"], JSONValue(10));

    EXPECT_EQ(object.removeValue("a"), JSONValue(10));
    object.set("a", 1);  // an ordinary key set again goes to the end
    object.set("5", std::nullopt);
    object.set("5", 2);  // an index returns to its numeric place
    EXPECT_EQ(object.keys(), (Keys{"3", "5", "b", "a"}));

    object.set("missing", std::nullopt);
    EXPECT_EQ(object.removeValue("missing"), std::nullopt);
    EXPECT_EQ(object.count(), 4u);
    EXPECT_FALSE(object.contains("missing"));
}

TEST(JSONObject, RepeatedKeysInPairsKeepFirstPositionAndLastValue) {
    const JSONObject literal{{"x", 1}, {"y", 2}, {"x", 3}};
    EXPECT_EQ(literal.keys(), (Keys{"x", "y"}));
    EXPECT_EQ(*literal["x"], JSONValue(3));
    const JSONObject pairs({{"y", 1}, {"x", 2}, {"y", 3}});
    EXPECT_EQ(pairs.keys(), (Keys{"y", "x"}));
    EXPECT_EQ(*pairs["y"], JSONValue(3));
}

TEST(JSONObject, CanonicallyEquivalentKeysAreOneKey) {
    JSONObject object;
    object.set("caf\u00E9", 1);
    object.set("cafe\u0301", 2);
    EXPECT_EQ(object.count(), 1u);
    EXPECT_EQ(object.keys(), Keys{"caf\u00E9"});  // the first spelling stays
    EXPECT_EQ(*object["cafe\u0301"], JSONValue(2));
    EXPECT_TRUE(object.removeValue("cafe\u0301"));
    EXPECT_TRUE(object.isEmpty());
}

TEST(JSONObject, IterationSeesTheObjectAsItWasWhenItBegan) {
    JSONObject object{{"a", 1}, {"b", 2}};
    Keys seen;
    for (const auto& [key, value] : object) {
        seen.push_back(key);
        object.set(key + "x", value);
        object.removeValue("b");
    }
    EXPECT_EQ(seen, (Keys{"a", "b"}));
    EXPECT_EQ(object.keys(), (Keys{"a", "ax", "bx"}));
}

TEST(JSONObject, CopiesAreIndependent) {
    JSONObject original{{"list", JSONValue::Array{1, 2}}, {"name", "x"}};
    JSONObject copy = original;
    copy.set("name", "y");
    copy.mutableValue("list")->mutableArray()->push_back(3);
    EXPECT_EQ(JSONValue(original).description(), R"({"list":[1,2],"name":"x"})");
    EXPECT_EQ(JSONValue(copy).description(), R"({"list":[1,2,3],"name":"y"})");
    EXPECT_EQ(copy.mutableValue("absent"), nullptr);
}

TEST(JSONObject, EqualityIgnoresOrder) {
    EXPECT_EQ((JSONObject{{"a", 1}, {"b", 2}}), (JSONObject{{"b", 2}, {"a", 1}}));
    EXPECT_NE((JSONObject{{"a", 1}}), (JSONObject{{"a", 1}, {"b", 2}}));
    EXPECT_NE((JSONObject{{"a", 1}, {"b", 2}}), (JSONObject{{"a", 1}, {"c", 2}}));
}

}  // namespace
}  // namespace morvane
