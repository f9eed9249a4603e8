/*
 * Checks the translation between JSON values and Firestore's typed wire form, then the document
 * types and commit bodies built on it. Encoding has two routes, a value tree turned into text and
 * a direct writer, and the tests require the same text from both. Decoding is lenient and gives
 * null, zero, NaN or an empty container for input it can't read. The later tests cover equality
 * and truthiness of stored fields, the default refusal of a delete, and the quoting and order of
 * field paths. Apart from a number fixture read from disk, the tests work in memory.
 */
#include "Morvane/Cloud/FirestoreValue.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Morvane/Cloud/CloudError.h"
#include "Morvane/Cloud/FirestoreREST.h"
#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONParser.h"
#include "tests/support/fixtures/RunTask.h"
#include "tests/support/fixtures/SameDouble.h"
#include "tests/support/fixtures/TestData.h"

namespace morvane {
namespace {

JSONValue parsed(const char* text) {
    return JSONParser::parse(text);
}

// Whole numbers up to 9007199254740991 in size travel as integerValue, written as text. One more
// than that, 9007199254740992, goes as a double, as do fractions and negative zero, whose sign an
// integer would lose. NaN and the infinities are written as strings because JSON has no numbers
// for them.
TEST(FirestoreValue, EncodesEachKind) {
    struct Case {
        JSONValue value;
        const char* wire;
    };
    const Case cases[] = {
        {42, R"({"integerValue":"42"})"},
        {-7, R"({"integerValue":"-7"})"},
        {0, R"({"integerValue":"0"})"},
        {9007199254740991.0, R"({"integerValue":"9007199254740991"})"},
        {-9007199254740991.0, R"({"integerValue":"-9007199254740991"})"},
        {9007199254740992.0, R"({"doubleValue":9007199254740992})"},
        {1e21, R"({"doubleValue":1e+21})"},
        {0.5, R"({"doubleValue":0.5})"},
        {-0.0, R"({"doubleValue":-0})"},
        {std::nan(""), R"({"doubleValue":"NaN"})"},
        {HUGE_VAL, R"({"doubleValue":"Infinity"})"},
        {-HUGE_VAL, R"({"doubleValue":"-Infinity"})"},
        {true, R"({"booleanValue":true})"},
        {"", R"({"stringValue":""})"},
        {nullptr, R"({"nullValue":null})"},
        {parsed("[]"), R"({"arrayValue":{"values":[]}})"},
        {parsed("{}"), R"({"mapValue":{"fields":{}}})"},
        {parsed(R"([1,[{}],{"x":[]}])"),
         R"({"arrayValue":{"values":[{"integerValue":"1"},{"arrayValue":{"values":[{"mapValue":{"fields":{}}}]}},)"
         R"({"mapValue":{"fields":{"x":{"arrayValue":{"values":[]}}}}}]}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wire);
        EXPECT_EQ(FirestoreValue::wireText(FirestoreValue::encode(c.value)), c.wire);
        std::string written;
        // The direct writer must match the two-step route to the byte, including nested arrays and
        // maps.
        FirestoreValue::writeEncoded(c.value, written);
        EXPECT_EQ(written, c.wire);
    }
}

// A key counts only if its value has a usable type; otherwise the next rule is tried. With both
// keys present, {"stringValue":"s","integerValue":"1"} gives "s", but a stringValue of 1 is passed
// over and the integer gives 1. Where no rule matches the result is null.
TEST(FirestoreValue, DecodesByTheFirstRuleThatMatches) {
    struct Case {
        const char* wire;
        JSONValue value;
    };
    // Unreadable number text becomes 0 for an integer and NaN for a double. A map or array whose
    // inner part is absent or of the wrong type becomes an empty one.
    const Case cases[] = {
        {R"({"integerValue":"abc"})", 0},
        {R"({"integerValue":5})", 5},
        {R"({"doubleValue":"abc"})", std::nan("")},
        {R"({"doubleValue":"NaN"})", std::nan("")},
        {R"({"doubleValue":2.5})", 2.5},
        {R"({"doubleValue":"2.5"})", 2.5},
        {R"({"booleanValue":false})", false},
        {R"({"booleanValue":"true"})", nullptr},
        {R"({"nullValue":"anything"})", nullptr},
        {R"({"timestampValue":"2026-01-02T03:04:05Z"})", "2026-01-02T03:04:05Z"},
        {R"({"referenceValue":"projects/p/x"})", "projects/p/x"},
        {R"({"bytesValue":"AAEC"})", "AAEC"},
        {R"({"geoPointValue":{"latitude":1,"longitude":2}})", nullptr},
        {R"({})", nullptr},
        {R"(7)", nullptr},
        {R"("text")", nullptr},
        {R"({"stringValue":"s","integerValue":"1"})", "s"},
        {R"({"stringValue":1,"integerValue":"1"})", 1},
        {R"({"mapValue":{}})", parsed("{}")},
        {R"({"mapValue":{"fields":[]}})", parsed("{}")},
        {R"({"arrayValue":{}})", parsed("[]")},
        {R"({"arrayValue":{"values":{"a":1}}})", parsed("[]")},
        {R"({"arrayValue":{"values":[7,{"stringValue":"x"}]}})", parsed(R"([null,"x"])")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wire);
        const JSONValue decoded = FirestoreValue::decode(parsed(c.wire));
        // An expected number with no numberValue() stands for NaN here. It needs isnan, since NaN
        // compares unequal to itself; the kind is checked too, because other values can also
        // convert to NaN.
        if (c.value.kind() == JSONValue::Kind::number && !c.value.numberValue()) {
            EXPECT_TRUE(std::isnan(JS::toNumber(decoded)));
            EXPECT_EQ(decoded.kind(), JSONValue::Kind::number);
            continue;
        }
        EXPECT_EQ(decoded, c.value);
    }
}

TEST(FirestoreValue, NumberTextsReadAsJavaScriptReadsThem) {
    const JSONValue cases = JSONParser::parse(testsupport::readFile(testsupport::fixture("cloud/number-texts.json")));
    // An empty list would make the loop below pass without testing a thing, so the test stops
    // here.
    ASSERT_TRUE(cases.arrayValue() && !cases.arrayValue()->empty())
        << "missing fixture: run node tools/cloud-number-texts.js";
    for (const JSONValue& c : *cases.arrayValue()) {
        // Each case has to hold its text, its number and its negativeZero flag, as they are read
        // without a further check.
        const std::string text = *c["text"]->stringValue();
        SCOPED_TRACE(text);
        const JSONValue& expected = *c["number"];
        // JSON has no negative zero, no infinities and no NaN: the fixture says them in other words.
        const bool negativeZero = *c["negativeZero"]->boolValue();
        const std::string special = expected.stringValue() ? *expected.stringValue() : "";
        // The sign flag is looked at first, then the special words, and the plain number last.
        // That final branch needs a real JSON number, so a new special word in the fixture needs
        // its own branch before it.
        const double number = negativeZero             ? -0.0
                              : special == "Infinity"  ? HUGE_VAL
                              : special == "-Infinity" ? -HUGE_VAL
                              : special == "NaN"       ? std::nan("")
                                                       : *expected.numberValue();
        // Text that is not a number reads as 0 for an integer and NaN for a double.
        for (const auto& [type, otherwise] : {std::pair{"integerValue", 0.0}, std::pair{"doubleValue", std::nan("")}}) {
            const JSONValue decoded = FirestoreValue::decode(JSONObject{{type, text}});
            // The replacement applies whenever the expected number is NaN, so even the text "NaN"
            // decodes to 0 under integerValue.
            EXPECT_TRUE(testsupport::sameDouble(JS::toNumber(decoded), std::isnan(number) ? otherwise : number))
                << type;
        }
    }
}

TEST(FirestoreValue, RoundTripsKeepValuesSignsAndPropertyOrder) {
    // Set in neither numeric nor alphabetical order, so the order that comes back shows the
    // sorting.
    JSONObject map;
    for (const char* key : {"b", "a", "10", "2"}) map.set(key, 1);
    const JSONValue values[] = {-0.0,
                                9007199254740991.0,
                                9007199254740992.0,
                                1e21,
                                std::nan(""),
                                HUGE_VAL,
                                -HUGE_VAL,
                                "",
                                "\xF0\x9F\x98\x80 astral",
                                parsed(R"({"a":[],"b":{},"c":[[{}]]})"),
                                map};
    for (const JSONValue& value : values) {
        SCOPED_TRACE(value.description());
        // Goes all the way through text and the parser, which shows that signs and special numbers
        // survive being written out.
        const JSONValue back =
            FirestoreValue::decode(JSONParser::parse(FirestoreValue::wireText(FirestoreValue::encode(value))));
        if (value.kind() == JSONValue::Kind::number) {
            EXPECT_TRUE(testsupport::sameDouble(JS::toNumber(back), JS::toNumber(value)));
        } else {
            EXPECT_EQ(back, value);
        }
    }
    // Skips the text, so the key order below is the work of encode and decode and not of the
    // parser.
    const JSONValue back = FirestoreValue::decode(FirestoreValue::encode(map));
    // Integer-like keys come first by numeric value, 2 before 10, and the other names follow
    // alphabetically. "b" was set before "a", so this is not insertion order.
    EXPECT_EQ(back.objectValue()->keys(), (std::vector<std::string>{"2", "10", "a", "b"}));
}

// Nests 10,000 arrays, a depth at which a function calling itself for each level could run out of
// stack. Encoding, decoding, comparing and writing are all put through it.
TEST(FirestoreValue, DeepValuesNeedNoStack) {
    JSONValue deep = 1;
    // Each round wraps the value so far and adds a small map beside it, so maps occur at the
    // depths too. The innermost map holds 3, because the value is still the number 1 then, and the
    // outer ones hold 2.
    for (int i = 0; i < 10000; ++i) deep = JSONValue(JSONValue::Array{deep, JSONObject{{"k", deep.isArray() ? 2 : 3}}});
    const JSONValue back = FirestoreValue::decode(FirestoreValue::encode(deep));
    EXPECT_EQ(back, deep);
    std::string written;
    FirestoreValue::writeEncoded(deep, written);
    EXPECT_EQ(written, FirestoreValue::wireText(FirestoreValue::encode(deep)));
}

TEST(FirestoreValue, Documents) {
    const RemoteDocument full = FirestoreValue::document(
        parsed(R"({"name":"x","fields":{"a":{"integerValue":"1"},"b":{"nullValue":null}},"updateTime":"t1"})"));
    EXPECT_TRUE(full.exists);
    EXPECT_EQ(full.fields.size(), 2u);
    EXPECT_EQ(full.fields.at("a"), JSONValue(1));
    EXPECT_EQ(full.updateTime, "t1");
    // Reading a document means it exists, even with no fields. An update time that is not text is
    // dropped.
    const RemoteDocument bare = FirestoreValue::document(parsed(R"({"updateTime":5})"));
    EXPECT_TRUE(bare.exists);
    EXPECT_TRUE(bare.fields.empty());
    EXPECT_FALSE(bare.updateTime);
}

// Equality takes in the update time, so the same fields at "t1" and "t2" differ. The integer 1 and
// the double 1.0 are the same number.
TEST(RemoteDocument, EqualityFieldsAndSyncEqual) {
    EXPECT_EQ(RemoteDocument::missing(), (RemoteDocument{false, {}, std::nullopt}));
    const RemoteDocument at1{true, {{"a", 1}}, "t1"};
    EXPECT_NE(at1, (RemoteDocument{true, {{"a", 1}}, "t2"}));
    EXPECT_NE(at1, (RemoteDocument{true, {{"a", 1}}, std::nullopt}));
    EXPECT_NE(at1, (RemoteDocument{true, {{"a", 2}}, "t1"}));
    EXPECT_EQ(at1, (RemoteDocument{true, {{"a", 1.0}}, "t1"}));

    const RemoteDocument document{true,
                                  {{"zero", 0},
                                   {"no", false},
                                   {"empty", ""},
                                   {"null", nullptr},
                                   {"nan", std::nan("")},
                                   {"one", 1},
                                   {"yes", true},
                                   {"letter", "x"},
                                   {"list", parsed("[]")},
                                   {"map", parsed("{}")}},
                                  "t"};
    // field() gives nothing for values JavaScript treats as false, so a caller can't tell a stored
    // 0 or "" from an absent field. Empty lists and maps still count as present.
    for (const char* name : {"zero", "no", "empty", "null", "nan", "absent"})
        EXPECT_FALSE(document.field(name)) << name;
    for (const char* name : {"one", "yes", "letter", "list", "map"}) EXPECT_TRUE(document.field(name)) << name;

    EXPECT_TRUE(syncEqual(std::nullopt, std::nullopt));
    // An absent value and a stored null are different things here.
    EXPECT_FALSE(syncEqual(std::nullopt, JSONValue()));
    // Follows JavaScript's === for numbers: NaN differs from itself and 0 equals -0. The order of
    // keys in a map makes no difference.
    EXPECT_FALSE(syncEqual(JSONValue(std::nan("")), JSONValue(std::nan(""))));
    EXPECT_TRUE(syncEqual(parsed(R"({"a":1,"b":2})"), parsed(R"({"b":2,"a":1})")));
    EXPECT_TRUE(syncEqual(JSONValue(0.0), JSONValue(-0.0)));

    EXPECT_NE(CloudError::server(500, "a"), CloudError::server(500, "b"));
    EXPECT_NE(CloudError::server(500, "a"), CloudError::server(501, "a"));
    EXPECT_EQ(CloudError(CloudError::Conflict{}), CloudError(CloudError::Conflict{}));
}

// Leaves deleteDocument() as the base class has it, which is the behaviour under test.
struct ReadOnlyStore : CloudDocument {
    Task<RemoteDocument> get() override { co_return RemoteDocument::missing(); }
    Task<void> commit(FieldWrites, RemoteDocument) override { co_return; }
    Task<void> patch(FieldWrites) override { co_return; }
};

TEST(CloudDocument, AStoreWithoutADeleteRefusesIt) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    ReadOnlyStore store;
    try {
        testsupport::runTask(loop, store.deleteDocument());
        FAIL() << "deleted";
    } catch (const CloudError& error) {
        // The base class reports the refusal as a server error with status 501, so callers handle
        // it like other cloud errors.
        EXPECT_EQ(error, CloudError::server(501, "This store can't delete the document."));
    }
}

// Names made of letters, digits and underscores that don't begin with a digit stay bare; the
// others, the empty name included, go in backticks. Inside them a backtick or backslash gets a
// backslash in front, so c`d becomes `c\`d`.
TEST(FirestoreREST, FieldPathsAndCommitBodies) {
    struct Path {
        const char* name;
        const char* path;
    };
    const Path paths[] = {{"settings", "settings"},   {"_x9", "_x9"}, {"2x", "`2x`"},     {"a-b", "`a-b`"},
                          {"a.b", "`a.b`"},           {" ", "` `"},   {"c`d", "`c\\`d`"}, {"e\\f", "`e\\\\f`"},
                          {"\xC3\xA9", "`\xC3\xA9`"}, {"", "``"}};
    for (const Path& p : paths) EXPECT_EQ(FirestoreREST::fieldPath(p.name), p.path) << p.name;

    // The token provider can be null because building a body sends no request.
    const FirestoreREST client(FirebaseConfig::emulator("127.0.0.1", "demo-x"), "u1", nullptr);
    // The last two names show the sort order. U+FF01 starts with byte EF and U+1F600 with F0, so
    // byte order puts U+FF01 first, where UTF-16 order would put it last.
    FieldWrites writes{{"b", FieldWrite::value(1)},
                       {"a", FieldWrite::deleteField()},
                       {"C", FieldWrite::value("x")},
                       {"\xEF\xBC\x81", FieldWrite::deleteField()},
                       {"\xF0\x9F\x98\x80", FieldWrite::deleteField()}};
    // A deleted field is listed in updateMask but has no entry in fields, which tells Firestore to
    // remove it. The mask is sorted by bytes, which puts "C" before "a".
    EXPECT_EQ(client.commitBody(writes, JSONValue(JSONObject{{"exists", false}})),
              R"({"writes":[{"update":{"name":"projects/demo-x/databases/(default)/documents/users/u1",)"
              R"("fields":{"C":{"stringValue":"x"},"b":{"integerValue":"1"}}},)"
              "\"updateMask\":{\"fieldPaths\":[\"C\",\"a\",\"b\",\"`\xEF\xBC\x81`\",\"`\xF0\x9F\x98\x80`\"]},"
              R"("currentDocument":{"exists":false}}]})");
    const FieldWrites deletes{{"gone", FieldWrite::deleteField()}};
    // Without a condition the currentDocument key is left out. The fields map is still written
    // when the writes are deletes alone.
    EXPECT_EQ(client.commitBody(deletes, std::nullopt),
              R"({"writes":[{"update":{"name":"projects/demo-x/databases/(default)/documents/users/u1","fields":{}},)"
              R"("updateMask":{"fieldPaths":["gone"]}}]})");
}

}  // namespace
}  // namespace morvane
