#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The few JavaScript number operations the study timer needs beyond the value layer's:
// radix text for its identifiers, parseInt of a typed length, % and two text helpers. They extend the value layer's JS namespace and hold no state.
namespace morvane::JS {

// value.toString(radix) for radix 2…36, digits "0…9a…z": (35, 36) -> "z", (-255, 16) -> "-ff",
// (0.5, 2) -> "0.1", (-0, 2) -> "0", (NaN, 36) -> "NaN". The fraction has the fewest digits
// that read back to the value; unlike the engine, integer parts from 2^53·radix up are
// written digit by digit, without zeros filled in below the double's precision. Radix 10
// is String(value), as in the engine: (1e-7, 10) -> "1e-7".
[[nodiscard]] std::string toString(double value, int radix);

// parseInt(text) without a radix: ("  42px") -> 42, ("-0x1A") -> -26, ("3.9") -> 3,
// ("-0") -> -0, ("0x") -> NaN, no text -> NaN. Three departures from the engine, on purpose:
// U+0085 is trimmed as white space, U+FEFF is not, and fullwidth digits are read.
// Not JS::parseDecimalInt: this one reads "0x" and fullwidth digits and adds digit by digit.
[[nodiscard]] double parseInt(std::optional<std::string_view> text);

// a % b: (-7, 3) -> -1, (7, 0) -> NaN.
[[nodiscard]] double rem(double a, double b);

// text.slice(start, end) on user-perceived characters; negative positions count as 0, not
// from the end: ("hello", -2, 3) -> "hel", ("hello", 4, 2) -> "".
[[nodiscard]] std::string slice(std::string_view text, std::int64_t start, std::int64_t end);

// String(value).padStart(width, "0"), widths counted in characters: (7, 3) -> "007",
// (1234, 3) -> "1234".
[[nodiscard]] std::string padStart(double value, std::int64_t width);

}  // namespace morvane::JS
