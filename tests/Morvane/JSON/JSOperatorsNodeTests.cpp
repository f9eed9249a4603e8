// morvane::JS against node's own operators, on the corpus of tools/js_operators_oracle.js:
// recorded in tests/fixtures/js/operators.json, and live on a larger random corpus.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONParser.h"
#include "tests/support/fixtures/SameDouble.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

using morvane::JSONObject;
using morvane::JSONValue;
namespace JS = morvane::JS;

namespace {

using Value = std::optional<JSONValue>;

// Undoes the script's {"$": …} forms for what JSON cannot hold.
Value decode(const JSONValue& encoded) {
    // Works recursively. An empty result stands for undefined and can come out only at the top
    // level, because members and elements that decode to it are stored as null.
    if (const auto object = encoded.objectValue()) {
        // Only an object whose single key is "$" is a special form; with other keys beside it, "$"
        // is an ordinary member.
        if (object->count() == 1 && object->contains("$")) {
            const std::string& special = *(*object)["$"]->stringValue();
            if (special == "undefined") return std::nullopt;
            if (special == "NaN") return JSONValue(std::nan(""));
            if (special == "Infinity") return JSONValue(INFINITY);
            if (special == "-Infinity") return JSONValue(-INFINITY);
            // Whatever word was not matched above ends here as negative zero, so a new special
            // form in the script needs its own line before this one.
            return JSONValue(-0.0);
        }
        JSONObject decoded;
        // Members are set in the order they are read, which matters because sameValue() compares
        // key order too.
        for (const auto& [key, member] : *object) decoded.set(key, decode(member).value_or(JSONValue()));
        return JSONValue(std::move(decoded));
    }
    if (const auto array = encoded.arrayValue()) {
        JSONValue::Array decoded;
        for (const JSONValue& element : *array) decoded.push_back(decode(element).value_or(JSONValue()));
        return JSONValue(std::move(decoded));
    }
    // Null, booleans, strings and ordinary numbers stand for themselves.
    return encoded;
}

constexpr auto sameNumber = testsupport::sameDouble;

// Object.is all the way down, key order included.
bool sameValue(const Value& a, const Value& b) {
    // Undefined matches only undefined; against null it is a difference.
    if (!a || !b) return !a && !b;
    if (a->kind() != b->kind()) return false;
    switch (a->kind()) {
        case JSONValue::Kind::number:
            // numberValue() is empty for NaN and the infinities, so the doubles are fetched
            // through JS::toNumber() instead.
            return sameNumber(JS::toNumber(a), JS::toNumber(b));
        case JSONValue::Kind::string:
            // Comparing the std::string contents is stricter than JSONValue's ==, which accepts
            // canonically equivalent texts such as e plus U+0301 for U+00E9.
            return *a->stringValue() == *b->stringValue();
        case JSONValue::Kind::array: {
            const auto &x = *a->arrayValue(), &y = *b->arrayValue();
            if (x.size() != y.size()) return false;
            for (std::size_t i = 0; i < x.size(); ++i) {
                if (!sameValue(x[i], y[i])) return false;
            }
            return true;
        }
        case JSONValue::Kind::object: {
            const auto &x = *a->objectValue(), &y = *b->objectValue();
            // The key lists must agree in order as well as content. Once they do, the lookup
            // y[key] below is sure to find a member.
            if (x.keys() != y.keys()) return false;
            for (const auto& [key, member] : x) {
                if (!sameValue(member, y[key])) return false;
            }
            return true;
        }
        default:
            // Only null and booleans are left, where plain equality is exact.
            return *a == *b;
    }
}

// Keeps the positions of the list, since results are found by the index of their input.
std::vector<Value> decodeAll(const JSONValue& oracle, std::string_view key) {
    std::vector<Value> out;
    for (const JSONValue& v : *oracle[key]->arrayValue()) out.push_back(decode(v));
    return out;
}

// Reads the strings as they are, with no "$" forms; a list holding something other than strings
// would break the dereference.
std::vector<std::string> texts(const JSONValue& oracle, std::string_view key) {
    std::vector<std::string> out;
    for (const JSONValue& v : *oracle[key]->arrayValue()) out.push_back(*v.stringValue());
    return out;
}

// Returns a reference into the oracle, so the oracle must outlive the result.
const JSONValue& at(const JSONValue& oracle, std::string_view key, std::size_t i) {
    return (*oracle[key]->arrayValue())[i];
}
// Results of two-operand functions are stored as rows: entry [i][j] belongs to input i on the left
// and input j on the right.
const JSONValue& at(const JSONValue& oracle, std::string_view key, std::size_t i, std::size_t j) {
    return (*at(oracle, key, i).arrayValue())[j];
}

// What node wrote for an input, for failure messages.
std::string shown(const JSONValue& oracle, std::string_view key, std::size_t i) {
    return at(oracle, key, i).description();
}

// The oracle holds lists of inputs and, under each function's name, results in matching positions.
// Loop bounds come from the inputs, so the recorded and the larger live corpus run through the
// same code. Mismatches are non-fatal, so one run reports them all, and the traces name the input.
void expectAgreesWithNode(const JSONValue& oracle) {
    const auto values = decodeAll(oracle, "values");
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE("value " + shown(oracle, "values", i));
        EXPECT_EQ(JS::truthy(values[i]), *at(oracle, "truthy", i).boolValue());
        // Numeric results go through decode() and sameValue() because they may be NaN or negative
        // zero: == would reject two NaNs and let a wrong zero sign pass.
        EXPECT_TRUE(sameValue(JSONValue(JS::toNumber(values[i])), decode(at(oracle, "toNumber", i))))
            << JS::toNumber(values[i]);
        EXPECT_EQ(JS::toString(values[i]), *at(oracle, "toString", i).stringValue());
    }

    const auto numberTexts = texts(oracle, "texts");
    for (std::size_t i = 0; i < numberTexts.size(); ++i) {
        SCOPED_TRACE("text " + shown(oracle, "texts", i));
        EXPECT_EQ(JS::trim(numberTexts[i]), *at(oracle, "trim", i).stringValue());
        EXPECT_TRUE(sameValue(JSONValue(JS::stringToNumber(numberTexts[i])), decode(at(oracle, "stringToNumber", i))))
            << JS::stringToNumber(numberTexts[i]);
    }

    const auto numbers = decodeAll(oracle, "numbers");
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        SCOPED_TRACE("number " + shown(oracle, "numbers", i));
        const double x = JS::toNumber(numbers[i]);
        EXPECT_TRUE(sameValue(JSONValue(JS::round(x)), decode(at(oracle, "round", i))));
        // Covers each ordered pair, an input with itself included, so n numbers give n * n checks.
        for (std::size_t j = 0; j < numbers.size(); ++j) {
            EXPECT_TRUE(sameValue(JSONValue(JS::max(x, JS::toNumber(numbers[j]))), decode(at(oracle, "max", i, j))))
                << "max with " << shown(oracle, "numbers", j);
        }
    }

    const auto pairs = decodeAll(oracle, "pairs");
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // Both orders of a pair are needed, since add and greaterThan depend on which operand is
        // on the left.
        for (std::size_t j = 0; j < pairs.size(); ++j) {
            SCOPED_TRACE(shown(oracle, "pairs", i) + " and " + shown(oracle, "pairs", j));
            EXPECT_TRUE(sameValue(JS::add(pairs[i], pairs[j]), decode(at(oracle, "add", i, j))))
                << JS::add(pairs[i], pairs[j]).description();
            EXPECT_EQ(JS::strictEquals(pairs[i], pairs[j]), *at(oracle, "strictEquals", i, j).boolValue());
            EXPECT_EQ(JS::greaterThan(pairs[i], pairs[j]), *at(oracle, "greaterThan", i, j).boolValue());
        }
    }

    const auto collation = texts(oracle, "collation");
    for (std::size_t i = 0; i < collation.size(); ++i) {
        for (std::size_t j = 0; j < collation.size(); ++j) {
            // Compares the returned number itself, not just its sign, so localeCompare has to use
            // the same values as node.
            EXPECT_EQ(JS::localeCompare(collation[i], collation[j]), *at(oracle, "localeCompare", i, j).numberValue())
                << shown(oracle, "collation", i) << " with " << shown(oracle, "collation", j);
        }
    }

    const auto& lists = *oracle["assign"]->arrayValue();
    for (std::size_t i = 0; i < lists.size(); ++i) {
        SCOPED_TRACE("assign " + lists[i].description());
        // Sources stay optional, so an undefined one reaches assign as undefined rather than null.
        std::vector<Value> sources;
        for (const JSONValue& source : *lists[i].arrayValue()) sources.push_back(decode(source));
        // assign takes its sources as a braced list; fold them in one by one instead.
        JSONObject merged;
        // Each pass lays one more source over what has been merged so far: {"a":1} followed by
        // {"a":2,"b":3} gives {"a":2,"b":3}, the same as passing both at once. The final
        // comparison also checks the key order this leaves.
        for (const Value& source : sources) merged = JS::assign({JSONValue(merged), source});
        EXPECT_TRUE(sameValue(JSONValue(merged), decode(at(oracle, "assignResults", i))))
            << JSONValue(merged).description();
    }
}

}  // namespace

TEST(JSOperatorsNode, MatchesRecordedNode) {
    // Needs only the fixture file, so this check still runs on machines without node. The parsed
    // oracle is a temporary that lives until the call returns, long enough for the references
    // taken into it.
    expectAgreesWithNode(morvane::JSONParser::parse(testsupport::readFile(testsupport::fixture("js/operators.json"))));
}

// A larger random corpus of the same pieces, against node itself.
TEST(JSOperatorsNode, MatchesNodeLive) {
    // A machine without node reports a skip instead of a failure.
    if (!testsupport::haveNode()) GTEST_SKIP() << "node is not installed";
    const auto output =
        testsupport::runCommand("node " + testsupport::toolsDir() + "/js_operators_oracle.js large 20240917");
    // ASSERT leaves the test here when the command gave no output, so the dereference below is not
    // reached.
    ASSERT_TRUE(output);
    expectAgreesWithNode(morvane::JSONParser::parse(*output));
}
