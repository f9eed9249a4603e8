#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace morvane {

// JavaScript's NaN: the invalid time, the failed conversion.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// JavaScript's String(x):
//   123.456 -> "123.456", 1e21 -> "1e+21", 1e-7 -> "1e-7", 0.000001 -> "0.000001",
//   -0 -> "0", NaN -> "NaN", -Infinity -> "-Infinity", 5e-324 -> "5e-324".
[[nodiscard]] std::string jsNumberString(double x);
// The same text appended to `out`, for writers that build one buffer.
void appendJSNumberString(double x, std::string& out);
// The same text written at `first`; returns its end. The text is at most 25 bytes
// ("-0.0000012345678901234567"), but `first` needs kJSNumberRoom bytes of room: the
// writing uses fixed-size copies that may run past the text.
inline constexpr std::size_t kJSNumberRoom = 48;
char* writeJSNumber(double x, char* first);

namespace JSNumber {

// JavaScript's x.toFixed(d) for d >= 0, with no upper limit on d: rounds half up on the
// exact binary value, so (1.005, 2) -> "1.00" and (2.5, 0) -> "3"; |x| >= 1e21 gives
// jsNumberString(x); (-0.001, 2) -> "-0.00" but (-0, 2) -> "0.00".
[[nodiscard]] std::string toFixed(double x, std::int64_t d);

}  // namespace JSNumber
}  // namespace morvane
