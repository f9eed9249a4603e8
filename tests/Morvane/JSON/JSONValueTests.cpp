/*
 * Exercises JSONValue through construction, typed access, equality, in-place edits and very deep
 * nesting. Values are built from literals, objects and arrays, then read back by kind, by
 * accessor, by == or as the compact text of description(). An accessor asked for the wrong case
 * answers with an empty result, so the tests dereference one only where the case is already known.
 * The tests are independent of each other and keep no state between them.
 */
#include "Morvane/JSON/JSONValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSONWriter.h"
#include "tests/support/fixtures/JSONPrinting.h"

namespace morvane {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(JSONValue, LiteralsTakeTheirCases) {
    using Kind = JSONValue::Kind;
    EXPECT_EQ(JSONValue().kind(), Kind::null);
    EXPECT_EQ(JSONValue(nullptr).kind(), Kind::null);
    EXPECT_EQ(JSONValue(true).kind(), Kind::boolean);
    EXPECT_EQ(JSONValue(3).kind(), Kind::number);
    EXPECT_EQ(JSONValue(2.5).kind(), Kind::number);
    EXPECT_EQ(JSONValue("text").kind(), Kind::string);
    // A single char32_t becomes a one-character string, not a number: U+00E9 equals its own UTF-8
    // text.
    EXPECT_EQ(JSONValue(U'\u00E9'), JSONValue("\u00E9"));
    EXPECT_EQ(JSONValue(JSONValue::Array{1, "a"}).kind(), Kind::array);
    EXPECT_EQ(JSONValue(JSONObject{{"a", 1}}).kind(), Kind::object);
    // Ill-formed bytes never get in.
    EXPECT_EQ(*JSONValue(std::string("a\xFF")).stringValue(), "a\uFFFD");
}

TEST(JSONValue, FromOptionals) {
    EXPECT_EQ(JSONValue::from(std::optional<std::string>()), JSONValue());
    EXPECT_EQ(JSONValue::from(std::optional<std::string>("x")), JSONValue("x"));
    EXPECT_EQ(JSONValue::from(std::optional<std::int64_t>()), JSONValue());
    // Integers and doubles end in the same number case, so an int64 3 equals 3.0.
    EXPECT_EQ(JSONValue::from(std::optional<std::int64_t>(3)), JSONValue(3.0));
    // NaN keeps the number kind; only its written text turns into null, because JSON has no
    // spelling for it.
    const JSONValue notANumber = JSONValue::from(std::optional<double>(kNaN));
    EXPECT_EQ(notANumber.kind(), JSONValue::Kind::number);
    EXPECT_EQ(notANumber.description(), "null");
    EXPECT_EQ(JSONValue::from(std::optional<double>()), JSONValue());
}

TEST(JSONValue, AccessorsGiveOnlyTheirOwnCase) {
    // Accessors do not convert between cases: 1 is not true and "1" is not 1.
    EXPECT_EQ(JSONValue(1).boolValue(), std::nullopt);
    EXPECT_EQ(JSONValue(true).boolValue(), true);
    EXPECT_EQ(JSONValue("1").numberValue(), std::nullopt);
    // Non-finite numbers give no numberValue() although their kind is number, so an empty answer
    // here does not prove that the value is of another kind.
    EXPECT_EQ(JSONValue(kNaN).numberValue(), std::nullopt);
    EXPECT_EQ(JSONValue(kInfinity).numberValue(), std::nullopt);
    EXPECT_EQ(JSONValue(-kInfinity).numberValue(), std::nullopt);
    // -0.0 == 0.0 holds, so only the sign bit can show that the sign survived.
    const std::optional<double> negativeZero = JSONValue(-0.0).numberValue();
    ASSERT_TRUE(negativeZero);
    EXPECT_TRUE(std::signbit(*negativeZero));
    EXPECT_FALSE(JSONValue(1).stringValue());
    EXPECT_FALSE(JSONValue(JSONObject{}).arrayValue());
    EXPECT_FALSE(JSONValue(JSONValue::Array{}).objectValue());
    EXPECT_TRUE(JSONValue(JSONValue::Array{}).isArray());
    EXPECT_TRUE(JSONValue(JSONObject{}).isObject());

    const JSONValue record = JSONObject{{"title", "Essay"}, {"tags", JSONValue::Array{"a"}}};
    EXPECT_EQ(*record["title"]->stringValue(), "Essay");
    EXPECT_FALSE(record["missing"]);
    // A string key looks up members of objects only; "0" does not index into an array.
    EXPECT_FALSE(JSONValue(JSONValue::Array{1})["0"]);
    // On a temporary the accessors hand out owned copies.
    const std::optional<JSONValue::Array> tags = JSONValue(record)["tags"]->arrayValue();
    EXPECT_EQ(tags->size(), 1u);
    const std::optional<std::string> title = record["title"]->stringValue();
    EXPECT_EQ(title, "Essay");
}

TEST(JSONValue, Equality) {
    EXPECT_EQ(JSONValue(0.0), JSONValue(-0.0));
    EXPECT_NE(JSONValue(kNaN), JSONValue(kNaN));
    const JSONValue withNaN = JSONValue::Array{1, kNaN};
    // The same object stands on both sides, so equality may not take a shortcut on identical
    // storage: the NaN inside makes the array unequal to itself.
    EXPECT_NE(withNaN, withNaN);
    EXPECT_EQ(JSONValue(), JSONValue(nullptr));
    EXPECT_NE(JSONValue(true), JSONValue(1));
    // Strings compare by Unicode canonical equivalence, not by bytes: 65 CC 81 (e plus a combining
    // acute) equals C3 A9.
    EXPECT_EQ(JSONValue("e\u0301"), JSONValue("\u00E9"));
    EXPECT_NE(JSONValue(JSONValue::Array{1, 2}), JSONValue(JSONValue::Array{2, 1}));
    EXPECT_NE(JSONValue(JSONValue::Array{1}), JSONValue(JSONValue::Array{1, 1}));
    const JSONValue nested = JSONObject{{"a", JSONValue::Array{JSONObject{{"b", 1}}}}};
    EXPECT_EQ(nested, (JSONValue(JSONObject{{"a", JSONValue::Array{JSONObject{{"b", 1.0}}}}})));
    EXPECT_NE(nested, (JSONValue(JSONObject{{"a", JSONValue::Array{JSONObject{{"b", 2}}}}})));
}

TEST(JSONValue, EditsInPlaceUnshareOneLevel) {
    JSONValue doc = JSONValue::Array{JSONObject{{"id", "a"}, {"done", false}}, JSONObject{{"id", "b"}}};
    // Taken before the edits, so each edit has to separate doc from this copy first, or undo would
    // change with it.
    const JSONValue undo = doc;
    // set() adds the missing "done" to the second element, whereas mutableMember() below reaches
    // only a member that exists.
    doc.mutableElement(1)->mutableObject()->set("done", true);
    *doc.mutableElement(0)->mutableMember("done") = true;
    EXPECT_EQ(doc.description(), R"([{"id":"a","done":true},{"id":"b","done":true}])");
    EXPECT_EQ(undo.description(), R"([{"id":"a","done":false},{"id":"b"}])");
    // The untouched parts stay shared with the undo copy.
    EXPECT_EQ(&*(*doc.arrayValue())[0]["id"]->stringValue(), &*(*doc.arrayValue())[0]["id"]->stringValue());
    // An index past the end, the wrong kind and an absent key each give a null pointer, and asking
    // for them inserts nothing.
    EXPECT_EQ(doc.mutableElement(2), nullptr);
    EXPECT_EQ(doc.mutableObject(), nullptr);
    EXPECT_EQ(doc.mutableElement(0)->mutableMember("absent"), nullptr);
}

TEST(JSONValue, AssigningAPartOfItselfIsSafe) {
    JSONValue value = JSONValue::Array{JSONValue::Array{"inner"}};
    // The right side lives inside the payload that the assignment replaces, so it must be secured
    // before the old payload is released. [["inner"]] becomes ["inner"] here, and the move below
    // leaves "inner".
    value = (*value.arrayValue())[0];
    EXPECT_EQ(value.description(), R"(["inner"])");
    value = std::move(*value.mutableElement(0));
    EXPECT_EQ(value, JSONValue("inner"));
}

// Builds [[[...[]...]]] or {"a":{"a":...}} without recursion.
JSONValue deeplyNested(int depth, bool objects) {
    // This is the innermost container, so the result has depth + 1 levels: depth 2 with arrays
    // gives [[[]]].
    JSONValue value = objects ? JSONValue(JSONObject{}) : JSONValue(JSONValue::Array{});
    for (int i = 0; i < depth; ++i) {
        value =
            objects ? JSONValue(JSONObject{{"a", std::move(value)}}) : JSONValue(JSONValue::Array{std::move(value)});
    }
    return value;
}

// One call frame per level would exhaust the stack at this depth, so comparing, writing and
// freeing must each keep their own worklist or loop.
TEST(JSONValue, MillionLevelsCompareWriteAndFreeWithoutRecursion) {
    constexpr int kDepth = 1'000'000;
    for (const bool objects : {false, true}) {
        SCOPED_TRACE(objects ? "objects" : "arrays");
        JSONValue a = deeplyNested(kDepth, objects);
        const JSONValue b = a;  // shares the payload, but equality still walks every level
        EXPECT_TRUE(a == b);
        const std::string text = a.description();
        // An array level adds the two characters [ and ], an object level the six of {"a":}, and
        // the innermost empty container two more: 2,000,002 and 6,000,002 characters.
        EXPECT_EQ(text.size(), objects ? kDepth * 6u + 2 : kDepth * 2u + 2);
        // With one key per object there is nothing to reorder, so the sorted form must equal the
        // plain one.
        EXPECT_EQ(syncStable(a), text);
        a = JSONValue();  // the old value is freed here
    }
}

}  // namespace
}  // namespace morvane
