/*
 * Checks the JSON parser from both sides: which message and byte offset a refused text gives, and
 * which value an accepted one yields. parseExact and errorOf are the usual way in, and results are
 * often compared through the compact text that description() writes, which tests the writer along
 * with the parser. Where no expected text is listed, a second source stands in: strtod for
 * numbers, or the same piece parsed alone for strings and for objects inside a larger document.
 * The last tests edit parsed values to show that whatever their parts share stays hidden.
 */
#include "Morvane/JSON/JSONParser.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>

#include "Morvane/JSON/JSONWriter.h"
#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/TestData.h"

namespace morvane {
namespace {

// Parses from a buffer of exactly the text's size, so a read past the end is caught.
JSONValue parseExact(std::string_view text) {
    // The buffer holds no terminating zero, so the parser must go by the length of the view. It is
    // freed on return, so the parsed value must not point into it.
    const std::unique_ptr<char[]> buffer(new char[text.size()]);
    std::copy(text.begin(), text.end(), buffer.get());
    return JSONParser::parse(std::string_view(buffer.get(), text.size()));
}

// An empty result means the text was accepted. Only JSONParseError is caught; another exception
// would escape and fail the test.
std::optional<JSONParseError> errorOf(std::string_view text) {
    try {
        (void)parseExact(text);
    } catch (const JSONParseError& error) {
        return error;
    }
    return std::nullopt;
}

TEST(JSONParser, EveryFaultHasItsMessageAndOffset) {
    struct Case {
        std::string_view text;
        std::string_view message;
        std::int64_t offset;
    };
    const Case cases[] = {
        {"", "unexpected end", 0},
        {"  ", "unexpected end", 2},
        {"[", "unexpected end", 1},
        {"{\"a\":", "unexpected end", 5},
        {"[1,", "unexpected end", 3},
        {"\xEF\xBB\xBF{}", "unexpected character", 0},
        {"[1,]", "unexpected character", 3},
        {"+1", "unexpected character", 0},
        {".5", "unexpected character", 0},
        {"[\"\xC3\xA9\", x]", "unexpected character", 7},  // offsets count bytes
        {"'a'", "unexpected character", 0},
        {"tru", "expected true", 3},
        {"trUe", "expected true", 2},
        {"fals", "expected false", 4},
        {"nul", "expected null", 3},
        {"[nulL]", "expected null", 4},
        {"{", "expected a key", 1},
        {"{\"a\":1,}", "expected a key", 7},
        {"{1:2}", "expected a key", 1},
        {"{\"a\" 1}", "expected ':'", 5},
        {"{\"a\"", "expected ':'", 4},
        {"{\"a\":1", "unexpected end in object", 6},
        {"{\"a\":1 \"b\":2}", "expected ',' or '}'", 7},
        {"[1", "unexpected end in array", 2},
        {"[1 2]", "expected ',' or ']'", 3},
        {"[01]", "expected ',' or ']'", 2},
        {"\"abc", "unterminated string", 4},
        {"[\"a\tb\"]", "control character in string", 3},
        {"\"\\", "unterminated escape", 2},
        {"\"\\x\"", "bad escape", 3},
        {"\"\\u12\"", "short \\u escape", 3},
        {"\"\\u12G4\"", "bad \\u escape", 3},
        {"-", "bad number", 1},
        {"-a", "bad number", 1},
        {"1.", "bad fraction", 2},
        {"1.e3", "bad fraction", 2},
        {"1e+", "bad exponent", 3},
        {"1E", "bad exponent", 2},
        {"01", "unexpected text after the value", 1},
        {"{} x", "unexpected text after the value", 3},
        {"1 2", "unexpected text after the value", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        const std::optional<JSONParseError> error = errorOf(c.text);
        // An assertion rather than an expectation, because the lines below dereference the error.
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(), c.message);
        EXPECT_EQ(error->offset(), c.offset);
    }
}

TEST(JSONParser, ErrorDescriptionNamesTheByte) {
    const JSONParseError error("expected a key", 7);
    EXPECT_STREQ(error.what(), "JSON parse error at byte 7: expected a key");
}

TEST(JSONParser, ValuesOfEveryCase) {
    struct Case {
        std::string_view text;
        std::string_view written;
    };
    // The second column is what the writer prints, not the source text. Repeated keys have merged,
    // index keys have moved to the front, unneeded escapes are gone, and a number too large for a
    // double appears as null.
    const Case cases[] = {
        {"42", "42"},
        {"\"x\"", "\"x\""},
        {" \t\r\n[true , false,null ] ", "[true,false,null]"},
        {"-0", "0"},
        {"1E400", "null"},
        {"[1.5e-3,-12,0.1,1e2]", "[0.0015,-12,0.1,100]"},
        {"{\"a\":1,\"a\":2}", "{\"a\":2}"},
        {"{\"b\":1,\"1\":2,\"a\":3,\"0\":4}", "{\"0\":4,\"1\":2,\"b\":1,\"a\":3}"},
        {"\"\\u0000\\/\\b\\f\\n\\r\\t\\\"\\\\\"", "\"\\u0000/\\b\\f\\n\\r\\t\\\"\\\\\""},
        {"\"\\ud83d\\ude00\"", "\"\U0001F600\""},
        {"\"\\udc00\"", "\"\uFFFD\""},
        {"\"\\ud83d\\n\"", "\"\uFFFD\\n\""},
        {"\"\\ud83d\\\"\\\\\"", "\"\uFFFD\\\"\\\\\""},               // a quote or backslash also ends the pair
        {"\"\\\"\xC3\xA9\xFF\\\\\"", "\"\\\"\xC3\xA9\uFFFD\\\\\""},  // raw bytes after an escape
        {"\"\\ud83d\\ud83d\\ude00\"", "\"\uFFFD\U0001F600\""},
        {"\"\\ud83d\xF0\x9F\x98\x80\"", "\"\uFFFD\U0001F600\""},  // a raw character ends the escape pair
        {"\"a\xFF\x7F\"", "\"a\uFFFD\x7F\""},
        {"[[],{},[{}]]", "[[],{},[{}]]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(parseExact(c.text).description(), c.written);
    }
    const auto number = parseExact;
    // The writer prints negative zero as "0", so its sign can only be checked on the number
    // itself. The same holds for the negative underflow below.
    EXPECT_TRUE(std::signbit(*number("-0").numberValue()));
    EXPECT_EQ(number("1e-400").numberValue(), 0.0);
    EXPECT_TRUE(std::signbit(*number("-1e-400").numberValue()));
    EXPECT_EQ(number("-1e400").description(), "null");
    // An overflowing number is still of kind number; only its written form is null.
    EXPECT_EQ(number("-1e400").kind(), JSONValue::Kind::number);
    EXPECT_EQ(number("9007199254740993").numberValue(), 9007199254740992.0);  // ties to even
    EXPECT_EQ(number("123456789012345").numberValue(), 123456789012345.0);
    // The input lies just above half of the smallest subnormal double, so it must round up to that
    // double and not down to zero.
    EXPECT_EQ(number("2.4703282292062328e-324").numberValue(), 4.9406564584124654e-324);
}

TEST(JSONParser, DepthIsLimitedToTenThousandLevels) {
    const auto nested = [](int depth, std::string_view inner) {
        return std::string(std::size_t(depth), '[') + std::string(inner) + std::string(std::size_t(depth), ']');
    };
    EXPECT_TRUE(parseExact(nested(10000, "")).isArray());
    // The error points at the first byte of the value one level too deep, which is byte 10000
    // after that many brackets. The second text shows that a plain number inside the innermost
    // array counts as a level too.
    for (const auto& [text, offset] : {std::pair{nested(10001, ""), 10000}, std::pair{nested(10000, "1"), 10000},
                                       std::pair{std::string(100000, '['), 10000}}) {
        const std::optional<JSONParseError> error = errorOf(text);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(), "nested too deeply");
        EXPECT_EQ(error->offset(), offset);
    }
    std::string objects;
    // Each opening takes 5 bytes. These 9999 objects and the inner {} make 10000 levels, which is
    // still accepted. With {"k":1} inside instead, the 1 stands on level 10001, after 10000
    // openings, hence offset 50000.
    for (int i = 0; i < 9999; ++i) objects += "{\"k\":";
    EXPECT_TRUE(parseExact(objects + "{}" + std::string(9999, '}')).isObject());
    EXPECT_EQ(errorOf(objects + "{\"k\":1}" + std::string(9999, '}'))->offset(), 50000);
}

TEST(JSONParser, CanonicallyEquivalentKeysAreOneKey) {
    const JSONValue value = parseExact("{\"caf\xC3\xA9\":1,\"cafe\xCC\x81\":2}");
    ASSERT_EQ(value.objectValue()->count(), 1u);
    EXPECT_EQ(value.description(), "{\"caf\xC3\xA9\":2}");
}

// Verdicts on the inputs that JSON leaves to the implementation, by our grammar: huge
// and tiny numbers round to infinities and zeros, ill-formed text becomes U+FFFD, and
// anything that is not UTF-8 JSON from its first byte (a BOM, UTF-16) is refused.
struct Verdict {
    const char* file;
    const char* written;  // the compact text of the value, or null when refused
};
// The text "[null]" and a null pointer mean different things here: the first is an accepted array
// whose number overflowed, the second a refused file. Every row must match a file in the suite's
// directory, since the test fails on rows left over.
constexpr Verdict kImplementationDefined[] = {
    {"i_number_double_huge_neg_exp.json", "[0]"},
    {"i_number_huge_exp.json", "[null]"},
    {"i_number_neg_int_huge_exp.json", "[null]"},
    {"i_number_pos_double_huge_exp.json", "[null]"},
    {"i_number_real_neg_overflow.json", "[null]"},
    {"i_number_real_pos_overflow.json", "[null]"},
    {"i_number_real_underflow.json", "[0]"},
    {"i_number_too_big_neg_int.json", "[-1.2312312312312312e+29]"},
    {"i_number_too_big_pos_int.json", "[100000000000000000000]"},
    {"i_number_very_big_negative_int.json", "[-2.374623746732769e+47]"},
    {"i_object_key_lone_2nd_surrogate.json", "{\"\uFFFD\":0}"},
    {"i_string_1st_surrogate_but_2nd_missing.json", "[\"\uFFFD\"]"},
    {"i_string_1st_valid_surrogate_2nd_invalid.json", "[\"\uFFFD\u1234\"]"},
    {"i_string_UTF-16LE_with_BOM.json", nullptr},
    {"i_string_UTF-8_invalid_sequence.json", "[\"\u65E5\u0448\uFFFD\"]"},
    {"i_string_UTF8_surrogate_U+D800.json", "[\"\uFFFD\uFFFD\uFFFD\"]"},
    {"i_string_incomplete_surrogate_and_escape_valid.json", "[\"\uFFFD\\n\"]"},
    {"i_string_incomplete_surrogate_pair.json", "[\"\uFFFDa\"]"},
    {"i_string_incomplete_surrogates_escape_valid.json", "[\"\uFFFD\uFFFD\\n\"]"},
    {"i_string_invalid_lonely_surrogate.json", "[\"\uFFFD\"]"},
    {"i_string_invalid_surrogate.json", "[\"\uFFFDabc\"]"},
    {"i_string_invalid_utf-8.json", "[\"\uFFFD\"]"},
    {"i_string_inverted_surrogates_U+1D11E.json", "[\"\uFFFD\uFFFD\"]"},
    {"i_string_iso_latin_1.json", "[\"\uFFFD\"]"},
    {"i_string_lone_second_surrogate.json", "[\"\uFFFD\"]"},
    {"i_string_lone_utf8_continuation_byte.json", "[\"\uFFFD\"]"},
    {"i_string_not_in_unicode_range.json", "[\"\uFFFD\uFFFD\uFFFD\uFFFD\"]"},
    {"i_string_overlong_sequence_2_bytes.json", "[\"\uFFFD\uFFFD\"]"},
    {"i_string_overlong_sequence_6_bytes.json", "[\"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\"]"},
    {"i_string_overlong_sequence_6_bytes_null.json", "[\"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\"]"},
    {"i_string_truncated-utf-8.json", "[\"\uFFFD\uFFFD\"]"},
    {"i_string_utf16BE_no_BOM.json", nullptr},
    {"i_string_utf16LE_no_BOM.json", nullptr},
    {"i_structure_500_nested_arrays.json", ""},  // accepted; the text is checked by length
    {"i_structure_UTF-8_BOM_empty_object.json", nullptr},
};

TEST(JSONParser, JSONTestSuite) {
    // Rows are erased as their files turn up, so whatever remains at the end names a file that was
    // not found.
    std::map<std::string, const Verdict*> verdicts;
    for (const Verdict& verdict : kImplementationDefined) verdicts[verdict.file] = &verdict;
    int files = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(testsupport::testdata("json/JSONTestSuite/test_parsing"))) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const std::string text = testsupport::readFile(entry.path());
        ++files;
        std::optional<JSONValue> value;
        std::optional<JSONParseError> error;
        // Exactly one of value and error is set after this, which the cases below rely on.
        try {
            value = parseExact(text);
        } catch (const JSONParseError& e) {
            error = e;
        }
        switch (name[0]) {
            case 'y':
                // The streamed message is evaluated only when the expectation fails. There is no
                // value then, so error is set and can be dereferenced.
                EXPECT_TRUE(value) << error->what();
                if (value) {
                    // The suite gives no expected value for these files, so the check is that
                    // writing the value and parsing it again gives an equal one.
                    EXPECT_EQ(JSONParser::parse(value->description()), *value) << value->description();
                }
                break;
            case 'n':
                EXPECT_TRUE(error);
                break;
            case 'i': {
                const auto found = verdicts.find(name);
                // A failed assertion leaves the whole test, not just this file, so found is not
                // dereferenced when it is the end iterator.
                ASSERT_NE(found, verdicts.end()) << "no verdict listed";
                const char* written = found->second->written;
                EXPECT_EQ(bool(value), written != nullptr);
                if (value) {
                    // The row for the nested arrays has no text of its own, so 500 opening and 500
                    // closing brackets are put together here.
                    const std::string expected = *written ? written : std::string(500, '[') + std::string(500, ']');
                    EXPECT_EQ(value->description(), expected);
                }
                verdicts.erase(found);
                break;
            }
            default:
                ADD_FAILURE() << "unexpected file";
        }
    }
    // Guards against a directory that is nearly empty, where the loop would check next to nothing.
    EXPECT_GT(files, 300);
    EXPECT_TRUE(verdicts.empty()) << verdicts.size() << " listed files are missing";
}

// Numbers of every shape the reader takes a short way with, and their neighbours that it
// does not, read to the same bits as the C library's correctly rounded strtod.
TEST(JSONParser, NumbersEqualStrtodToTheBit) {
    std::mt19937_64 random(11);
    // Makes n random digits. When a leading zero is not allowed the first digit comes from 1 to 9,
    // because JSON refuses numbers such as 012.
    const auto digits = [&](int n, bool leadingZeroOk) {
        std::string text;
        for (int i = 0; i < n; ++i) {
            const int low = i == 0 && !leadingZeroOk ? 1 : 0;
            text += char('0' + low + int(random() % unsigned(10 - low)));
        }
        return text;
    };
    int checked = 0;
    for (int round = 0; round < 200'000; ++round) {
        // Zero digits stands for a lone "0", and otherwise there are 1 to 17. Three in four
        // numbers also get 1 to 18 fraction digits, and one in three an exponent from 0 to 39 with
        // a plus, a minus or no sign.
        const int integerDigits = int(random() % 18);
        std::string text = random() % 2 ? "-" : "";
        text += integerDigits == 0 ? "0" : digits(integerDigits, false);
        if (random() % 4 != 0) text += "." + digits(1 + int(random() % 18), true);
        if (random() % 3 == 0) {
            text += random() % 2 ? "e" : "E";
            const int sign = int(random() % 3);
            text += sign == 0 ? "" : sign == 1 ? "+" : "-";
            text += std::to_string(random() % 40);
        }
        const double expected = std::strtod(text.c_str(), nullptr);
        const JSONValue value = JSONParser::parse(text);
        ASSERT_EQ(value.kind(), JSONValue::Kind::number) << text;
        const double read = *value.numberValue();
        // Comparing the bits also tells -0.0 from 0.0, which == would treat as equal.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(expected)) << text;
        ++checked;
    }
    EXPECT_EQ(checked, 200'000);
    // Picked by hand around the limits of exact arithmetic. 1e22 is the largest power of ten that
    // a double holds exactly and 1e23 is the first it does not, while the two numbers with e-22
    // differ by having 15 and 16 digits.
    for (const char* text :
         {"0.1", "1e22", "1e23", "123456789012345e-22", "1234567890123456e-22", "0.000000000000000000001", "-0.0",
          "4.35", "9007199254740991.5", "1e-22", "0e400", "0.30000000000000004"}) {
        const double expected = std::strtod(text, nullptr);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*JSONParser::parse(text).numberValue()),
                  std::bit_cast<std::uint64_t>(expected))
            << text;
    }
}

// Texts and white space read in word-sized steps: every stop byte at every place in a word.
TEST(JSONParser, StopBytesAtEveryPlaceInAWord) {
    // Moves both the stop bytes and the start of the string. For length 3 and at 1 the text is
    // four spaces, then [ and a string of one a, the stop and two b, then three spaces, a newline,
    // ] and one space.
    for (std::size_t length = 0; length < 20; ++length) {
        for (std::size_t at = 0; at <= length; ++at) {
            for (const std::string_view stop : {"\\\"", "\\n", "\\u0041", "\xC3\xA9", "\xFF"}) {
                const std::string body = std::string(at, 'a') + std::string(stop) + std::string(length - at, 'b');
                const std::string text = std::string(at + length, ' ') + "[\"" + body + "\"" +
                                         std::string(length, ' ') + "\n]" + std::string(at, ' ');
                const JSONValue value = JSONParser::parse(text);
                // The expected text comes from the same string parsed without the array and
                // padding, so this checks that position makes no difference. The fixed results
                // after the loops check that the contents are right.
                const std::string expected = "[" + [&] {
                    std::string out;
                    JSONWriter::writeString(*JSONParser::parse("\"" + body + "\"").stringValue(), out);
                    return out;
                }() + "]";
                ASSERT_EQ(value.description(), expected) << text;
            }
        }
    }
    EXPECT_EQ(JSONParser::parse("\"a\\\"b\"").stringValue(), std::string("a\"b"));
    // Eight plain bytes come before the escape here, so it begins right after a full 8-byte word.
    // In the next two lines the bad byte is itself the eighth, and in the last one the text ends
    // without a closing quote.
    EXPECT_EQ(JSONParser::parse("\"12345678\\n\"").stringValue(), std::string("12345678\n"));
    EXPECT_EQ(JSONParser::parse("\"1234567\xE9\"").stringValue(), std::string("1234567\uFFFD"));
    EXPECT_THROW(JSONParser::parse("\"1234567\x01\""), JSONParseError);
    EXPECT_THROW(JSONParser::parse("\"12345678"), JSONParseError);
}

// Keys repeat across the objects of one document; every object must read as it does alone,
// whatever spelling, length or escapes its keys share with earlier ones.
TEST(JSONParser, KeysRepeatedAcrossObjectsReadAsAlone) {
    // Chosen so that a key resembles an earlier one without being the same text: swapped order, an
    // escaped letter, an ill-formed byte, an equivalent accent, a shared prefix, an empty key, or
    // a repeat within one object.
    const std::string_view objects[] = {
        R"({"id":1,"name":"a"})",
        R"({"name":"b","id":2})",
        R"({"i\u0064":3,"na\u006De":"c"})",
        "{\"id\xFF\":4,\"id\":5}",
        "{\"id\xFF\":6}",
        "{\"caf\xC3\xA9\":7,\"cafe\xCC\x81\":8}",
        "{\"cafe\xCC\x81\":9}",
        R"({"profile_background_image_url_https":10,"profile_background_image_url":11})",
        R"({"profile_background_image_url":12,"profile_background_image_url_https":13})",
        R"({"":14,"i":15,"id":16,"idx":17,"2":18,"10":19,"1":20})",
        R"({"id":21,"id":22,"":23,"":24})",
        R"({"a\"b":25,"a":26})",
        // Objects under one key of same-shaped parents, and in one array, with other keys.
        R"({"u":{"a":1,"b":2},"v":[{"a":1,"b":2},{"a":3},{"a":4,"b":5,"c":6},{"b":7,"a":8}]})",
        R"({"u":{"a":1},"v":[{"a":{"x":1}},{"a":{"y":2}},{"a":"x"}]})",
        R"({"u":{"a":1,"b":2,"c":3},"v":[{"a":1,"a":2},{"a":1,"b\u0022":2},{"a":1,"b\"":2}]})",
        R"({"u":{"b":1,"a":2},"v":[{"ab":1},{"a\u0062":2},{"ab":3,"1":4}]})",
    };
    // Both texts are built with a comma after each object, and the last comma is then overwritten
    // by the closing bracket.
    std::string all = "[";
    std::string expected = "[";
    // After the first round each object comes back with the whole set already read before it.
    for (int round = 0; round < 3; ++round) {
        for (const std::string_view object : objects) {
            all += std::string(object) + ",";
            expected += JSONParser::parse(object).description() + ",";
        }
    }
    all.back() = ']';
    expected.back() = ']';
    const JSONValue value = parseExact(all);
    EXPECT_EQ(value.description(), expected);
    // Lookups find each key by its stored spelling in every copy of the shape.
    for (const JSONValue& element : *value.arrayValue()) {
        // Iteration yields the stored key, which may be spelled differently from the source, and
        // looking it up must lead to the same member.
        for (const auto& [key, member] : *element.objectValue()) EXPECT_EQ(*element[key], member) << key;
    }
    // A key cut short after a complete one of the same spelling fails where it did.
    EXPECT_EQ(errorOf(R"([{"id":1},{"id)")->offset(), 14);
    // The second "id" is complete here, so the fault lies at the 1 after the space, where a colon
    // was due. In the line above, the text simply ends at byte 14, inside the key.
    EXPECT_EQ(errorOf(R"([{"id":1},{"id" 1}])")->offset(), 16);
}

// Objects with the same keys share those keys; each still changes apart, small ones
// (searched linearly) and large ones (with a hash index) alike.
TEST(JSONParser, ObjectsWithTheSameKeysChangeApart) {
    for (const int size : {2, 12}) {
        std::string one = "{";
        for (int k = 0; k < size; ++k) one += "\"k" + std::to_string(k) + "\":" + std::to_string(k) + ",";
        one.back() = '}';
        JSONValue list = JSONParser::parse("[" + one + "," + one + "," + one + "," + one + "]");
        // Both copies are taken before the edits, one of the whole list and one of a single
        // element. They are compared at the end with an object parsed separately.
        const JSONValue before = list;
        const JSONValue keptMember = (*list.arrayValue())[1];
        // Each of the four equal objects gets a different kind of edit: a new key, a removal, a
        // replaced value, and an index key that goes in front of the others.
        list.mutableElement(0)->mutableObject()->set("added", true);
        EXPECT_EQ(list.mutableElement(1)->mutableObject()->removeValue("k0"), JSONValue(0));
        list.mutableElement(2)->mutableObject()->set("k1", "changed");
        list.mutableElement(3)->mutableObject()->set("7", 7);  // an index key goes first
        const JSONValue original = JSONParser::parse(one);
        // Read after the edits, so the checks see their results.
        const auto& elements = *list.arrayValue();
        EXPECT_EQ(elements[0].objectValue()->count(), std::size_t(size + 1)) << size;
        EXPECT_EQ(*elements[0]["added"], JSONValue(true));
        EXPECT_FALSE(elements[1]["k0"]);
        EXPECT_EQ(*elements[1]["k1"], JSONValue(1));
        EXPECT_EQ(*elements[2]["k1"], JSONValue("changed"));
        EXPECT_EQ(elements[3].objectValue()->keys().front(), "7");
        // The index key now stands before the others, so finding the last key, "k11" for size 12,
        // shows that lookups still lead to the right member after that insertion.
        EXPECT_EQ(*elements[3][std::string("k") + std::to_string(size - 1)], JSONValue(size - 1));
        for (const JSONValue& element : *before.arrayValue()) EXPECT_EQ(element, original);
        EXPECT_EQ(keptMember, original);
        EXPECT_EQ(keptMember.description(), original.description());
    }
}

// Empty arrays may share one payload; changing one leaves the others empty.
TEST(JSONParser, EmptyArraysChangeApart) {
    JSONValue value = JSONParser::parse(R"([[],{"a":[]},[]])");
    // Fills one empty array at the top level and one inside an object; the third is left alone and
    // must stay empty.
    value.mutableElement(0)->mutableArray()->push_back(1);
    value.mutableElement(1)->mutableMember("a")->mutableArray()->push_back(2);
    EXPECT_EQ(value.description(), R"([[1],{"a":[2]},[]])");
    // An empty array parsed after the edits must be empty too, which would fail if a push had
    // reached a payload shared between parses.
    EXPECT_EQ(JSONParser::parse("[]").description(), "[]");
}

}  // namespace
}  // namespace morvane
