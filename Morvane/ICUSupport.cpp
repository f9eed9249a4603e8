#include "Morvane/ICUSupport.h"

#include <unicode/coll.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <limits>

namespace morvane::icusupport {

void check(UErrorCode status, std::string_view action) {
    if (U_FAILURE(status)) throw Failure("ICU could not " + std::string(action) + ": " + u_errorName(status));
}

icu::StringPiece piece(std::string_view text) {
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw Failure("ICU cannot read a text of 2 GiB or more");
    }
    return icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size()));
}

icu::UnicodeString unicodeString(std::string_view text) {
    return icu::UnicodeString::fromUTF8(piece(text));
}

std::unique_ptr<icu::RegexPattern> compiledPattern(const icu::UnicodeString& pattern, std::uint32_t flags,
                                                   std::string_view name) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError error{};
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(pattern, flags, error, status));
    if (U_FAILURE(status)) check(status, "compile " + std::string(name) + " at " + std::to_string(error.offset));
    if (!compiled) missingData(name, status);
    return compiled;
}

bool finds(const icu::RegexPattern& pattern, const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
    check(status, "make a matcher");
    const bool found = matcher->find(status);
    check(status, "match a pattern");
    return found;
}

int compare(const icu::Collator& collator, std::string_view a, std::string_view b) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = collator.compareUTF8(piece(a), piece(b), status);
    check(status, "compare two texts");
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

void missingData(std::string_view name, UErrorCode status) {
    throw Failure("ICU data for " + std::string(name) + " is missing: " + u_errorName(status));
}

}  // namespace morvane::icusupport
