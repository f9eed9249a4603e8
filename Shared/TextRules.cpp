/*
 * Trims text at both ends and parses signed whole numbers. The trims step through the text scalar
 * by scalar, so a multi-byte space is removed whole, and they return views into the caller's
 * bytes, which must outlive the result.
 */
#include "Shared/TextRules.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <charconv>
#include <string>

#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/Text.h"

namespace talvor {

namespace {

bool isTrimmed(char32_t scalar) {
    return scalar == U'\t' || u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
}

}  // namespace

std::string_view trimmedSpacesAndTabs(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        if (!isTrimmed(morvane::text::nextScalar(text, next))) break;
        begin = next;
    }
    // The end moves past each scalar that stays, so inner spaces survive: "a b  " ends at 3.
    std::size_t end = begin;
    for (std::size_t at = begin; at < text.size();) {
        if (!isTrimmed(morvane::text::nextScalar(text, at))) end = at;
    }
    return text.substr(begin, end - begin);
}

std::string_view trimmedWhiteSpace(std::string_view text) {
    // Starting crossed over, these stay so when the text is all white space or empty, which gives
    // the empty view below.
    std::size_t begin = text.size(), end = 0;
    for (std::size_t position = 0; position < text.size();) {
        const std::size_t start = position;
        if (u_isUWhiteSpace(static_cast<UChar32>(morvane::text::nextScalar(text, position)))) continue;
        begin = std::min(begin, start);
        end = position;
    }
    return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

std::optional<std::int64_t> wholeNumber(std::string_view text) {
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (const char c : text)
        if (!morvane::ascii::isDigit(c)) return std::nullopt;
    // Read with the sign, so that the smallest 64-bit number fits.
    std::string digits = negative ? "-" : "";
    // from_chars takes a "-" but no "+", so only the minus is put back. "-9223372036854775808" is
    // read, while the same digits without the minus overflow and give none.
    digits += text;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

}  // namespace talvor
