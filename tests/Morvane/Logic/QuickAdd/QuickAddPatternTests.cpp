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
#include "Morvane/Logic/QuickAdd/WordFinder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

namespace morvane {
namespace {

// Tries every pattern, with and without ignore-case, on every line and returns the number of
// tries. A match row is an array of line index, pattern index, ignore-case flag, match index and
// groups; node's misses have no row.
std::size_t compareWithNode(const JSONValue& run) {
    const auto& lines = *(*run["lines"]).arrayValue();
    const auto& patterns = *(*run["patterns"]).arrayValue();
    // Points into the rows of run, so run must stay alive and unchanged while the map is used.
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
                // Counted before the outcome is known, so lines without a match are in the total
                // too.
                ++compared;
                if (found == expected.end()) {
                    EXPECT_FALSE(got.has_value());
                    continue;
                }
                const auto& f = *found->second->arrayValue();
                EXPECT_TRUE(got.has_value());
                // ASSERT macros need a void function, so this one reports with EXPECT and then
                // leaves the row before an empty match is read.
                if (!got) continue;
                // Node counts a match index in UTF-16 code units, so the regex has to report the
                // same unit and not UTF-8 bytes.
                EXPECT_EQ(double(got->index), *f[3].numberValue());
                const auto& groups = *f[4].arrayValue();
                EXPECT_EQ(got->groups.size(), groups.size());
                // Groups are compared by position, so a differing count ends the row before the
                // loop could read past the shorter list.
                if (got->groups.size() != groups.size()) continue;
                for (std::size_t g = 0; g < groups.size(); ++g) {
                    // Null marks a group that took no part in the match, which differs from a
                    // group that matched the empty string.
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

// The literal of a whole-word pattern, "\\bC\\+\\+ x\\b" -> "C++ x"; absent for any other pattern.
std::optional<std::string> wordOf(std::string_view pattern) {
    static constexpr std::string_view kSyntax = ".*+?^${}()|[]\\";
    // The two boundaries take four characters, so five is the least that leaves a word between
    // them.
    if (pattern.size() < 5 || !pattern.starts_with(R"(\b)") || !pattern.ends_with(R"(\b)")) return std::nullopt;
    const std::string_view inner = pattern.substr(2, pattern.size() - 4);
    std::string word;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const bool escaped = inner[i] == '\\';
        if (escaped) ++i;
        // Syntax characters must be escaped and all others must not, so both "a.b" and "\\d" are
        // refused. The end test comes first because a trailing backslash moves i past the text:
        // "\\bx\\\\b" ends in an escaped backslash and a plain b, its inner part is "x\\", and it
        // is no whole-word pattern.
        if (i == inner.size() || (kSyntax.find(inner[i]) != std::string_view::npos) != escaped) return std::nullopt;
        word += inner[i];
    }
    return word;
}

// The class-name search finds all the whole-word patterns of a run at once, as node's /i finds
// each; one word at a time it finds the same.
std::size_t compareWordsWithNode(const JSONValue& run) {
    const auto& lines = *(*run["lines"]).arrayValue();
    const auto& patterns = *(*run["patterns"]).arrayValue();
    std::map<std::pair<std::size_t, std::size_t>, const JSONValue*> expected;
    for (const JSONValue& m : *(*run["matches"]).arrayValue()) {
        const auto& f = *m.arrayValue();
        // The class-name search ignores case, so only the ignore-case rows of node apply.
        if (*f[2].numberValue() == 1)
            expected[{std::size_t(*f[0].numberValue()), std::size_t(*f[1].numberValue())}] = &m;
    }
    // Runs parallel to words: the word at position w came from the pattern numbered
    // wordPatterns[w], which is how a hit finds its row in expected.
    std::vector<std::size_t> wordPatterns;
    std::vector<std::string> words;
    for (std::size_t pi = 0; pi < patterns.size(); ++pi) {
        if (auto word = wordOf(*patterns[pi].stringValue())) {
            wordPatterns.push_back(pi);
            words.push_back(std::move(*word));
        }
    }
    const QuickAdd::WordFinder finder(words);
    std::size_t compared = 0;
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const std::string& line = *lines[li].stringValue();
        // Each line is folded once, and the search for all words, the search for one word and the
        // conversion back to a match share that folded text.
        const QuickAdd::FoldedText folded(line);
        const QuickAdd::WordFinder::Hits hits = finder.find(folded);
        for (std::size_t w = 0; w < words.size(); ++w) {
            SCOPED_TRACE("\"" + words[w] + "\" in \"" + line + "\"");
            const auto hit = hits.hit(w);
            const auto one = QuickAdd::WordFinder::findOne(words[w], folded);
            // Both searches must agree on whether the word occurs and on its range, whatever node
            // says.
            EXPECT_EQ(hit.has_value(), one.has_value());
            if (hit && one) {
                EXPECT_EQ(std::pair(hit->from, hit->to), std::pair(one->from, one->to));
            }
            const auto found = expected.find({li, wordPatterns[w]});
            ++compared;
            EXPECT_EQ(hit.has_value(), found != expected.end());
            // A disagreement was reported just above; the texts can be compared only when both
            // sides have a match.
            if (!hit || found == expected.end()) continue;
            const auto& f = *found->second->arrayValue();
            // The range found in the folded text has to turn back into node's index and the text
            // as typed in the line. One group is enough, because wordOf refuses unescaped
            // parentheses and so these patterns capture nothing else.
            EXPECT_EQ(folded.match(hit->from, hit->to),
                      (JSMatch{std::size_t(*f[3].numberValue()), {*(*f[4].arrayValue())[0].stringValue()}}));
        }
    }
    return compared;
}

TEST(QuickAddPatterns, MatchNodeOnGeneratedLines) {
    const auto path = testsupport::fixture("quickadd/pattern_matches.json");
    ASSERT_TRUE(std::filesystem::exists(path)) << "run node tools/quickadd_regex_oracle.js";
    const JSONValue run = JSONParser::parse(testsupport::readFile(path));
    EXPECT_GT(compareWithNode(run), 20000u);
    // This count is words times lines, so it would be zero if wordOf stopped recognising the
    // patterns.
    EXPECT_GE(compareWordsWithNode(run), 4000u);
}

TEST(QuickAddPatterns, MatchNodeLive) {
    if (!testsupport::haveNode()) GTEST_SKIP() << "node is not installed";
    const auto out =
        testsupport::runCommand("node " + testsupport::toolsDir() + "/quickadd_regex_oracle.js --live 10000");
    ASSERT_TRUE(out.has_value());
    const JSONValue run = JSONParser::parse(*out);
    // The floors make a live run fail when node returns far fewer lines or patterns than the test
    // counts on.
    EXPECT_GT(compareWithNode(run), 900000u);
    EXPECT_GT(compareWordsWithNode(run), 100000u);
}

}  // namespace
}  // namespace morvane
