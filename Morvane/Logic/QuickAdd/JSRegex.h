#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/regex.h>

namespace morvane {

// One match as JavaScript reports it: offsets in UTF-16 code units.
struct JSMatch {
    std::size_t index = 0;
    // Element 0 is the whole match, then one per capture group; absent when the group took
    // no part in the match.
    std::vector<std::optional<std::string>> groups;

    bool operator==(const JSMatch&) const = default;
};

// A JavaScript regular expression (non-Unicode mode, optionally ignore-case). The pattern is
// rewritten so that the engine's differing rules (dot, end anchor, word boundaries, class escapes,
// case folding) give JavaScript's results. Patterns made of the common forms (pcreForm) run on
// PCRE2, compiled to machine code, over the UTF-8 text as it stands; the rest run on ICU, in
// UTF-16, with no options. A pattern that does not compile never matches. Matchers and match data
// are kept per thread, so one JSRegex may serve several threads at once. A search that runs past
// its budget of steps (a pattern that backtracks without end) or of backtracking memory throws
// LimitError rather than report no match; the budget grows with the text, so the parser's own
// patterns never reach it.
class JSRegex {
public:
    class LimitError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    JSRegex(std::string_view pattern, bool ignoreCase);

    // The ICU form of a JavaScript pattern.
    [[nodiscard]] static std::string translate(std::string_view pattern, bool ignoreCase);
    // "[...]" of the scalars JavaScript's ignore-case matching makes equal to c, or absent
    // when c has no other variant.
    [[nodiscard]] static std::optional<std::string> variants(char32_t c);
    // JavaScript's Canonicalize for ignore-case without the Unicode flag.
    [[nodiscard]] static std::uint32_t canon(char32_t c);

    // The non-ASCII BMP scalars of each canonical value, built once for the process.
    class CaseTable {
    public:
        [[nodiscard]] static CaseTable& shared();
        [[nodiscard]] std::vector<char32_t> members(std::uint32_t canonical);

    private:
        std::optional<std::map<std::uint32_t, std::vector<char32_t>>> table_;
        std::mutex lock_;
    };

    [[nodiscard]] bool compiled() const { return regex_ != nullptr; }
    // Throws LimitError as above.
    [[nodiscard]] std::optional<JSMatch> firstMatch(std::string_view text) const;
    // The replacement goes in literally: "$1" stays "$1". Throws LimitError as above.
    [[nodiscard]] std::string replaceFirst(std::string_view text, std::string_view replacement) const;

private:
    struct Program;
    // Byte offsets of the whole match and each group, valid until the thread's next search.
    struct Span {
        const std::size_t* offsets;
        std::uint32_t pairs;
    };
    [[nodiscard]] std::optional<Span> search(std::string_view text) const;
    // This thread's matcher of an ICU pattern.
    [[nodiscard]] static icu::RegexMatcher& icuMatcher(const std::shared_ptr<const Program>& program);

    std::shared_ptr<const Program> regex_;
};

}  // namespace morvane
