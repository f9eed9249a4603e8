#include "Morvane/Cloud/DecimalText.h"

#include <charconv>
#include <cmath>

namespace morvane {

std::optional<double> decimalNumber(std::string_view text) {
    // from_chars takes a "-" but not a "+", and reads "0x10" as 0 followed by the rest.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out of range still names a number: the nearest double is zero or an infinity.
    if (end != text.data() + text.size()) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        const bool negative = text.front() == '-';
        const bool tiny = text.find_first_of("eE") != std::string_view::npos &&
                          text[text.find_first_of("eE") + 1] == '-';
        if (tiny) return negative ? -0.0 : 0.0;
        return negative ? -HUGE_VAL : HUGE_VAL;
    }
    if (error != std::errc()) return std::nullopt;
    return value;
}

}  // namespace morvane
