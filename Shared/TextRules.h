#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace talvor {

// `text` without the spaces (category Zs) and tabs at either end; line breaks stay.
[[nodiscard]] std::string_view trimmedSpacesAndTabs(std::string_view text);
// `text` without white space and line breaks (Unicode White_Space) at either end.
[[nodiscard]] std::string_view trimmedWhiteSpace(std::string_view text);

// An optional "+" or "-" and one or more ASCII digits, nothing else, within 64 bits:
//   "+25" -> 25, "-5" -> -5, "007" -> 7, " 25", "2.5", "", "9223372036854775808" -> none
[[nodiscard]] std::optional<std::int64_t> wholeNumber(std::string_view text);

}  // namespace talvor
