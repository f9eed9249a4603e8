/*
 * Checks that JavaScript patterns give JavaScript's results when run here, although the ICU engine
 * reads some of the same syntax differently. A pattern is rewritten for ICU, with case-insensitive
 * letters spelled out as sets taken from JavaScript's own case mapping, and is then used to find
 * or replace the first match. Fixtures recorded from node serve as the reference for matches and
 * for the case mapping. The remaining cases fix the failure behaviour: a pattern that does not
 * compile finds nothing, while a search that exceeds its limits throws.
 */
#include "Morvane/Logic/QuickAdd/JSRegex.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include <unicode/uchar.h>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONValue.h"
#include "tests/support/fixtures/TestData.h"

namespace morvane {
namespace {

TEST(JSRegexTest, MatchesAsJavaScriptDoes) {
    const auto path = testsupport::fixture("quickadd/regex_matches.json");
    ASSERT_TRUE(std::filesystem::exists(path)) << "run node tools/js_regex_oracle.js";
    const JSONValue cases = JSONParser::parse(testsupport::readFile(path));
    ASSERT_TRUE(cases.arrayValue());
    ASSERT_GT(cases.arrayValue()->size(), 100u);
    for (const JSONValue& c : *cases.arrayValue()) {
        const std::string pattern = *(*c["pattern"]).stringValue();
        const bool ignoreCase = *(*c["ignoreCase"]).boolValue();
        const std::string text = *(*c["text"]).stringValue();
        const auto got = JSRegex(pattern, ignoreCase).firstMatch(text);
        const JSONValue& expected = *c["match"];
        SCOPED_TRACE(pattern + (ignoreCase ? " /i on " : " on ") + text);
        // A null match in the fixture means that JavaScript found none.
        if (expected.isNull()) {
            EXPECT_FALSE(got.has_value());
            continue;
        }
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(double(got->index), *(*expected["index"]).numberValue());
        const auto& groups = *(*expected["groups"]).arrayValue();
        ASSERT_EQ(got->groups.size(), groups.size());
        for (std::size_t g = 0; g < groups.size(); ++g) {
            // A group that took no part in the match is null and must come back as an empty
            // optional, which is not the same as a group that matched the empty text.
            if (groups[g].isNull())
                EXPECT_FALSE(got->groups[g].has_value()) << g;
            else
                EXPECT_EQ(got->groups[g], *groups[g].stringValue()) << g;
        }
    }
}

TEST(JSRegexTest, RewritesPatternsForICU) {
    // JavaScript's white space is written out because ICU's own class differs; U+FEFF, for one, is
    // missing from it.
    const std::string S =
        R"(\t\n\x{0B}\f\r \x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000}\x{FEFF})";
    struct Case {
        const char* pattern;
        bool ignoreCase;
        std::string expected;
    };
    // The dot becomes a set that excludes JavaScript's four line terminators, and $ becomes \z
    // because ICU's $ also matches before a final line end. Inside a set, & and [ are escaped, as
    // ICU reads them as set syntax. The backslash of \Q is dropped, since ICU would start a
    // literal quotation there. Ignoring case turns each letter into a set, so Ab becomes [Aa][bB].
    const Case cases[] = {
        {"a.b$", false, R"(a[^\n\r\x{2028}\x{2029}]b\z)"},
        {R"([\d\s])", false, "[0-9" + S + "]"},
        {R"([\b])", false, R"([\x{08}])"},
        {"[&[]", false, R"([\&\[])"},
        {R"(\q\.\1)", false, R"(q\.\1)"},
        {"Ab", true, "[Aa][bB]"},
        {"[ab]", true, "[aAbB]"},
        {"[^x]", false, "[^x]"},
        {R"(\Q)", true, "[Qq]"},
        {R"([\Q])", true, "[Qq]"},
        {"a\\", false, "a\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(JSRegex::translate(c.pattern, c.ignoreCase), c.expected) << c.pattern;
}

// Forms ICU cannot take as JavaScript means them compile to nothing and so never match, whatever
// JavaScript makes of them; none of the parser's patterns uses them.
TEST(JSRegexTest, UntranslatedFormsNeverMatch) {
    const std::pair<const char*, const char*> cases[] = {
        {"a{", "a{"}, {"[]", "x"}, {"[^]", "x"}, {"(?<=a+)b", "aab"}, {R"(\2(a))", "a"},
    };
    for (const auto& [pattern, text] : cases) {
        for (const bool ignoreCase : {false, true})
            EXPECT_FALSE(JSRegex(pattern, ignoreCase).firstMatch(text)) << pattern;
    }
}

TEST(JSRegexTest, CaseVariantsFollowJavaScriptCanonicalisation) {
    // Both small sigmas, the ordinary and the final one, map to the same capital, so any of the
    // three must match the others.
    EXPECT_EQ(JSRegex::variants(U'\u03C3'), "[\u03A3\u03C2\u03C3]");
    EXPECT_EQ(JSRegex::variants(U'\u00E9'), "[\u00C9\u00E9]");
    EXPECT_EQ(JSRegex::variants(U'k'), "[kK]");
    // These have no partner. The long s would map to the ASCII letter S, which JavaScript rules
    // out for a non-ASCII character; the sharp s has a two-letter capital; the Kelvin sign is its
    // own capital; and the last two have no case.
    for (char32_t none : {U'\u017F', U'\u00DF', U'\u212A', U'1', U'\U0001D400'})
        EXPECT_EQ(JSRegex::variants(none), std::nullopt) << std::uint32_t(none);
    EXPECT_EQ(JSRegex::canon(U'\u00DF'), 0xDFu);
    EXPECT_EQ(JSRegex::canon(U'\u017F'), 0x17Fu);
    EXPECT_EQ(JSRegex::canon(U'a'), std::uint32_t(U'A'));
}

// Every non-ASCII BMP code point against node's canonical values. Node's Unicode is newer: a
// code point unassigned here, or mapped by node to one unassigned here, is left out.
TEST(JSRegexTest, CanonicalValuesOfTheWholeBMPMatchNode) {
    const auto path = testsupport::fixture("quickadd/canon.json");
    ASSERT_TRUE(std::filesystem::exists(path)) << "run node tools/js_canon_oracle.js";
    std::map<std::uint32_t, std::uint32_t> expected;
    const JSONValue pairs = JSONParser::parse(testsupport::readFile(path));
    for (const JSONValue& pair : *pairs.arrayValue()) {
        const auto& p = *pair.arrayValue();
        expected[std::uint32_t(*p[0].numberValue())] = std::uint32_t(*p[1].numberValue());
    }
    ASSERT_GT(expected.size(), 1000u);
    // Counting the comparisons guards against the skips below quietly leaving out most of the
    // range.
    std::size_t compared = 0;
    for (std::uint32_t c = 0x80; c <= 0xFFFF; ++c) {
        // Surrogates are halves of a pair and not characters of their own.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const auto found = expected.find(c);
        // A code point absent from the fixture is expected to map to itself.
        const std::uint32_t want = found == expected.end() ? c : found->second;
        if (u_charType(UChar32(c)) == U_UNASSIGNED || u_charType(UChar32(want)) == U_UNASSIGNED) continue;
        EXPECT_EQ(JSRegex::canon(char32_t(c)), want) << std::hex << c;
        ++compared;
    }
    EXPECT_GT(compared, 50000u);
}

TEST(JSRegexTest, CaseTableIsBuiltOnceAcrossThreads) {
    std::vector<std::thread> threads;
    // The vector has its full size before the threads start, and each writes to its own element,
    // so no lock is needed. Growing it while they run would move the elements under them.
    std::vector<std::size_t> sizes(4);
    for (std::size_t i = 0; i < sizes.size(); ++i)
        threads.emplace_back([&sizes, i] { sizes[i] = JSRegex::CaseTable::shared().members(0x3A3).size(); });
    for (auto& t : threads) t.join();
    for (std::size_t size : sizes) EXPECT_EQ(size, 3u);
    // The table has no entry for the ASCII letter A, so an empty result does not mean that a
    // letter has no case variants.
    EXPECT_TRUE(JSRegex::CaseTable::shared().members(U'A').empty());
}

TEST(JSRegexTest, ReplaceFirstInsertsTheReplacementLiterally) {
    const JSRegex re("b+", false);
    // Only the first run of b is replaced, and $1 goes in as plain text, not as a group reference
    // as in JavaScript's replace.
    EXPECT_EQ(re.replaceFirst("abbcb", "$1"), "a$1cb");
    // The emoji takes two units in UTF-16 and four bytes in UTF-8, so a match position carried
    // over without conversion would cut the text in the wrong place.
    EXPECT_EQ(re.replaceFirst("\U0001F600bb!", "-"), "\U0001F600-!");
    EXPECT_EQ(re.replaceFirst("none", "x"), "none");
    // A malformed pattern does not throw on construction. Afterwards it looks like a pattern
    // without a match, and compiled() is the way to tell the two apart.
    const JSRegex broken("(", false);
    EXPECT_FALSE(broken.compiled());
    EXPECT_EQ(broken.firstMatch("("), std::nullopt);
    EXPECT_EQ(broken.replaceFirst("(x", "y"), "(x");
}

// A search that backtracks without end, or deeper than its memory allows, ends in an error of its
// own: never a hang, never a silent "no match".
TEST(JSRegexTest, RunawaySearchesThrowTheirOwnError) {
    // Forty letters can be split into runs in 2^39 ways, and the closing exclamation mark makes
    // each of them fail at the $.
    const std::string as(40, 'a');
    const std::string deep = std::string(1'000'000, 'a') + "!";
    const std::pair<const char*, std::string> cases[] = {
        {"(a+)+$", as + "!"},         // exponential backtracking
        {"(?:x|a+)+\\b$", as + "!"},  // the same through a word boundary
        {"(?:a|b)*$", deep},          // one backtracking entry per character
        // A look-behind keeps a pattern on ICU, so both engines are tried.
        {"(?<=^)(a+)+$", as + "!"},
        {"(?<=^)(?:a|b)*$", deep},
    };
    for (const auto& [pattern, text] : cases) {
        const JSRegex re(pattern, false);
        // Without this check a pattern that failed to compile would show up below as a missing
        // exception, hiding the real cause.
        ASSERT_TRUE(re.compiled()) << pattern;
        EXPECT_THROW((void)re.firstMatch(text), JSRegex::LimitError) << pattern;
        EXPECT_THROW((void)re.replaceFirst(text, ""), JSRegex::LimitError) << pattern;
    }
    // The budget grows with the text: fifty steps at each of 200,000 places is no runaway.
    EXPECT_EQ(JSRegex("a{50}b|c", false).firstMatch(std::string(200'000, 'a')), std::nullopt);
}

}  // namespace
}  // namespace morvane
