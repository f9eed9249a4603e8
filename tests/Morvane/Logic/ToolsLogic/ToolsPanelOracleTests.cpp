/*
 * Replays recorded answers against the note search, the shortcut table and the what's-new list,
 * and expects the C++ results to agree with them value by value. One checker does all the
 * comparing: the fixture test feeds it a JSON document from disk, the live test feeds it the
 * output of a node script. Either document must hold the lists snippets, bindings and whatsNew,
 * which the checker reads unconditionally.
 */
#include <gtest/gtest.h>

#include <string>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/ToolsLogic/ToolsSearch.h"
#include "Morvane/Logic/ToolsLogic/ToolsShortcuts.h"
#include "Morvane/Logic/ToolsLogic/ToolsWhatsNew.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

namespace morvane {
namespace {

PlannerData withSettings(const JSONValue& settings) {
    PlannerData data;
    data.set("settings", settings);
    return data;
}

void checkAgainst(const JSONValue& oracle) {
    for (const JSONValue& c : *oracle["snippets"]->arrayValue()) {
        SCOPED_TRACE(c.description());
        const std::string& note = *c["note"]->stringValue();
        const std::string q = text::toLower(*c["query"]->stringValue());
        // The search runs on lower-cased text, but the passage below is cut from the note as
        // written, so an offset found in one is used in the other.
        const auto i = ToolsSearch::indexOf(text::toLower(note), q);
        const double expected = *c["index"]->numberValue();
        // A negative index records a miss, so there is no passage to compare.
        if (expected < 0) {
            EXPECT_FALSE(i);
            continue;
        }
        ASSERT_TRUE(i);
        EXPECT_EQ(static_cast<double>(*i), expected);
        EXPECT_EQ(ToolsSearch::snippet(note, *i, q), *c["snippet"]->stringValue());
    }
    for (const JSONValue& c : *oracle["bindings"]->arrayValue()) {
        SCOPED_TRACE(c.description());
        JSONValue::Array got;
        for (const auto& [id, binding] : ToolsShortcuts::effective(withSettings(*c["settings"]))) {
            got.push_back(JSONValue::Array{id, binding});
        }
        EXPECT_EQ(JSONValue(got).description(), c["effective"]->description());
    }
    for (const JSONValue& c : *oracle["whatsNew"]->arrayValue()) {
        SCOPED_TRACE(c.description());
        const JSONValue& seen = *c["seen"];
        // An object with an absent member stands for settings without whatsNewSeen; other values,
        // null included, are stored under that key as they are.
        const bool absent = seen.isObject() && seen["absent"];
        const PlannerData data = withSettings(absent ? JSONObject() : JSONObject{{"whatsNewSeen", seen}});
        JSONValue::Array got;
        for (const auto& entry : ToolsWhatsNew::unseen(data)) got.push_back(entry.id);
        EXPECT_EQ(JSONValue(got).description(), c["unseen"]->description());
    }
}

TEST(ToolsPanelOracle, CommittedFixture) {
    const std::string text = testsupport::readFile(testsupport::fixture("tools/oracle.json"));
    ASSERT_FALSE(text.empty()) << "tests/fixtures/tools/oracle.json is missing";
    checkAgainst(JSONParser::parse(text));
}

TEST(ToolsPanelOracle, LiveNodeWithAnotherSeed) {
    if (!testsupport::haveNode()) GTEST_SKIP() << "node is not installed";
    const auto output = testsupport::runCommand("node " + testsupport::toolsDir() + "/tools_panel_oracle.js 4711");
    ASSERT_TRUE(output);
    checkAgainst(JSONParser::parse(*output));
}

}  // namespace
}  // namespace morvane
