/*
 * Pins down the exact text of written JSON: string escapes, number spelling, separators and key
 * order. Values go through two forms, description(), which keeps JavaScript property order, and
 * syncStable(), which sorts the keys of objects at each depth. Small cases compare against literal
 * text. Real documents are parsed and written back, then compared by length and SHA-256 with a
 * recorded fixture, so that last test depends on the parser as well.
 */
#include "Morvane/JSON/JSONWriter.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <limits>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSONParser.h"
#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/TestData.h"

namespace morvane {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// writeString() appends to its output, so starting from an empty string isolates one literal with
// its quotes.
std::string stringLiteral(std::string_view text) {
    std::string out;
    JSONWriter::writeString(text, out);
    return out;
}

TEST(JSONWriter, StringLiteralsEscapeQuotesBackslashesAndControlsOnly) {
    struct Case {
        std::string_view text;
        std::string_view written;
    };
    const Case cases[] = {
        {"", R"("")"},
        {"\t\x1F\"\\/", R"("\t\u001f\"\\/")"},
        {std::string_view("\0\x0B\b\f\n\r", 6), R"("\u0000\u000b\b\f\n\r")"},
        {"\x7F\u2028\u2029\u00E9\U0001F600", "\"\x7F\u2028\u2029\u00E9\U0001F600\""},
        {"plain text", R"("plain text")"},
    };
    for (const Case& c : cases) {
        // PrintToString quotes and escapes the text, so control characters stay readable in a
        // failure message.
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(stringLiteral(c.text), c.written);
    }
    std::string buffer = "x";
    JSONWriter::writeString("a", buffer);  // appends
    EXPECT_EQ(buffer, "x\"a\"");
}

TEST(JSONWriter, StringLiteralsOfEveryLengthAroundAnEscape) {
    // Texts are copied in blocks of 4, 8 and 16 bytes: every length, with and without an escape.
    for (std::size_t length = 0; length <= 40; ++length) {
        const std::string plain(length, 'a');
        EXPECT_EQ(stringLiteral(plain), '"' + plain + '"') << length;
        // Moving the escape through each position puts it at the start, middle and end of a block
        // and in the leftover tail, where copying must stop and resume at the right byte. Lengths
        // up to 40 go past two 16-byte blocks.
        for (std::size_t at = 0; at < length; ++at) {
            std::string escaped = plain;
            escaped[at] = '\n';
            std::string expected = plain;
            // One byte becomes two, so a text of length 1 gives a literal of four characters:
            // quote, backslash, n, quote.
            expected.replace(at, 1, "\\n");
            EXPECT_EQ(stringLiteral(escaped), '"' + expected + '"') << length << " " << at;
        }
    }
}

TEST(JSONWriter, NonFiniteNumbersAreNull) {
    // Negative zero loses its sign in the text and is written as 0.
    const JSONValue value = JSONObject{{"a", kNaN}, {"b", kInfinity}, {"c", 1}, {"d", -kInfinity}, {"e", -0.0}};
    EXPECT_EQ(value.description(), R"({"a":null,"b":null,"c":1,"d":null,"e":0})");
    EXPECT_EQ(syncStable(value), R"({"a":null,"b":null,"c":1,"d":null,"e":0})");
    // NaN and null are different values but have the same sorted text, so comparing texts cannot
    // tell them apart.
    EXPECT_EQ(syncStable(JSONObject{{"a", kNaN}}), syncStable(JSONObject{{"a", nullptr}}));
}

TEST(JSONWriter, PropertyOrderAgainstSortedKeys) {
    JSONObject object;
    for (const char* key : {"b", "1", "a", "0", "10", "2"}) object.set(key, key);
    // Keys that are array indexes come first in numeric order, then the rest as inserted, b before
    // a. The sorted form compares keys as strings, which puts "10" before "2".
    EXPECT_EQ(JSONValue(object).description(), R"({"0":"0","1":"1","2":"2","10":"10","b":"b","a":"a"})");
    EXPECT_EQ(syncStable(object), R"({"0":"0","1":"1","10":"10","2":"2","a":"a","b":"b"})");

    // UTF-16 order: a supplementary character (D83D ...) before U+FF01, "Z" before "a".
    const JSONValue units = JSONObject{{"\uFF01", 1}, {"a", 2}, {"\U0001F600", 3}, {"Z", 4}};
    // Sorting by UTF-8 bytes or code points would put U+FF01 (EF BC 81) before U+1F600 (F0 9F 98
    // 80), the reverse of what is expected here.
    EXPECT_EQ(syncStable(units), "{\"Z\":4,\"a\":2,\"\U0001F600\":3,\"\uFF01\":1}");
}

TEST(JSONWriter, SortedKeysAtEveryDepthAndArraysInOrder) {
    // Sorting reaches objects that sit inside arrays, as {"y","x"} under "z" shows, but array
    // elements keep their places.
    const JSONValue value = JSONObject{
        {"z", JSONValue::Array{JSONObject{{"y", 1}, {"x", 2}}, 3, JSONValue::Array{}}},
        {"m", JSONObject{{"b", JSONObject{{"d", true}, {"c", false}}}, {"a", JSONObject{}}}},
    };
    EXPECT_EQ(value.description(), R"({"z":[{"y":1,"x":2},3,[]],"m":{"b":{"d":true,"c":false},"a":{}}})");
    EXPECT_EQ(syncStable(value), R"({"m":{"a":{},"b":{"c":false,"d":true}},"z":[{"x":2,"y":1},3,[]]})");
    EXPECT_EQ(syncStable(JSONValue("x")), R"("x")");
    EXPECT_EQ(syncStable(JSONValue()), "null");
}

// Numbers in arrays and keys in objects take their separators with them: every kind of
// value first and after others, non-finite numbers among finite ones, keys with escapes.
TEST(JSONWriter, SeparatorsAroundEveryKindInEveryPlace) {
    struct Case {
        JSONValue value;
        std::string_view written;  // by JSON.stringify
        std::string_view sorted;
    };
    const JSONValue nested = JSONObject{{"c", JSONValue::Array{1, JSONValue::Array{2, JSONValue::Array{3}}}}};
    const Case cases[] = {
        {JSONValue::Array{1, "a", kNaN, JSONValue::Array{2}, -0.0, true, nullptr, 1e21,
                          JSONObject{{"k\n", 1},
                                     {"a\"", JSONValue::Array{0.1, -kInfinity, "\x1F"}},
                                     {"", JSONValue::Array{JSONValue::Array{}, JSONObject{}}}},
                          0.000001, 1e-7, -123456789012345680000.0},
         R"([1,"a",null,[2],0,true,null,1e+21,{"k\n":1,"a\"":[0.1,null,"\u001f"],"":[[],{}]},0.000001,1e-7,-123456789012345680000])",
         R"([1,"a",null,[2],0,true,null,1e+21,{"":[[],{}],"a\"":[0.1,null,"\u001f"],"k\n":1},0.000001,1e-7,-123456789012345680000])"},
        {JSONValue::Array{kNaN, 1}, "[null,1]", "[null,1]"},
        {JSONObject{{"\t", JSONObject{}}, {"x", JSONValue::Array{}}, {"\x01", "v"}, {"b\\", nested}},
         R"({"\t":{},"x":[],"\u0001":"v","b\\":{"c":[1,[2,[3]]]}})",
         R"({"\u0001":"v","\t":{},"b\\":{"c":[1,[2,[3]]]},"x":[]})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.description(), c.written);
        EXPECT_EQ(syncStable(c.value), c.sorted);
    }
}

std::string sha256Hex(std::string_view bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    std::string hex;
    for (const unsigned char byte : digest) {
        constexpr char kHex[] = "0123456789abcdef";
        // The high half goes first, so byte 0xA7 gives "a7" and 0x0A keeps its leading zero as
        // "0a"; a digest is 64 characters.
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0xF];
    }
    return hex;
}

// Parse then write gives byte for byte what JSON.stringify(JSON.parse(text)) gives in
// JavaScript; tools/json_roundtrip_fixture.js recorded that text's length and digest.
TEST(JSONWriter, RealDocumentsRoundTripAsJavaScriptWritesThem) {
    // The fixture is an object keyed by document name, and each member holds that document's
    // "length" and "sha256". Adding a document therefore means adding its record there.
    const JSONValue expected =
        JSONParser::parse(testsupport::readFile(testsupport::fixture("json/nativejson_roundtrip.json")));
    for (const auto& [name, digest] : *expected.objectValue()) {
        SCOPED_TRACE(name);
        const std::string written =
            JSONParser::parse(testsupport::readFile(testsupport::testdata("json/nativejson/" + name))).description();
        // This counts bytes, not characters. Checked beside the digest, it shows whether the text
        // grew or shrank, which a differing hash cannot.
        EXPECT_EQ(double(written.size()), *digest["length"]->numberValue());
        EXPECT_EQ(sha256Hex(written), *digest["sha256"]->stringValue());
    }
}

}  // namespace
}  // namespace morvane
