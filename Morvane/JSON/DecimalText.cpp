#include "Morvane/JSON/DecimalText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace morvane::decimal {
namespace {

std::string written(double x, std::chars_format format, int precision) {
    // The longest is a fixed 1e308: 309 digits, a sign, a point and the places.
    std::string text(std::size_t(std::numeric_limits<double>::max_exponent10) + 16 + std::size_t(precision), '\0');
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), x, format, precision);
    text.resize(error == std::errc() ? std::size_t(end - text.data()) : 0);
    return text;
}

}  // namespace

std::string fixed(double x, int places) {
    return written(x, std::chars_format::fixed, places < 0 ? 0 : places);
}

std::string significant(double x, int digits) {
    return written(x, std::chars_format::general, digits < 1 ? 1 : digits);
}

std::optional<double> read(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || rest != end || text.empty()) return std::nullopt;
    return value;
}

}  // namespace morvane::decimal
