#include "Morvane/Cloud/DecimalText.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "Morvane/JSON/ASCII.h"

namespace morvane {

namespace {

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

std::optional<double> decimalNumber(std::string_view text) {
    // from_chars takes a "-" but not a "+", and reads "0x10" as 0 followed by the rest.
    const bool plus = text.starts_with('+');
    if (plus) text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || (plus && text.front() == '-')) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size()) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // Out of range still names a number: its nearest double is zero or an infinity.
        const bool negative = text.front() == '-';
        if (negative) text.remove_prefix(1);
        if (beyondLargest(text)) return negative ? -HUGE_VAL : HUGE_VAL;
        return negative ? -0.0 : 0.0;
    }
    if (error != std::errc()) return std::nullopt;
    return value;
}

}  // namespace morvane
