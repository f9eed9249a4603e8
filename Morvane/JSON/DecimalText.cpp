#include "Morvane/JSON/DecimalText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Morvane/JSON/ASCII.h"

namespace morvane::decimal {
namespace {

std::string written(double x, std::chars_format format, int precision) {
    // The longest is a fixed 1e308: 309 digits, a sign, a point and the places.
    std::string text(std::size_t(std::numeric_limits<double>::max_exponent10) + 16 + std::size_t(precision), '\0');
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), x, format, precision);
    text.resize(error == std::errc() ? std::size_t(end - text.data()) : 0);
    return text;
}

// Whether a well-formed decimal text (no sign) that lies beyond the doubles is huge rather
// than tiny: the power of ten of its first significant digit decides, and a number out of
// range has it far from zero on one side or the other.
bool beyondLargest(std::string_view text) {
    std::size_t at = 0;
    std::int64_t place = 0;  // the power of ten of the first significant digit, exponent aside
    bool found = false;
    std::int64_t wholeDigits = 0;
    for (; at < text.size() && ascii::isDigit(text[at]); ++at) {
        if (found || text[at] != '0') {
            found = true;
            ++wholeDigits;
        }
    }
    if (found) place = wholeDigits - 1;
    if (at < text.size() && text[at] == '.') {
        for (++at; at < text.size() && ascii::isDigit(text[at]); ++at) {
            if (!found) {
                --place;
                found = text[at] != '0';
            }
        }
    }
    std::int64_t exponent = 0;
    if (at < text.size()) {
        ++at;  // "e" or "E"
        const bool negative = text[at] == '-';
        if (text[at] == '-' || text[at] == '+') ++at;
        // Saturated: a thousand digits of exponent still say only which side of zero it is.
        for (; at < text.size(); ++at) exponent = std::min<std::int64_t>(exponent * 10 + (text[at] - '0'), 1 << 30);
        if (negative) exponent = -exponent;
    }
    return place + exponent > 0;
}

}  // namespace

std::string fixed(double x, int places) {
    return written(x, std::chars_format::fixed, places < 0 ? 0 : places);
}

std::string significant(double x, int digits) {
    return written(x, std::chars_format::general, digits < 1 ? 1 : digits);
}

std::optional<double> read(std::string_view text, Edges edges) {
    // from_chars takes a "-" but not a "+".
    const bool plus = edges == Edges::nearest && text.starts_with('+');
    if (plus) text.remove_prefix(1);
    if (text.empty() || (plus && text.front() == '-')) return std::nullopt;
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    if (rest != end) return std::nullopt;
    if (error == std::errc::result_out_of_range && edges == Edges::nearest) {
        // Out of range still names a number: its nearest double is zero or an infinity.
        const bool negative = text.front() == '-';
        if (negative) text.remove_prefix(1);
        if (beyondLargest(text)) return negative ? -HUGE_VAL : HUGE_VAL;
        return negative ? -0.0 : 0.0;
    }
    if (error != std::errc()) return std::nullopt;
    return value;
}

}  // namespace morvane::decimal
