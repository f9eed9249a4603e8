#pragma once

#include <optional>
#include <string>
#include <string_view>

// Numbers as the decimal text machines read (style sheets, font names, files, listings),
// written and read with a "." whatever the process's locale: the C library's printf and strtod
// follow LC_NUMERIC, which a desktop program sets from the student's language.
namespace morvane::decimal {

// x with `places` digits after the point, as "%.*f" writes it in the "C" locale, exactly
// rounded: (0.5, 3) -> "0.500", (2.5, 0) -> "2", (1e21, 1) -> "1000000000000000000000.0".
[[nodiscard]] std::string fixed(double x, int places);

// x to `digits` significant digits, as "%.*g" writes it in the "C" locale: (29.76, 6) ->
// "29.76", (12, 6) -> "12", (1e-7, 6) -> "1e-07", (0.1 + 0.2, 15) -> "0.3".
[[nodiscard]] std::string significant(double x, int digits);

// What a reading makes of the two texts a machine's own numbers never hold: a leading "+" and a
// number beyond a double's range. `refused` refuses both; `nearest` takes one "+" ("+1.5" ->
// 1.5) and reads a number beyond the range as its nearest double, as the cloud's services send
// them ("1e400" -> infinity, "-1e-400" -> -0).
enum class Edges { refused, nearest };

// The whole text as a decimal number ("12.5", "-0.0", ".5", "1e3"), correctly rounded, or as
// an infinity or NaN ("inf", "-Infinity", "nan" in any case, "nan(1)"); none for anything else:
// a comma ("12,5"), a space, trailing text ("0x10"), two signs ("+-1"), and the edges as asked.
[[nodiscard]] std::optional<double> read(std::string_view text, Edges edges = Edges::refused);

}  // namespace morvane::decimal
