/*
 * Exercises the functions that turn stored dashboard settings into a visible layout, and those
 * that write the user's edits back. Most checks follow one path: settings JSON is parsed, `order`
 * picks and sorts the visible cards, `pack` gives each a width out of six columns, and `rows` cuts
 * the sequence into lines. Tables of cases pin exact results, including malformed input such as a
 * number where an object belongs. A closing loop feeds in pseudo-random settings and checks rules
 * that hold for any layout. Cases share nothing but the default order.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/DashLayout/DashSettings.h"
#include "tests/support/fixtures/DocumentText.h"
#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/TestData.h"

using namespace morvane;
using namespace morvane::DashLayout;
using testsupport::json;

namespace {

using Keys = std::vector<std::string>;

// Lists the spans in the order of `keys`, whatever order `Spans` keeps internally, so a case can
// state its widths as one string: keys a and b with spans 2 and 4 give "2,4".
std::string spansOf(const Keys& keys, const Spans& spans) {
    std::string out;
    for (const std::string& key : keys) out += (out.empty() ? "" : ",") + std::to_string(spans.at(key));
    return out;
}

// The visible cards when nothing is stored. "streakStats" and "reminders" are missing because they
// are off by default; the sequence also differs from the one in which card states are written out.
const Keys kDefaultOrder = {"quickAdd", "todayPlan",    "upNext",        "dueTomorrow", "tests",
                            "classes",  "weekWorkload", "overdueTriage", "weeklyReview"};

}  // namespace

// Recorded from node: Object.assign({}, defaults, stored) with JavaScript's property order.
TEST(DashSettings, CardStatesMatchObjectAssign) {
    const JSONValue cases = json(testsupport::readFile(testsupport::fixture("views/dash_cards.json")));
    ASSERT_TRUE(cases.isArray());
    // Keeps an emptied or truncated fixture from passing, since the loop below would then compare
    // little or nothing.
    ASSERT_GT(cases.arrayValue()->size(), 10u);
    for (const JSONValue& c : *cases.arrayValue()) {
        const JSONValue settings = JSONObject{{"dashCards", *c["stored"]}};
        // Comparing printed JSON makes the order of the properties count as well as their values;
        // comparing key by key would miss a reordering.
        EXPECT_EQ(JSONValue(enabled(settings)).description(), c["cards"]->description()) << c["stored"]->description();
    }
    // Stored values count by JavaScript truthiness: the non-empty string "no" switches a card on,
    // 0 switches it off and 1 switches it on. A card that is neither stored nor in the defaults is
    // off, and settings that aren't an object fall back to the defaults.
    EXPECT_TRUE(isOn("tests", json(R"({"dashCards":{"tests":"no"}})")));
    EXPECT_FALSE(isOn("tests", json(R"({"dashCards":{"tests":0}})")));
    EXPECT_TRUE(isOn("streakStats", json(R"({"dashCards":{"streakStats":1}})")));
    EXPECT_FALSE(isOn("nothing", json("{}")));
    EXPECT_TRUE(isOn("quickAdd", json("[]")));
}

TEST(DashSettings, StoredChoicesAgainstTheCatalog) {
    // One stored document with the order and widths it must give. In the
    // "classes","classes",5,"bogus","tests" row, the repeat, the number and the unknown key drop
    // out, and the cards not named follow in catalog order, not in that of `kDefaultOrder`. Where
    // "tests" is off, "classes" loses its neighbour and widens from 3 to 6.
    struct Case {
        const char* settings;
        Keys order;
        std::string spans;
    };
    const Case cases[] = {
        {"{}", kDefaultOrder, "6,6,3,3,3,3,6,6,6"},
        {"null", kDefaultOrder, "6,6,3,3,3,3,6,6,6"},
        {R"({"dashOrder":[]})", kDefaultOrder, "6,6,3,3,3,3,6,6,6"},
        {R"({"dashCards":{"streakStats":1,"tests":0}})",
         {"quickAdd", "todayPlan", "upNext", "dueTomorrow", "classes", "weekWorkload", "overdueTriage", "weeklyReview",
          "streakStats"},
         "6,6,3,3,6,6,6,6,6"},
        {R"({"dashOrder":["classes","classes",5,"bogus","tests"]})",
         {"classes", "tests", "quickAdd", "todayPlan", "weekWorkload", "overdueTriage", "weeklyReview", "upNext",
          "dueTomorrow"},
         "3,3,6,6,6,6,6,3,3"},
        {R"({"dashOrder":"tests","dashCards":"abc"})", kDefaultOrder, "6,6,3,3,3,3,6,6,6"},
        {R"({"dashSizes":{"weeklyReview":"sm","quickAdd":"sm","overdueTriage":"sm","upNext":"sm"}})", kDefaultOrder,
         "6,6,2,4,3,3,6,6,6"},
        {R"({"dashSizes":["sm"]})", kDefaultOrder, "6,6,3,3,3,3,6,6,6"},
    };
    for (const Case& c : cases) {
        const JSONValue settings = json(c.settings);
        const Keys visible = order(settings);
        EXPECT_EQ(visible, c.order) << c.settings;
        // The expected widths are matched by position, so they mean something only for the
        // expected order; with another order they would just add a second, misleading failure.
        if (visible == c.order) {
            EXPECT_EQ(spansOf(visible, pack(visible, settings)), c.spans) << c.settings;
        }
    }
    // A stored size counts only if the card allows it: "sm" is refused for "weeklyReview" and
    // "quickAdd", which stay "lg", but accepted for "overdueTriage". The number 7 is ignored in
    // favour of the default, and an unknown card reads as "lg".
    const JSONValue sizes =
        json(R"({"dashSizes":{"weeklyReview":"sm","quickAdd":"sm","overdueTriage":"sm","tests":7}})");
    EXPECT_EQ(size("weeklyReview", sizes), "lg");
    EXPECT_EQ(size("quickAdd", sizes), "lg");
    EXPECT_EQ(size("overdueTriage", sizes), "sm");
    EXPECT_EQ(size("tests", sizes), "md");
    EXPECT_EQ(size("streakStats", sizes), "md");
    EXPECT_EQ(size("reminders", sizes), "sm");
    EXPECT_EQ(size("unknown", sizes), "lg");
}

TEST(DashSettings, PackingAndRows) {
    // Sizes ask for 2 columns (sm), 3 (md) or 6 (lg and unknown codes). A row short of 6 is
    // widened starting from its last card: sm and md make 5, so md grows to 4; two sm make 4, so
    // both grow to 3. In sm, md, sm the third card doesn't fit beside 5 and gets a row of its own.
    struct Case {
        Keys sizes;
        std::string spans;
        std::vector<Keys> rows;
    };
    const Case cases[] = {
        {{"sm", "md"}, "2,4", {{"k0", "k1"}}},
        {{"sm", "sm", "lg"}, "3,3,6", {{"k0", "k1"}, {"k2"}}},
        {{"sm"}, "6", {{"k0"}}},
        {{"sm", "sm", "sm", "sm"}, "2,2,2,6", {{"k0", "k1", "k2"}, {"k3"}}},
        {{"sm", "md", "sm"}, "2,4,6", {{"k0", "k1"}, {"k2"}}},
        {{"xx", "sm", "md"}, "6,2,4", {{"k0"}, {"k1", "k2"}}},
        {{}, "", {}},
    };
    for (const Case& c : cases) {
        Keys keys;
        for (std::size_t i = 0; i < c.sizes.size(); ++i) keys.push_back("k" + std::to_string(i));
        // The key carries its own index: "k2" loses its first letter and looks up `c.sizes[2]`.
        // This overload of `pack` takes sizes from a callback, so no settings or catalog are
        // involved.
        const Spans spans = pack(keys, [&](const std::string& key) { return c.sizes[std::stoul(key.substr(1))]; });
        EXPECT_EQ(spansOf(keys, spans), c.spans);
        EXPECT_EQ(rows(keys, spans), c.rows);
    }
    // Widening wraps round from the first widget back to the last.
    EXPECT_EQ(spansOf({"a", "b", "c"}, pack(Keys{"a", "b", "c"}, [](const std::string&) { return "tiny"; })), "6,6,6");
    // A key without a span still gets a row, and doesn't join "a" even though four columns are
    // free there.
    EXPECT_EQ(rows(Keys{"a", "b"}, Spans{{"a", 2}}), (std::vector<Keys>{{"a"}, {"b"}}));
    // Repeated keys share one entry but are packed as two cards: 3 and 3 fill the row. Had the
    // repeat been dropped, the lone card would have widened to 6.
    EXPECT_EQ(pack(Keys{"a", "a"}, [](const std::string&) { return std::string("md"); }).at("a"), 3);
}

TEST(DashSettings, EditsWriteTheSettings) {
    // Start of the card states as they are written out. Switching a single card stores the state
    // of the whole catalog, so the expected texts are long even for one change.
    const std::string allOn =
        R"("quickAdd":true,"todayPlan":true,"weekWorkload":true,"overdueTriage":true,"weeklyReview":true,)";
    // An edit applied to a parsed document, with the exact text it must leave. Refused sizes and
    // unknown cards change nothing, except that `setOn` appends an unknown key. `add` switches the
    // card on and moves it to the end even if it was already placed. A preset replaces the stored
    // sizes, so "a" disappears, but leaves unrelated settings such as "theme" alone.
    struct Case {
        const char* before;
        std::function<void(JSONObject&)> edit;
        std::string after;
    };
    const Case cases[] = {
        {"{}", [](JSONObject& s) { setSize("weeklyReview", "sm", s); }, "{}"},
        {"{}", [](JSONObject& s) { setSize("nothing", "lg", s); }, "{}"},
        {"{}", [](JSONObject& s) { setSize("tests", "lg", s); }, R"({"dashSizes":{"tests":"lg"}})"},
        {R"({"dashSizes":{"upNext":"sm"},"x":1})", [](JSONObject& s) { setSize("upNext", "md", s); },
         R"({"dashSizes":{"upNext":"md"},"x":1})"},
        {R"({"dashSizes":7})", [](JSONObject& s) { setSize("tests", "md", s); }, R"({"dashSizes":{"tests":"md"}})"},
        {"{}", [](JSONObject& s) { setOn("tests", false, s); },
         R"({"dashCards":{)" + allOn +
             R"("tests":false,"classes":true,"streakStats":false,"reminders":false,"upNext":true,"dueTomorrow":true}})"},
        {"{}", [](JSONObject& s) { setOn("mystery", true, s); },
         R"({"dashCards":{)" + allOn +
             R"("tests":true,"classes":true,"streakStats":false,"reminders":false,"upNext":true,"dueTomorrow":true,"mystery":true}})"},
        {"{}", [](JSONObject& s) { add("nothing", s); }, "{}"},
        {"{}", [](JSONObject& s) { add("streakStats", s); },
         R"({"dashCards":{)" + allOn +
             R"("tests":true,"classes":true,"streakStats":true,"reminders":false,"upNext":true,"dueTomorrow":true},)"
             R"("dashOrder":["quickAdd","todayPlan","upNext","dueTomorrow","tests","classes","weekWorkload","overdueTriage","weeklyReview","streakStats"]})"},
        {R"({"dashOrder":["upNext","tests"]})", [](JSONObject& s) { add("upNext", s); },
         R"({"dashOrder":["tests","quickAdd","todayPlan","weekWorkload","overdueTriage","weeklyReview","classes","dueTomorrow","upNext"],)"
         R"("dashCards":{)" +
             allOn +
             R"("tests":true,"classes":true,"streakStats":false,"reminders":false,"upNext":true,"dueTomorrow":true}})"},
        {R"({"theme":"dark","dashSizes":{"a":"b"}})", [](JSONObject& s) { applyPreset(*preset("minimal"), s); },
         R"({"theme":"dark","dashSizes":{"quickAdd":"lg","todayPlan":"lg","upNext":"lg"},"dashCards":{"quickAdd":true,"todayPlan":true,)"
         R"("weekWorkload":false,"overdueTriage":true,"weeklyReview":true,"tests":false,"classes":false,"streakStats":false,)"
         R"("reminders":false,"upNext":true,"dueTomorrow":false},"dashOrder":["quickAdd","todayPlan","upNext","dueTomorrow","tests",)"
         R"("classes","weekWorkload","overdueTriage","weeklyReview","streakStats","reminders"]})"},
    };
    for (const Case& c : cases) {
        JSONObject settings = json(c.before).objectValue().value_or(JSONObject());
        c.edit(settings);
        // Text comparison also pins where keys land: existing ones keep their place and new ones
        // go to the end.
        EXPECT_EQ(JSONValue(settings).description(), c.after) << c.before;
    }
    // Reads a preset back through the layout functions. Its stored order also names hidden cards,
    // which `order` must leave out, so five of the eleven remain, each on a full row.
    JSONObject minimal;
    applyPreset(*preset("minimal"), minimal);
    const Keys visible = order(JSONValue(minimal));
    EXPECT_EQ(visible, (Keys{"quickAdd", "todayPlan", "upNext", "overdueTriage", "weeklyReview"}));
    EXPECT_EQ(spansOf(visible, pack(visible, JSONValue(minimal))), "6,6,6,6,6");
}

// Generated settings: packed rows fill the grid exactly and keep the visible order.
TEST(DashSettings, LayoutsOfGeneratedSettingsFillTheGrid) {
    // Xorshift with a fixed seed, so a failure repeats on the next run. The seed must not be zero,
    // because zero maps to itself and every draw would then be the same.
    std::uint32_t x = 97531u;
    const auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    // "xl" and the empty string are not among the known sizes, so fallback is exercised along with
    // the real codes.
    const char* codes[] = {"sm", "md", "lg", "xl", ""};
    for (int n = 0; n < 300; ++n) {
        JSONObject cards, sizes;
        JSONValue::Array storedOrder;
        for (const std::string& key : keys()) {
            if (next() % 3 == 0) cards.set(key, next() % 2 == 0);
            if (next() % 2 == 0) sizes.set(key, codes[next() % 5]);
            // Drawing a random key instead of the current one yields orders with repeats and gaps,
            // which `order` has to repair.
            if (next() % 2 == 0) storedOrder.push_back(keys()[next() % keys().size()]);
        }
        JSONObject settings{{"dashCards", cards}, {"dashSizes", sizes}, {"dashOrder", storedOrder}};
        const JSONValue value(settings);
        const Keys visible = order(value);
        const Spans spans = pack(visible, value);
        Keys joined;
        for (const Keys& row : rows(visible, spans)) {
            std::int64_t total = 0;
            for (const std::string& key : row) {
                EXPECT_GE(spans.at(key), 2);
                EXPECT_LE(spans.at(key), 6);
                total += spans.at(key);
                joined.push_back(key);
            }
            EXPECT_EQ(total, 6) << value.description();
        }
        // Equality with the visible order shows that no card was lost, repeated or moved when the
        // rows were cut.
        EXPECT_EQ(joined, visible);
        const std::string& added = keys()[next() % keys().size()];
        add(added, settings);
        Keys stored;
        for (const JSONValue& key : *settings["dashOrder"]->arrayValue()) stored.push_back(*key.stringValue());
        // After `add`, the stored order must already be what `order` returns: free of hidden cards
        // and repeats, with the added card last.
        EXPECT_EQ(stored, order(JSONValue(settings)));
        EXPECT_EQ(stored.back(), added);
    }
}
