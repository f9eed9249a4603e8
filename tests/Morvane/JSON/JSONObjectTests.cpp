/*
 * Checks an ordered JSON object: which keys count as array indices, where a write or removal
 * leaves a key, how iteration, copying and equality behave, and how keys are decoded and hashed.
 * The small cases spell out what they expect by hand, while the random and large ones compare with
 * propertyOrder, a plain reference that turns a list of keys in insertion order into the order the
 * object must show. That reference calls JSONObject::arrayIndex itself, so the test of canonical
 * indices underpins those that use it.
 */
#include "Morvane/JSON/JSONObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/JSON/Text.h"
#include "tests/support/fixtures/JSONPrinting.h"

namespace morvane {
namespace {

using Keys = std::vector<std::string>;

TEST(JSONObject, ArrayIndexKeysComeFirstInNumericOrder) {
    JSONObject object;
    for (const char* key : {"b", "2", "a", "10", "1"}) object.set(key, 0);
    EXPECT_EQ(object.keys(), (Keys{"1", "2", "10", "b", "a"}));

    JSONObject ordinary;
    // None of these is a canonical index: they have a leading zero, a sign, a fraction, an
    // exponent or a space, exceed 4294967294, or are no number at all. They are set before the two
    // real indices, which must still move ahead of them.
    const Keys odd = {"01", "-1", "1.5", " 1", "1e3", "+1", "4294967295", "", "12345678901", "x"};
    for (const std::string& key : odd) ordinary.set(key, 0);
    ordinary.set("4294967294", 0);
    ordinary.set("0", 0);
    Keys expected = {"0", "4294967294"};
    expected.insert(expected.end(), odd.begin(), odd.end());
    EXPECT_EQ(ordinary.keys(), expected);
}

// The upper bound is one below the largest unsigned 32-bit value, so 4294967295 is refused
// although it fits in 32 bits. 9999999999 and 12345678901 do not fit and must be refused rather
// than wrap round to a smaller index.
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
    // Setting nullopt removes the key, so the next line is a fresh insertion and not a
    // replacement.
    object.set("5", std::nullopt);
    object.set("5", 2);  // an index returns to its numeric place
    EXPECT_EQ(object.keys(), (Keys{"3", "5", "b", "a"}));

    // Removing an absent key, by either route, must neither add it nor change the count.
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
    // An e followed by the combining accent U+0301 is canonically equivalent to U+00E9, so this
    // write replaces the value of the existing member.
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
    // The loop edits the object it walks. On "a" it adds "ax" and removes "b", yet "b" is still
    // visited and adds "bx". If new keys were visited too, each would add another and the loop
    // would not end.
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
    // The edit reaches into a nested array, so the copy must be independent below its top-level
    // members as well.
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

// The property order of a list of keys in insertion order, computed the plain way.
Keys propertyOrder(const Keys& inserted) {
    Keys indices, ordinary;
    // The choice tests whether an index is present, not its value, so "0" goes with the indices.
    // Repeated keys are not merged here; callers pass distinct ones.
    for (const std::string& key : inserted) (JSONObject::arrayIndex(key) ? indices : ordinary).push_back(key);
    std::stable_sort(indices.begin(), indices.end(), [](const std::string& a, const std::string& b) {
        return *JSONObject::arrayIndex(a) < *JSONObject::arrayIndex(b);
    });
    indices.insert(indices.end(), ordinary.begin(), ordinary.end());
    return indices;
}

// Sets, removals and copies at random against a plain list of keys in insertion order.
TEST(JSONObject, RandomEditsKeepPropertyOrder) {
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        JSONObject object;
        Keys inserted;  // live keys in order of (last) insertion
        std::vector<JSONObject> copies;
        // Each number can appear bare or after a "k", so 12 numbers give at most 24 keys and the
        // 400 steps keep replacing and removing the same ones. With 200 numbers the object grows
        // larger.
        const int keySpace = round % 2 ? 12 : 200;
        JSONValue sameKeys;  // holds another object of the same keys for as long as the edits run
        if (round % 4 >= 2) {
            // A parsed object, whose keys it shares with the other one parsed beside it.
            sameKeys = JSONParser::parse(R"([{"k1":0,"k2":0,"3":0},{"k1":0,"k2":0,"3":0}])");
            // The second parsed object stays behind in sameKeys. The list below follows the order
            // of the text, so "3" stands last in it although the object shows it first.
            object = *sameKeys.arrayValue()->front().objectValue();
            inserted = {"k1", "k2", "3"};
        }
        for (int step = 0; step < 400; ++step) {
            const int n = int(random() % unsigned(keySpace));
            const std::string key = random() % 2 ? std::to_string(n) : "k" + std::to_string(n);
            // Looked up before the edit, so it tells whether the key ought to be there when
            // removeValue reports what it found.
            const auto present = std::find(inserted.begin(), inserted.end(), key);
            if (random() % 3 == 0) {
                EXPECT_EQ(object.removeValue(key).has_value(), present != inserted.end());
                if (present != inserted.end()) inserted.erase(present);
            } else {
                object.set(key, step);
                if (present == inserted.end()) inserted.push_back(key);
                EXPECT_EQ(*object[key], JSONValue(step));
            }
            // Copies taken at steps 0, 97, 194, 291 and 388 live until the round ends, so later
            // edits run on an object that has living copies.
            if (step % 97 == 0) copies.push_back(object);
        }
        const Keys expected = propertyOrder(inserted);
        ASSERT_EQ(object.keys(), expected) << "round " << round;
        EXPECT_EQ(object.count(), expected.size());
        EXPECT_EQ(JSONObject(object).keys(), expected);
        EXPECT_EQ(JSONParser::parse(JSONValue(object).description()), JSONValue(object));
        for (const std::string& key : expected) EXPECT_TRUE(object.contains(key)) << key;
        // The untouched neighbour must still print its own three members after the edits to the
        // object that began with the same keys.
        if (!sameKeys.isNull()) {
            EXPECT_EQ(sameKeys.arrayValue()->back().description(), R"({"3":0,"k1":0,"k2":0})");
        }
    }
}

// Sizes that took minutes when each index key or removal moved every later member.
TEST(JSONObject, LargeObjectsBuildAndEmptyInAnyKeyOrder) {
    constexpr int n = 20'000;
    std::vector<int> shuffled(n);
    for (int i = 0; i < n; ++i) shuffled[std::size_t(i)] = i;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
    // The last case interleaves two kinds: even i gives names such as "id0", while odd i gives n -
    // i, so its indices arrive in descending order from 19999 to 1.
    const std::vector<std::pair<const char*, std::function<std::string(int)>>> cases = {
        {"ascending indices", [](int i) { return std::to_string(i); }},
        {"descending indices", [](int i) { return std::to_string(n - 1 - i); }},
        {"shuffled indices", [&](int i) { return std::to_string(shuffled[std::size_t(i)]); }},
        {"indices after names", [](int i) { return i % 2 ? std::to_string(n - i) : "id" + std::to_string(i); }},
    };
    for (const auto& [name, keyOf] : cases) {
        SCOPED_TRACE(name);
        Keys inserted;
        for (int i = 0; i < n; ++i) inserted.push_back(keyOf(i));
        const Keys expected = propertyOrder(inserted);
        std::vector<bool> removedKey(std::size_t(n) * 2);  // by the key's number; names after indices
        // Gives each key its own flag: "7" maps to 7 and "id4" to 20004, past the range of the
        // indices.
        const auto slot = [&](const std::string& key) {
            return key[0] == 'i' ? std::size_t(n) + std::stoul(key.substr(2)) : std::stoul(key);
        };
        // Walks the object beside the expected keys, skipping those flagged as removed. The last
        // comparison catches members left over after the expected ones.
        const auto orderHolds = [&](const JSONObject& object) {
            auto it = object.begin();
            for (const std::string& key : expected) {
                if (removedKey[slot(key)]) continue;
                if (it == object.end() || (*it).first != key) return false;
                ++it;
            }
            return it == object.end();
        };
        // Adds up the time of the edits alone; the order checks between them are not counted.
        std::chrono::steady_clock::duration spent{};
        auto started = std::chrono::steady_clock::now();
        JSONObject object;
        for (int i = 0; i < n; ++i) object.set(inserted[std::size_t(i)], i);
        spent += std::chrono::steady_clock::now() - started;
        ASSERT_TRUE(orderHolds(object));
        // Remove every other key, in a scattered order, then the rest.
        started = std::chrono::steady_clock::now();
        // Takes the even places of the shuffled list, each naming a position in inserted, so
        // exactly half of the keys go.
        for (int i = 0; i < n; i += 2) {
            const std::string& key = inserted[std::size_t(shuffled[std::size_t(i)])];
            EXPECT_TRUE(object.removeValue(key));
            removedKey[slot(key)] = true;
        }
        spent += std::chrono::steady_clock::now() - started;
        EXPECT_EQ(object.count(), std::size_t(n / 2));
        EXPECT_TRUE(orderHolds(object));
        started = std::chrono::steady_clock::now();
        // Goes over the whole list, so half of these calls meet a key that is already gone.
        for (const std::string& key : inserted) object.removeValue(key);
        spent += std::chrono::steady_clock::now() - started;
        EXPECT_TRUE(object.isEmpty());
        // Quadratic work at this size took seconds even in an optimised build.
        EXPECT_LT(spent, std::chrono::seconds(10));
    }
}

TEST(JSONObject, ParsedObjectsWithIndexKeysInAnyOrder) {
    std::string text = "{";
    // Counts down from 19999 to 0, so the indices arrive in reverse order; i is 0 last, which
    // closes the brace instead of adding a comma.
    for (int i = 20'000; i-- > 0;) text += "\"" + std::to_string(i) + "\":" + std::to_string(i) + (i ? "," : "}");
    const JSONValue value = JSONParser::parse(text);
    const JSONObject& object = *value.objectValue();
    ASSERT_EQ(object.count(), 20'000u);
    std::size_t expected = 0;
    for (const auto& [key, member] : object) {
        ASSERT_EQ(key, std::to_string(expected));
        ASSERT_EQ(member, JSONValue(expected++));
    }
}

TEST(JSONObject, KeysOfIllFormedBytesAreFoundAsTheyWereSet) {
    for (const std::string key : {"a\xFF", "\xE2\x82", "\xED\xA0\x80x", "\xC0\xAF"}) {
        JSONObject object;
        object.set(key, 1);
        EXPECT_TRUE(object.contains(key)) << key;
        ASSERT_TRUE(object[key]) << key;
        EXPECT_EQ(*object[key], JSONValue(1)) << key;
        // The stored key is the decoded text, yet lookups must succeed with both the raw bytes and
        // the decoded form.
        EXPECT_EQ(object.keys(), Keys{text::decodeUTF8(key)});
        EXPECT_TRUE(object.contains(text::decodeUTF8(key)));
        ASSERT_NE(object.mutableValue(key), nullptr);
        *object.mutableValue(key) = 2;
        object.set(key, 3);  // the same member
        EXPECT_EQ(object.count(), 1u);
        EXPECT_EQ(*JSONValue(object)[key], JSONValue(3));
        EXPECT_EQ(object.removeValue(key), JSONValue(3));
        EXPECT_TRUE(object.isEmpty());
    }
}

TEST(JSONObject, KeyedHashAgreesWithEqualityAndSpreads) {
    EXPECT_EQ(text::keyedHash("caf\u00E9"), text::keyedHash("cafe\u0301"));
    EXPECT_NE(text::keyedHash("ab"), text::keyedHash("ba"));
    // The low bits (a table's bucket) of keys that differ in one character, at every length.
    for (const std::size_t length : {2u, 3u, 7u, 8u, 15u, 16u, 17u, 40u}) {
        std::vector<bool> buckets(1024);
        std::size_t used = 0;
        // c % 16 picks the last character and c / 16 one in the first half, giving 256 distinct
        // keys per length. With length 2, c = 17 gives "bb".
        for (int c = 0; c < 256; ++c) {
            std::string key(length, 'k');
            key[length - 1] = char('a' + c % 16);
            key[length / 2 - 1] = char('a' + c / 16);
            const std::size_t h = text::keyedHash(key);
            EXPECT_NE(h, 0u);
            if (!buckets[h & 1023]) buckets[h & 1023] = true, ++used;
        }
        EXPECT_GT(used, 180u) << length;  // 256 random draws into 1024 fill about 226
    }
}

}  // namespace
}  // namespace morvane
