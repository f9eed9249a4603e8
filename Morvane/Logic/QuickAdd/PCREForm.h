#pragma once

#include <bitset>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace morvane {

// JavaScript's \w and \s, as members of a class in the syntax both ICU and PCRE2 read.
inline constexpr std::string_view kJSWordMembers = "A-Za-z0-9_";
inline constexpr std::string_view kJSSpaceMembers =
    R"(\t\n\x{0B}\f\r \x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000}\x{FEFF})";

// A pattern as PCRE2 runs it, with what is known of its matches beforehand.
struct PCREPattern {
    // Characters as far as a quick test needs them: each ASCII one, and all others together.
    struct CharSet {
        std::bitset<128> ascii;
        bool other = false;

        [[nodiscard]] static CharSet any();
        // The members of \d, \w or \s.
        [[nodiscard]] static CharSet ofEscape(char e);
        void add(char32_t c);
        void addRange(char32_t first, char32_t last);
        CharSet& operator|=(const CharSet& more);
        [[nodiscard]] bool holdsLastOf(std::string_view text) const {
            const auto byte = static_cast<unsigned char>(text.back());
            return byte < 0x80 ? ascii.test(byte) : other;
        }
    };

    std::string form;
    // Text every match contains, compared without ASCII case when the pattern ignores case.
    std::string required;
    // For a pattern that ends with $ and never matches empty text: the characters a match can
    // end with, so one of them ends the text, and the most characters a match spans.
    std::optional<CharSet> lastChars;
    std::optional<std::size_t> endLength;
    // PCRE2 10.42 can take a character inside a look-ahead for one every match starts with or
    // holds, and then misses matches ("(?=/)b?/" finds nothing in "a/"): such patterns do
    // without its start-up optimisations.
    bool lookahead = false;
};

// The PCRE2 form of a JavaScript pattern (non-Unicode mode, optionally ignore-case), for the
// patterns on which PCRE2 and ICU (running JSRegex's ICU form) give the same answers: literals,
// ".", classes of characters, ranges (not under ignore-case, where the ICU form widens them) and
// \d \w \s, the escapes \d \D \w \W \s \S \b \B \n \r \t \f \v and escaped punctuation, groups,
// look-aheads, alternation, ^ and $, and quantifiers on atoms that cannot match empty text.
// Absent for any other pattern, which stays on ICU. The \b of this form is PCRE2's own: without
// Unicode properties its word characters are JavaScript's [A-Za-z0-9_].
[[nodiscard]] std::optional<PCREPattern> pcreForm(std::string_view pattern, bool ignoreCase);

}  // namespace morvane
