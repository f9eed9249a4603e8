#pragma once

#include <optional>
#include <string_view>

namespace morvane {

// The number a whole text spells in decimal: an optional sign, digits with an optional
// fraction and exponent, or "inf", "infinity" and "nan" in any case; nearest double.
// No white space, no hexadecimal: "60" -> 60, "-1.5e3" -> -1500, " 60", "0x10", "" -> no value.
[[nodiscard]] std::optional<double> decimalNumber(std::string_view text);

}  // namespace morvane
