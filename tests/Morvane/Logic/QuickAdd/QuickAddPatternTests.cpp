// Every pattern the quick-add parser runs, and word patterns of escaped class names, against node's
// RegExp on generated lines (tools/quickadd_regex_oracle.js): index and every group, absent ones
// included, with and without ignore-case; a line without a match in node has none here.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <tuple>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/QuickAdd/JSRegex.h"
#include "tests/support/TestData.h"

namespace morvane {
namespace {

std::size_t compareWithNode(const JSONValue& run) {
    const auto& lines = *(*run["lines"]).arrayValue();
    const auto& patterns = *(*run["patterns"]).arrayValue();
    std::map<std::tuple<std::size_t, std::size_t, bool>, const JSONValue*> expected;
    for (const JSONValue& m : *(*run["matches"]).arrayValue()) {
        const auto& f = *m.arrayValue();
        expected[{std::size_t(*f[0].numberValue()), std::size_t(*f[1].numberValue()), *f[2].numberValue() == 1}] = &m;
    }
    std::size_t compared = 0;
    for (std::size_t pi = 0; pi < patterns.size(); ++pi) {
        for (const bool ignoreCase : {false, true}) {
            const JSRegex re(*patterns[pi].stringValue(), ignoreCase);
            for (std::size_t li = 0; li < lines.size(); ++li) {
                const std::string& line = *lines[li].stringValue();
                const auto got = re.firstMatch(line);
                const auto found = expected.find({li, pi, ignoreCase});
                SCOPED_TRACE(*patterns[pi].stringValue() + (ignoreCase ? " /i on \"" : " on \"") + line + "\"");
                ++compared;
                if (found == expected.end()) {
                    EXPECT_FALSE(got.has_value());
                    continue;
                }
                const auto& f = *found->second->arrayValue();
                EXPECT_TRUE(got.has_value());
                if (!got) continue;
                EXPECT_EQ(double(got->index), *f[3].numberValue());
                const auto& groups = *f[4].arrayValue();
                EXPECT_EQ(got->groups.size(), groups.size());
                if (got->groups.size() != groups.size()) continue;
                for (std::size_t g = 0; g < groups.size(); ++g) {
                    if (groups[g].isNull())
                        EXPECT_FALSE(got->groups[g].has_value()) << g;
                    else
                        EXPECT_EQ(got->groups[g], *groups[g].stringValue()) << g;
                }
            }
        }
    }
    return compared;
}

TEST(QuickAddPatterns, MatchNodeOnGeneratedLines) {
    const auto path = testsupport::fixture("quickadd/pattern_matches.json");
    ASSERT_TRUE(std::filesystem::exists(path)) << "run node tools/quickadd_regex_oracle.js";
    EXPECT_GT(compareWithNode(JSONParser::parse(testsupport::readFile(path))), 20000u);
}

TEST(QuickAddPatterns, MatchNodeLive) {
    if (!testsupport::haveNode()) GTEST_SKIP() << "node is not installed";
    const auto out =
        testsupport::runCommand("node " + std::string(TALVOR_TOOLS_DIR) + "/quickadd_regex_oracle.js --live 10000");
    ASSERT_TRUE(out.has_value());
    EXPECT_GT(compareWithNode(JSONParser::parse(*out)), 900000u);
}

}  // namespace
}  // namespace morvane
