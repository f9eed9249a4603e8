/*
 * Checks the functions of JS, which give JSON values the conversions and comparisons of
 * JavaScript. Most tests are tables: a loop runs one function over rows of inputs and expected
 * results and names the failing input in its message. An empty optional plays undefined, while a
 * default JSONValue plays null. Doubles mostly go through same, because NaN never equals itself
 * under == and the two zeros do. The JS tests hold the general rules, and the JSDepartsFromNode
 * tests pin results that differ from node on purpose, so a change that restores node's answer
 * there makes them fail.
 */
#include "Morvane/JSON/JS.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSONWriter.h"
#include "tests/support/fixtures/SameDouble.h"

using morvane::JSONObject;
using morvane::JSONValue;
namespace JS = morvane::JS;

namespace {

using morvane::kNaN;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

using Array = JSONValue::Array;
using Value = std::optional<JSONValue>;

// Same double, NaN and the sign of zero included (Object.is).
constexpr auto same = testsupport::sameDouble;

// Undefined has no JSONValue to describe, so the empty optional gets its own text and failure
// messages can tell it from null.
std::string show(const Value& v) {
    return v ? v->description() : "undefined";
}

// Not the same as JSONValue(), which is null: toNumber gives NaN for this one and 0 for null.
const Value kUndefined = std::nullopt;

}  // namespace

TEST(JS, Truthy) {
    // Zero of either sign, NaN and the empty string are false. Other text is true whatever it
    // spells, so "0" and "false" both count as true, and so do an empty array and an empty object.
    const std::pair<Value, bool> cases[] = {
        {kUndefined, false},
        {JSONValue(), false},
        {JSONValue(false), false},
        {JSONValue(true), true},
        {JSONValue(0), false},
        {JSONValue(-0.0), false},
        {JSONValue(kNaN), false},
        {JSONValue(-kInfinity), true},
        {JSONValue(""), false},
        {JSONValue("0"), true},
        {JSONValue("false"), true},
        {JSONValue(Array{}), true},
        {JSONValue(JSONObject{}), true},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(JS::truthy(value), expected) << show(value);
}

TEST(JS, StringToNumber) {
    // White space is dropped from both ends first, and what is then empty reads as 0, not NaN.
    // Radix prefixes work in either case but take no sign, so "-0x10" is NaN. Decimals out of
    // range do not fail: "1e400" becomes infinity and "-1e-400" becomes -0. The text
    // 9007199254740993 is 2^53 + 1, halfway between two doubles, and goes to the even one, 2^53.
    const std::pair<const char*, double> cases[] = {
        {"", 0},
        {"  ", 0},
        {" 12 ", 12},
        {"\t\n\u00A0\uFEFF\u300012\u2028", 12},
        {"1_000", kNaN},
        {"0x1F", 31},
        {"0X1f", 31},
        {"0b102", kNaN},
        {"0b101", 5},
        {"0o17", 15},
        {"0O18", kNaN},
        {"0x", kNaN},
        {"-0x10", kNaN},
        {"+0x10", kNaN},
        {"0x 1", kNaN},
        {".5", 0.5},
        {"5.", 5},
        {"+5", 5},
        {"-0", -0.0},
        {"1e3", 1000},
        {"1E+3", 1000},
        {"1e", kNaN},
        {"e3", kNaN},
        {".", kNaN},
        {"+", kNaN},
        {"1.2.3", kNaN},
        {"infinity", kNaN},
        {"Infinity", kInfinity},
        {"+Infinity", kInfinity},
        {"-Infinity", -kInfinity},
        {" -Infinity ", -kInfinity},
        {"1e400", kInfinity},
        {"-1e400", -kInfinity},
        {"1e-400", 0},
        {"-1e-400", -0.0},
        {"4.9e-324", 4.9e-324},
        {"2.4703282292062328e-324", 4.9e-324},  // just above half the smallest subnormal
        {"0.1", 0.1},
        {"9007199254740993", 9007199254740992},  // ties to even
        {"00012", 12},
        {"\u0661\u0662", kNaN},  // Arabic-Indic digits are no ASCII digits
        {"NaN", kNaN},
        {"1 2", kNaN},
    };
    for (const auto& [text, expected] : cases) {
        // EXPECT_EQ would fail on each row that expects NaN, and would let 0 pass where "-0" must
        // give -0.
        EXPECT_TRUE(same(JS::stringToNumber(text), expected)) << text << " gave " << JS::stringToNumber(text);
    }
}

TEST(JS, ToNumber) {
    // Arrays and objects give the number that their text would give. The nested array around " 7 "
    // has the text " 7 " and so yields 7, an array of 1 and 2 has the text "1,2" and yields NaN,
    // and an array holding only null has empty text and yields 0.
    const std::pair<Value, double> cases[] = {
        {kUndefined, kNaN},
        {JSONValue(), 0},
        {JSONValue(true), 1},
        {JSONValue(false), 0},
        {JSONValue(-0.0), -0.0},
        {JSONValue(kInfinity), kInfinity},
        {JSONValue(" 0x10 "), 16},
        {JSONValue(Array{}), 0},
        {JSONValue(Array{5}), 5},
        {JSONValue(Array{Array{" 7 "}}), 7},
        {JSONValue(Array{1, 2}), kNaN},
        {JSONValue(Array{JSONValue()}), 0},
        {JSONValue(JSONObject{}), kNaN},
    };
    for (const auto& [value, expected] : cases) EXPECT_TRUE(same(JS::toNumber(value), expected)) << show(value);
}

TEST(JS, ToString) {
    // Null is "null" on its own but empty text inside an array, hence the trailing comma in
    // "1,2,3,". Nested arrays are joined without brackets, and empty ones still leave their
    // commas, as in ",,1". Negative zero loses its sign here.
    const std::pair<Value, const char*> cases[] = {
        {kUndefined, "undefined"},
        {JSONValue(), "null"},
        {JSONValue(true), "true"},
        {JSONValue(1e21), "1e+21"},
        {JSONValue(-0.0), "0"},
        {JSONValue(kNaN), "NaN"},
        {JSONValue(-kInfinity), "-Infinity"},
        {JSONValue("text"), "text"},
        {JSONValue(Array{}), ""},
        {JSONValue(Array{1, Array{2, 3}, JSONValue()}), "1,2,3,"},
        {JSONValue(Array{Array{}, Array{}, 1}), ",,1"},
        {JSONValue(Array{JSONObject{{"a", 1}}, true, "x"}), "[object Object],true,x"},
        {JSONValue(JSONObject{{"a", 1}}), "[object Object]"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(JS::toString(value), expected) << show(value);
}

// Arrays nested as deep as a document may go are joined without running out of stack.
TEST(JS, ToStringOfDeepArray) {
    JSONValue deep = Array{1, 2};
    // An array with a single element has the text of that element, so the 100,000 wrappers add
    // nothing and the result stays "1,2". A join that called itself for each level would need as
    // many stack frames.
    for (int i = 0; i < 100'000; ++i) deep = Array{std::move(deep)};
    EXPECT_EQ(JS::toString(deep), "1,2");
    // "1,2" is no number, so the result is NaN, and toNumber has to survive the same depth as
    // toString.
    EXPECT_TRUE(std::isnan(JS::toNumber(deep)));
}

TEST(JS, Trim) {
    // Only the ends are trimmed: the space between a and b stays. Text made of white space alone
    // becomes empty, and multi-byte characters at the edge, such as é, must come through whole.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {" \t\n\r\v\f a b \u00A0", "a b"},
        {"\uFEFF\u3000\u2028\u2029\u1680\u202Fx\u205F\u2000\u200A", "x"},
        {"\u0085x\u0085", "x"},
        {"\u200Bx", "\u200Bx"},  // zero-width space is no white space
        {"\u180Ex", "\u180Ex"},  // no longer white space since Unicode 6.3
        {"   ", ""},
        {"é ", "é"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(JS::trim(text), expected) << text;
}

TEST(JS, Round) {
    // Halves go towards positive infinity, so 2.5 gives 3 but -2.5 gives -2. Adding 0.5 and taking
    // the floor is not enough: 0.49999999999999994 + 0.5 rounds to 1 as a double, while the right
    // answer is 0.
    const std::pair<double, double> cases[] = {
        {2.5, 3},
        {-2.5, -2},
        {1.5, 2},
        {0.49999999999999994, 0},
        {-0.0, -0.0},
        {kNaN, kNaN},
        {kInfinity, kInfinity},
        {-kInfinity, -kInfinity},
        {-0.6, -1},
        {4503599627370495.5, 4503599627370496},
        {1e300, 1e300},
        {-3.5, -3},
    };
    for (auto [x, expected] : cases) EXPECT_TRUE(same(JS::round(x), expected)) << x;
}

TEST(JS, Add) {
    const Value object = JSONValue(JSONObject{});
    // Text, an array or an object on either side makes the sum a joining of texts: the array of 1
    // and 2 plus 3 is "1,2" followed by "3", so "1,23". Otherwise both sides become numbers, with
    // true as 1 and null as 0.
    const std::tuple<Value, Value, JSONValue> cases[] = {
        {JSONValue(1), JSONValue("2"), JSONValue("12")},
        {JSONValue(1), JSONValue(true), JSONValue(2)},
        {JSONValue(1), JSONValue(), JSONValue(1)},
        {JSONValue(Array{1, 2}), JSONValue(3), JSONValue("1,23")},
        {object, JSONValue(1), JSONValue("[object Object]1")},
        {JSONValue(Array{}), JSONValue(Array{}), JSONValue("")},
        {JSONValue("a"), kUndefined, JSONValue("aundefined")},
        {JSONValue(), JSONValue("x"), JSONValue("nullx")},
        {JSONValue(0.1), JSONValue(0.2), JSONValue(0.30000000000000004)},
        {JSONValue(-0.0), JSONValue(-0.0), JSONValue(-0.0)},
        {JSONValue(1.5), JSONValue("x"), JSONValue("1.5x")},
    };
    for (const auto& [left, right, expected] : cases) {
        const JSONValue sum = JS::add(left, right);
        SCOPED_TRACE(show(left) + " + " + show(right));
        // The kind is checked on its own, since the text "2" and the number 2 would be different
        // answers.
        EXPECT_EQ(sum.kind(), expected.kind());
        // Numbers go through same because -0 + -0 must stay -0, which a plain comparison of
        // doubles could not tell from 0.
        if (expected.kind() == JSONValue::Kind::number) {
            EXPECT_TRUE(same(JS::toNumber(sum), JS::toNumber(expected)));
        } else {
            EXPECT_EQ(sum, expected);
        }
    }
    // Undefined becomes NaN and spoils the sum, unlike null, which leaves 1 as it is in the table.
    EXPECT_TRUE(std::isnan(JS::toNumber(JS::add(JSONValue(1), kUndefined))));
}

TEST(JS, Max) {
    // NaN wins from either side, and 0 beats -0 in either order. std::max keeps neither rule: it
    // returns its first argument when neither compares less, so it would give 1 for 1 and NaN.
    const std::tuple<double, double, double> cases[] = {
        {-0.0, 0, 0},    {0, -0.0, 0},         {-0.0, -0.0, -0.0}, {1, kNaN, kNaN},
        {kNaN, 1, kNaN}, {-kInfinity, -5, -5}, {3, 2, 3},
    };
    for (auto [a, b, expected] : cases) EXPECT_TRUE(same(JS::max(a, b), expected)) << a << ", " << b;
}

TEST(JS, StrictEquals) {
    const JSONValue array = Array{1};
    // Nothing is converted here: "1" is not 1, true is not 1, and undefined equals itself but not
    // null. The two zeros are equal and NaN differs from itself.
    const std::tuple<Value, Value, bool> cases[] = {
        {JSONValue(kNaN), JSONValue(kNaN), false},
        {JSONValue(0), JSONValue(-0.0), true},
        {JSONValue("1"), JSONValue(1), false},
        {kUndefined, kUndefined, true},
        {kUndefined, JSONValue(), false},
        {JSONValue(), JSONValue(), true},
        {array, array, false},
        {JSONValue(JSONObject{}), JSONValue(JSONObject{}), false},
        {JSONValue(true), JSONValue(1), false},
        {JSONValue(kInfinity), JSONValue(kInfinity), true},
        {JSONValue("ab"), JSONValue("ab"), true},
    };
    for (const auto& [a, b, expected] : cases) EXPECT_EQ(JS::strictEquals(a, b), expected) << show(a) << " " << show(b);
}

TEST(JS, GreaterThan) {
    // Two texts compare by code units, so "10" is not greater than "9". If one side is a number,
    // both are compared as numbers, so "10" is greater than 9. NaN makes the answer false, as for
    // "a" against 1. U+1F600 starts with the unit 0xD83D, which is below 0xFF01, although its
    // scalar value is larger.
    const std::tuple<Value, Value, bool> cases[] = {
        {JSONValue("b"), JSONValue("a"), true},
        {JSONValue("a"), JSONValue("B"), true},
        {JSONValue("10"), JSONValue("9"), false},
        {JSONValue("10"), JSONValue(9), true},
        {kUndefined, JSONValue(0), false},
        {JSONValue(), JSONValue(-1), true},
        {JSONValue("a"), JSONValue(1), false},
        {JSONValue(Array{2}), JSONValue(1), true},
        {JSONValue(Array{"b"}), JSONValue("a"), true},
        {JSONValue("ab"), JSONValue("a"), true},
        {JSONValue("\U0001F600"), JSONValue("\uFF01"), false},  // code units, not scalars
        {JSONValue(true), JSONValue(0), true},
        {JSONValue(kNaN), JSONValue(kNaN), false},
    };
    for (const auto& [a, b, expected] : cases) EXPECT_EQ(JS::greaterThan(a, b), expected) << show(a) << " " << show(b);
}

TEST(JS, LocaleCompare) {
    // The order is that of a dictionary, not of code units: "a" comes before "B", and case or
    // accents decide between otherwise equal words. Digits are not read as numbers, so "10" comes
    // before "9". The results are exactly -1, 0 or 1, which the thread test relies on for its sum.
    const std::tuple<const char*, const char*, int> cases[] = {
        {"a", "B", -1},  {"a", "a", 0}, {"B", "a", 1},     {"a", "A", -1},      {"résumé", "resume", 1},
        {"10", "9", -1}, {"", "a", -1}, {"a-b", "ab", -1}, {"é", "e\u0301", 0},
    };
    for (auto [a, b, expected] : cases) EXPECT_EQ(JS::localeCompare(a, b), expected) << a << " " << b;
}

// Each thread has its own collator.
TEST(JS, LocaleCompareFromThreads) {
    std::vector<std::thread> threads;
    // Sized before the threads start, so nothing reallocates while they write. Each thread touches
    // only its own element, and the main thread reads the sums after the joins.
    std::vector<int> results(8);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&results, t] {
            for (int i = 0; i < 200; ++i) results[t] += JS::localeCompare("a", "B");
        });
    }
    for (auto& thread : threads) thread.join();
    // "a" sorts before "B", so 200 calls at -1 each add up to -200. One different answer in any
    // thread changes its sum.
    for (int r : results) EXPECT_EQ(r, -200);
}

TEST(JS, Keys) {
    // The second argument is the reference number that stands for the identity of an array or
    // object.
    const auto key = [](Value v, std::int64_t reference = 0) { return JS::Key(v, reference); };
    // Keys follow the rule of a JavaScript Set, not strictEquals: NaN matches itself, whatever its
    // sign, and the two zeros match.
    EXPECT_EQ(key(JSONValue(kNaN)), key(JSONValue(-kNaN)));
    EXPECT_EQ(key(JSONValue(0)), key(JSONValue(-0.0)));
    EXPECT_NE(key(JSONValue("1")), key(JSONValue(1)));
    // For arrays and objects the reference number alone decides: equal numbers match although the
    // contents differ, and different numbers keep equal contents apart.
    EXPECT_EQ(key(JSONValue(Array{1}), 7), key(JSONValue(JSONObject{}), 7));
    EXPECT_NE(key(JSONValue(Array{1}), 7), key(JSONValue(Array{1}), 8));
    EXPECT_NE(key(kUndefined), key(JSONValue()));
    EXPECT_NE(key(JSONValue(true)), key(JSONValue(1)));
    // The number 1 must not collide with an array whose reference number is 1.
    EXPECT_NE(key(JSONValue(1), 1), key(JSONValue(Array{}), 1));

    std::unordered_set<JS::Key> set;
    for (const Value& v : {Value(JSONValue(kNaN)), Value(JSONValue(-kNaN)), Value(JSONValue(0)), Value(JSONValue(-0.0)),
                           Value(JSONValue("a")), Value(JSONValue("a")), kUndefined, kUndefined, Value(JSONValue()),
                           Value(JSONValue(false))}) {
        // Ten values go in and six remain. That needs equal keys to have equal hashes too, or the
        // set could keep both NaNs or both zeros.
        set.insert(key(v));
    }
    EXPECT_EQ(set.size(), 6u);  // NaN, 0, "a", undefined, null, false
}

TEST(JS, Assign) {
    const JSONObject merged = JS::assign({JSONValue(JSONObject{{"b", 1}, {"a", 2}}), std::nullopt,
                                          JSONValue(JSONObject{{"a", 3}, {"1", 4}}), JSONValue("xy")});
    // Keys that are array indexes come first in ascending order, then the others by first
    // insertion. So "b" stays before "a", although a later object overwrites "a" with 3.
    EXPECT_EQ(merged.keys(), (std::vector<std::string>{"0", "1", "b", "a"}));
    // The text "xy" counts as the entries "0" and "1", one per character, and being last it
    // replaces the earlier 4 under "1" with "y".
    EXPECT_EQ(JSONValue(merged).description(), R"({"0":"x","1":"y","b":1,"a":3})");

    // Null, true and 5 have no entries and add nothing. An array adds its elements under their
    // indexes, and a null element is kept as a value.
    const JSONObject fromOthers =
        JS::assign({JSONValue(), JSONValue(true), JSONValue(5), JSONValue(Array{"p", JSONValue()}),
                    JSONValue(JSONObject{{"z", JSONValue()}})});
    EXPECT_EQ(JSONValue(fromOthers).description(), R"({"0":"p","1":null,"z":null})");
    EXPECT_TRUE(JS::assign({}).isEmpty());
}

// The planned departures from node, each on its own.
TEST(JSDepartsFromNode, NextLineIsTrimmedWhiteSpace) {
    // node: "\u0085x".trim() keeps U+0085 and Number("\u0085") is NaN.
    EXPECT_EQ(JS::trim("\u0085x\u0085"), "x");
    EXPECT_TRUE(same(JS::stringToNumber("\u0085"), 0));
    EXPECT_TRUE(same(JS::stringToNumber("\u0085 7"), 7));
}

TEST(JSDepartsFromNode, FullwidthRadixDigits) {
    // node: Number("0x\uFF11\uFF26") is NaN.
    EXPECT_TRUE(same(JS::stringToNumber("0x\uFF11\uFF26"), 31));
    EXPECT_TRUE(same(JS::stringToNumber("0x\uFF41"), 10));
    EXPECT_TRUE(same(JS::stringToNumber("0b\uFF11\uFF10"), 2));
    EXPECT_TRUE(same(JS::stringToNumber("0o\uFF18"), kNaN));
    EXPECT_TRUE(same(JS::stringToNumber("\uFF10x1"), kNaN));  // the prefix itself must be ASCII
    EXPECT_TRUE(same(JS::stringToNumber("\uFF11"), kNaN));    // and decimals ASCII
}

TEST(JSDepartsFromNode, LongRadixTextsRoundStepByStep) {
    // node rounds the whole literal once: 0x1000000000000081 is 2^60 + 256 there. Here
    // 0x100000000000008 already rounds (ties to even) to 2^56, and 2^56 * 16 + 1 to 2^60.
    EXPECT_TRUE(same(JS::stringToNumber("0x1000000000000081"), 1152921504606846976.0));
    EXPECT_TRUE(same(JS::stringToNumber("0x1fffffffffffff"), 9007199254740991));  // exact below 2^53
    // This is 2^53 + 3, halfway between 2^53 + 2 and 2^53 + 4. Only the last digit causes
    // rounding, so rounding step by step and rounding once agree on the even neighbour, 2^53 + 4.
    EXPECT_TRUE(same(JS::stringToNumber("0x20000000000003"), 9007199254740996));  // same as node
    // A 1 followed by 300 zeros in hexadecimal is 2^1200, beyond the range of a double.
    EXPECT_TRUE(same(JS::stringToNumber("0x1" + std::string(300, '0')), kInfinity));
}

TEST(JSDepartsFromNode, RoundOfSmallNegativesIsPositiveZero) {
    // node: Math.round(-0.4) is -0.
    for (double x : {-0.5, -0.4, -1e-300, -4.9e-324}) EXPECT_TRUE(same(JS::round(x), 0.0)) << x;
    // Just below -0.5 the nearest integer is -1, so this pins the edge of the range that gives
    // zero.
    EXPECT_TRUE(same(JS::round(-0.5000000000000001), -1));
}

TEST(JSDepartsFromNode, CanonicallyEquivalentTextsAreEqual) {
    // node: "\u00E9" === "e\u0301" is false.
    const JSONValue composed("\u00E9"), decomposed("e\u0301");
    EXPECT_TRUE(JS::strictEquals(composed, decomposed));
    EXPECT_EQ(JS::Key(composed, 0), JS::Key(decomposed, 0));
    // Equal keys must hash alike, or a hash set would look for the second spelling in the wrong
    // place.
    EXPECT_EQ(JS::Key(composed, 0).hash(), JS::Key(decomposed, 0).hash());
    EXPECT_FALSE(JS::strictEquals(JSONValue("\u00E9"), JSONValue("e")));
    // Ordering stays by code units: the two still differ there.
    EXPECT_TRUE(JS::greaterThan(composed, decomposed));
}

TEST(JSDepartsFromNode, SurrogateHalvesInAssignEntriesAreReplaced) {
    // node: Object.assign({}, "a\u{1F600}") holds the two lone halves.
    const auto entries = JS::assignEntries(JSONValue("a\U0001F600"));
    // The emoji takes two UTF-16 units, so with "a" there are three entries. The assertion stops
    // the test before a shorter list is indexed.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], (std::pair<std::string, JSONValue>{"0", "a"}));
    EXPECT_EQ(entries[1], (std::pair<std::string, JSONValue>{"1", "\uFFFD"}));
    EXPECT_EQ(entries[2], (std::pair<std::string, JSONValue>{"2", "\uFFFD"}));
}

TEST(JSDepartsFromNode, ArraysAndObjectsHaveNoIdentity) {
    // node: for const a = [1], a === a is true. Values here are copies without identity;
    // a Set or Map key stands in with the reference number the caller gives.
    const JSONValue array = Array{1};
    const JSONValue object = JSONObject{{"a", 1}};
    EXPECT_FALSE(JS::strictEquals(array, array));
    EXPECT_FALSE(JS::strictEquals(object, object));
    EXPECT_EQ(JS::Key(array, 3), JS::Key(array, 3));
}
