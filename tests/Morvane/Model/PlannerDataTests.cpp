#include "Morvane/Model/PlannerData.h"

#include <gtest/gtest.h>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"
#include "tests/support/fixtures/DocumentText.h"
#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/TestData.h"

namespace morvane {
namespace {

using testsupport::textOf;

TEST(PlannerData, NewDocumentHoldsTheKeysWithTheirLiteralDefaults) {
    const struct {
        std::string_view key;
        const char* json;
    } expected[] = {
        {"classes", "[]"},
        {"assignments", "[]"},
        {"reminders", "[]"},
        {"grades", "{}"},
        {"notes", "{}"},
        {"archived", "[]"},
        {"quickLinks", "[]"},
        {"timerPresets", "[]"},
        {"settings", R"({"theme":"system","schoolUrl":"","schoolName":"MyTalvor","notifications":true})"},
        {"plan", "null"},
        {"commitments", "[]"},
        {"calFeeds", "[]"},
        {"calEvents", "[]"},
        {"activity", "[]"},
        {"pushSubscriptions", "[]"},
        {"focus", R"({"days":{},"streak":{"count":0,"lastDate":""}})"},
        {"trash", "[]"},
    };
    const PlannerData data;
    ASSERT_EQ(std::size(expected), PlannerData::keys.size());
    EXPECT_EQ(data.values.size(), PlannerData::keys.size());
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(PlannerData::keys[i], expected[i].key);
        ASSERT_TRUE(data[expected[i].key]);
        EXPECT_EQ(textOf(*data[expected[i].key]), expected[i].json);
    }
    EXPECT_EQ(data, PlannerData());
    EXPECT_EQ(PlannerData::alwaysPlainKeys().size(), 1u);
    EXPECT_TRUE(PlannerData::alwaysPlainKeys().contains("pushSubscriptions"));
}

TEST(PlannerData, SubscriptStoresReplacesAndRemoves) {
    PlannerData data;
    data.set("extra", JSONValue::Array{1});
    data.set("plan", JSONObject{{"sessions", JSONValue::Array()}});
    data.set("trash", std::nullopt);
    EXPECT_EQ(textOf(*data["extra"]), "[1]");
    EXPECT_EQ(textOf(data.plan()), R"({"sessions":[]})");
    EXPECT_FALSE(data["trash"]);
    EXPECT_NE(data, PlannerData());

    data.mutableValue("classes")->mutableArray()->push_back(JSONObject{{"id", "c"}});
    EXPECT_EQ(data.classes().size(), 1u);
    EXPECT_EQ(data.mutableValue("missing"), nullptr);
}

TEST(PlannerData, EqualityIgnoresPropertyOrderButNotKeys) {
    PlannerData a, b;
    a.set("settings", JSONObject{{"x", 1}, {"y", 2}});
    b.set("settings", JSONObject{{"y", 2}, {"x", 1}});
    EXPECT_EQ(a, b);
    b.set("extra", nullptr);
    EXPECT_NE(a, b);
    a.set("extra", nullptr);
    EXPECT_EQ(a, b);
    a.set("extra", false);
    EXPECT_NE(a, b);
}

TEST(PlannerData, AccessorsFallBackWhenKeysAreMissingOrOfTheWrongKind) {
    PlannerData data;
    for (std::string_view key : PlannerData::keys) data.set(key, std::nullopt);
    EXPECT_EQ(data.settings(), JSONValue(JSONObject()));
    EXPECT_EQ(data.grades(), JSONValue(JSONObject()));
    EXPECT_TRUE(data.plan().isNull());
    EXPECT_TRUE(data.trash().empty());
    EXPECT_TRUE(data.classes().empty());
    EXPECT_TRUE(data.assignments().empty());
    EXPECT_TRUE(data.plainKeys().empty());
    EXPECT_TRUE(data.encryptionPreferred());

    // Wrong kinds: read as stored where the value is kept whole, else as empty.
    data.set("settings", "dark");
    data.set("grades", JSONValue::Array{1});
    data.set("plan", 7);
    data.set("trash", JSONObject{{"0", "x"}});
    data.set("classes", "abc");
    data.set("assignments", JSONObject{{"id", "a"}});
    EXPECT_EQ(data.settings(), JSONValue("dark"));
    EXPECT_EQ(data.grades(), JSONValue(JSONValue::Array{1}));
    EXPECT_EQ(data.plan(), JSONValue(7));
    EXPECT_TRUE(data.trash().empty());
    EXPECT_TRUE(data.classes().empty());
    EXPECT_TRUE(data.assignments().empty());
    EXPECT_FALSE(data.assignment("a"));
    EXPECT_TRUE(data.plainKeys().empty());
    EXPECT_TRUE(data.encryptionPreferred());
}

TEST(PlannerData, RecordListsSkipNonObjectsAndMatchIdsAsTextOnly) {
    PlannerData data;
    data.set("classes", JSONValue::Array{1, JSONObject{{"id", "a"}}, nullptr, JSONObject{{"id", 3}}});
    data.set("assignments", JSONValue::Array{JSONObject{{"id", 7}}, "x", JSONObject{{"id", "7"}, {"title", "second"}},
                                             JSONObject{{"id", "7"}, {"title", "third"}}});
    EXPECT_EQ(data.classes().size(), 2u);
    ASSERT_TRUE(data.planClass("a"));
    EXPECT_EQ(data.planClass("a")->raw(), (JSONObject{{"id", "a"}}));
    EXPECT_FALSE(data.planClass(std::nullopt));
    EXPECT_FALSE(data.planClass("3"));

    EXPECT_EQ(data.assignments().size(), 3u);
    ASSERT_TRUE(data.assignment("7"));
    EXPECT_EQ(*data.assignment("7")->raw()["title"], JSONValue("second"));
    EXPECT_FALSE(data.assignment("8"));
    // Canonically equivalent ids match: "é" precomposed and decomposed.
    data.set("classes", JSONValue::Array{JSONObject{{"id", "caf\u00e9"}}});
    EXPECT_TRUE(data.planClass("cafe\u0301"));
}

TEST(PlannerData, PlainKeysAndEncryptionReadTheSettings) {
    PlannerData data;
    data.set("settings", JSONObject{{"plainKeys", JSONValue::Array{"notes", 3, "grades"}}, {"encryption", "OFF"}});
    EXPECT_EQ(data.plainKeys(), (std::vector<std::string>{"notes", "grades"}));
    EXPECT_TRUE(data.encryptionPreferred());
    data.set("settings", JSONObject{{"plainKeys", "notes"}, {"encryption", "off"}});
    EXPECT_TRUE(data.plainKeys().empty());
    EXPECT_FALSE(data.encryptionPreferred());
}

TEST(PlannerData, WeekStartIsTheSettingTruncatedTowardZero) {
    const struct {
        std::optional<JSONValue> value;
        std::int64_t weekStart;
    } cases[] = {
        {std::nullopt, 0}, {1, 1},          {1.9, 1},     {-1.5, -1}, {"1", 1},
        {" 6 ", 6},        {"x", 0},        {nullptr, 0}, {true, 1},  {JSONValue::Array{3}, 3},
        {JSONObject(), 0}, {"Infinity", 0}, {1e300, 0},   {"0x2", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value->description() : "missing");
        JSONObject settings;
        settings.set("weekStart", c.value);
        PlannerData data;
        data.set("settings", settings);
        EXPECT_EQ(data.weekStart(), c.weekStart);
    }
    PlannerData noSettings;
    noSettings.set("settings", std::nullopt);
    EXPECT_EQ(noSettings.weekStart(), 0);
}

TEST(PlannerData, LoadedSettingsMergeOverTheCurrentOnes) {
    PlannerData data;
    data.applyLoaded("settings", JSONObject{{"theme", "dark"}, {"weekStart", 1}});
    EXPECT_EQ(textOf(*data["settings"]),
              R"({"theme":"dark","schoolUrl":"","schoolName":"MyTalvor","notifications":true,"weekStart":1})");
    EXPECT_EQ(data.weekStart(), 1);

    data.applyLoaded("settings", nullptr);
    EXPECT_EQ(textOf(*data["settings"]),
              R"({"theme":"dark","schoolUrl":"","schoolName":"MyTalvor","notifications":true,"weekStart":1})");

    // Every other key is replaced as it comes, also one outside the canonical keys.
    data.applyLoaded("classes", "not a list");
    data.applyLoaded("liveTimer", JSONObject{{"running", true}});
    EXPECT_EQ(*data["classes"], JSONValue("not a list"));
    EXPECT_EQ(textOf(*data["liveTimer"]), R"({"running":true})");
}

// Object.assign({}, current, loaded) as node computes it, from tools/settings_assign_oracle.js.
TEST(PlannerData, LoadedSettingsMergeAsObjectAssignDoes) {
    const JSONValue cases =
        JSONParser::parse(testsupport::readFile(testsupport::fixture("model/settings_assign.json")));
    ASSERT_GT(cases.arrayValue()->size(), 80u);
    for (const JSONValue& c : *cases.arrayValue()) {
        SCOPED_TRACE(c.description());
        PlannerData data;
        data.set("settings", c["current"]);
        data.applyLoaded("settings", *c["loaded"]);
        // Compared as text: property order counts.
        EXPECT_EQ(textOf(*data["settings"]), textOf(*c["expected"]));
    }
}

}  // namespace
}  // namespace morvane
