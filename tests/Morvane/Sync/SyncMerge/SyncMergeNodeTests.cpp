/*
 * Holds SyncMerge to the results of a JavaScript transcription, given as one JSON object per line
 * with key, base, local, remote and expected. The lines come from a stored fixture or from a live
 * node run, and both go through compareWithNode, which returns how many lines passed so that the
 * tests can pin the number as well. The properties test reads the same fixture but leaves expected
 * alone and checks rules that follow from the inputs.
 */
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Sync/SyncMerge/SyncMerge.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

namespace morvane {
namespace {

// An absent value prints as "(absent)" and a JSON null as "null", so a merge that mixes up the two
// fails.
std::string textOf(const std::optional<JSONValue>& value) {
    return value ? value->description() : "(absent)";
}

std::optional<JSONValue> member(const JSONValue& c, std::string_view key) {
    return c[key];
}

// Every line of tools/sync_merge_oracle.js's output: the merge and, where given, the tick
// correction must give node's compact text byte for byte. Returns the lines checked.
int compareWithNode(std::string_view lines) {
    std::istringstream in{std::string(lines)};
    int checked = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        const JSONValue c = JSONParser::parse(line);
        const std::string key = *c["key"]->stringValue();
        const auto merged = SyncMerge::merge(key, member(c, "base"), member(c, "local"), member(c, "remote"));
        EXPECT_EQ(textOf(merged), textOf(member(c, "expected"))) << line;
        if (const auto ticks = c["fixTicks"]) {
            // The three plans come from the fixTicks object, but the focus log to correct is the
            // line's own remote.
            const auto fixed = SyncMerge::fixTicks(member(*ticks, "basePlan"), member(*ticks, "localPlan"),
                                                   member(*ticks, "remotePlan"), member(c, "remote"));
            EXPECT_EQ(textOf(fixed), textOf(member(*ticks, "expected"))) << line;
        }
        // Stops at the first mismatch, as one fault could otherwise print thousands of lines. A
        // failure on the third line returns 2, so the caller's count check fails too.
        if (::testing::Test::HasFailure()) return checked;
        ++checked;
    }
    return checked;
}

TEST(SyncMergeNode, MatchesTheJavaScriptTranscriptionOnGeneratedDocuments) {
    const std::string lines = testsupport::readFile(testsupport::fixture("sync/merge_cases.jsonl"));
    ASSERT_FALSE(lines.empty()) << "tests/fixtures/sync/merge_cases.jsonl is missing";
    EXPECT_EQ(compareWithNode(lines), 400);
}

TEST(SyncMergeNode, MatchesNodeLiveOnTwentyThousandMerges) {
    if (!testsupport::haveNode()) GTEST_SKIP() << "node is not installed";
    // random_seed() is 0 unless gtest shuffles, so a plain run passes 7; under --gtest_shuffle the
    // argument follows gtest's seed.
    const auto lines = testsupport::runCommand("node " + testsupport::toolsDir() + "/sync_merge_oracle.js live 20000 " +
                                               std::to_string(::testing::UnitTest::GetInstance()->random_seed() + 7));
    ASSERT_TRUE(lines);
    EXPECT_EQ(compareWithNode(*lines), 20000);
}

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

// Identities every merge must keep, over the generated cases' inputs.
TEST(SyncMergeProperties, SidesThatDidNotChangeGiveWay) {
    const std::string lines = testsupport::readFile(testsupport::fixture("sync/merge_cases.jsonl"));
    ASSERT_FALSE(lines.empty());
    std::istringstream in(lines);
    int checked = 0;
    for (std::string line; std::getline(in, line);) {
        const JSONValue c = JSONParser::parse(line);
        const std::string key = *c["key"]->stringValue();
        const auto base = member(c, "base");
        SCOPED_TRACE(line);
        for (const auto& x : {member(c, "local"), member(c, "remote")}) {
            if (!x) continue;
            // Focus is left out because its merge also drops days with zero minutes, so a log
            // merged with itself need not keep its text.
            if (key != "focus") {
                EXPECT_EQ(textOf(SyncMerge::merge(key, base, x, x)), textOf(x));
            }
            // Here focus counts too: with 30 minutes in the base and on one side and 45 on the
            // other, 30 + 0 + 15 gives the other side's 45.
            if (base) {
                EXPECT_EQ(textOf(SyncMerge::merge(key, base, base, x)), textOf(x));
                EXPECT_EQ(textOf(SyncMerge::merge(key, base, x, base)), textOf(x));
            }
        }
        // In a record list every record present on both sides survives.
        const auto merged = SyncMerge::merge(key, base, member(c, "local"), member(c, "remote"));
        // The base alone never yields a result: what both sides lack stays gone.
        EXPECT_EQ(merged.has_value(), c["local"].has_value() || c["remote"].has_value());
        const auto local = c["local"];
        const auto remote = c["remote"];
        if (key == "assignments" && local && remote && local->isArray() && remote->isArray() && merged->isArray()) {
            const SyncMerge::Ctx ctx{key, 0};
            const auto l = SyncMerge::keyed(*local->arrayValue(), ctx);
            const auto r = SyncMerge::keyed(*remote->arrayValue(), ctx);
            const auto m = SyncMerge::keyed(*merged->arrayValue(), ctx);
            for (std::string_view k : l.keys) {
                if (r.map.contains(k)) {
                    EXPECT_TRUE(m.map.contains(k)) << k;
                }
            }
        }
        ++checked;
    }
    EXPECT_EQ(checked, 400);
}

}  // namespace
}  // namespace morvane
