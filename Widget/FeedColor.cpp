/*
 * Reads a colour from feed text in a single pass: blanks come off both ends, a leading '#' is
 * required, three digits are doubled to six, and the six are folded into one 24-bit number that is
 * split into channels. A step that fails gives nullopt, so the fallback colour is the caller's
 * choice.
 */
#include "Widget/FeedColor.h"

#include <cstdint>
#include <string>

#include <unicode/uchar.h>

#include "Morvane/JSON/Text.h"

namespace talvor {

namespace {

bool isBlank(char32_t scalar) {
    return scalar == U'\t' || u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
}

// The text without blanks at either end; ill-formed UTF-8 reads as U+FFFD, which is no blank.
std::string trimmed(std::string_view bytes) {
    const std::string text = morvane::text::decodeUTF8(bytes);
    // Starting begin at the size marks "nothing but blanks so far"; a wholly blank text leaves end
    // at 0 and fails the begin < end test below.
    std::size_t begin = text.size(), end = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        if (isBlank(morvane::text::nextScalar(text, at))) continue;
        if (begin == text.size()) begin = start;
        end = at;
    }
    return begin < end ? text.substr(begin, end - begin) : std::string();
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<Color> feedColor(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    std::string digits = trimmed(*text);
    if (digits.empty() || digits.front() != '#') return std::nullopt;
    digits.erase(0, 1);
    if (digits.size() == 3) digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
    if (digits.size() != 6) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        const int digit = hexDigit(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    // "10B981" gives 16, 185 and 129, each divided by 255; alpha is 1.
    return Color{((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0, 1};
}

}  // namespace talvor
