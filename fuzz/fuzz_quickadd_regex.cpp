// Runs typed quick-add text through the JavaScript-syntax regular expressions, both as a pattern
// and as the searched text. Nothing may crash or hang (a runaway search throws its own error), a
// match must lie inside the text, and cutting the match out must shorten the text by exactly the
// match's length. Every answer must be the one ICU gives on the pattern's ICU form, the way all
// patterns once ran: the patterns that run on PCRE2 must not tell the difference.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/regex.h>

#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/QuickAdd/JSRegex.h"

namespace {

using namespace morvane;

// ICU's first match of the ICU form; no value when it finds none, fails to compile, or gives up.
struct Reference {
    bool gaveUp = false;
    std::optional<JSMatch> match;
};

Reference icuReference(const std::string& pattern, bool ignoreCase, const std::string& text) {
    Reference out;
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    const std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(JSRegex::translate(pattern, ignoreCase)), 0, parseError, status));
    if (U_FAILURE(status)) return out;
    const icu::UnicodeString subject = icu::UnicodeString::fromUTF8(text);
    const std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(subject, status));
    matcher->setTimeLimit(100, status);
    const bool found = matcher->find(0, status);
    if (U_FAILURE(status)) {
        out.gaveUp = true;
        return out;
    }
    if (!found) return out;
    JSMatch match;
    for (int32_t g = 0; g <= matcher->groupCount(); ++g) {
        UErrorCode groupStatus = U_ZERO_ERROR;
        const int32_t start = matcher->start(g, groupStatus), end = matcher->end(g, groupStatus);
        if (U_FAILURE(groupStatus) || start < 0) {
            match.groups.emplace_back();
            continue;
        }
        match.groups.emplace_back(text::fromUTF16(
            std::u16string_view(reinterpret_cast<const char16_t*>(subject.getBuffer()) + start, end - start)));
    }
    match.index = std::size_t(matcher->start(status));
    out.match = std::move(match);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = text::decodeUTF8(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::size_t split = input.find('\n');
    const std::string pattern = input.substr(0, split);
    const std::string subject = split == std::string::npos ? input : input.substr(split + 1);
    const std::size_t length = text::utf16Length(subject);
    for (const bool ignoreCase : {false, true}) {
        const JSRegex re(pattern, ignoreCase);
        try {
            const auto m = re.firstMatch(subject);
            const Reference reference = icuReference(pattern, ignoreCase, subject);
            if (!reference.gaveUp && m != reference.match) std::abort();
            if (!m) continue;
            if (m->groups.empty() || m->index > length) std::abort();
            const std::size_t matched = m->groups[0] ? text::utf16Length(*m->groups[0]) : 0;
            if (m->index + matched > length) std::abort();
            if (text::utf16Length(re.replaceFirst(subject, "")) != length - matched) std::abort();
        } catch (const JSRegex::LimitError&) {}
    }
    return 0;
}
