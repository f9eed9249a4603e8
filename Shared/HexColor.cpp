/*
 * Reads a colour written in hexadecimal: colorFromHex trims the text, drops the "#", splits the
 * rest into characters and widens a short form, then hexNumber folds the six characters into one
 * number whose three bytes become the channels. hexNumber looks at the first character unchecked,
 * so its caller must settle the count first.
 */
#include "Shared/HexColor.h"

#include <cstdint>
#include <string>
#include <vector>

#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/Character.h"
#include "Shared/TextRules.h"

namespace talvor {

namespace {

// Six characters read as an unsigned number in base 16: where a sign is accepted, an optional
// "+", or a "-" that only zeros may follow (minus zero is zero); then digits only.
std::optional<std::uint32_t> hexNumber(const std::vector<std::string_view>& characters, HexSign sign) {
    std::size_t first = 0;
    bool negative = false;
    if (sign == HexSign::accepted && (characters[0] == "+" || characters[0] == "-")) {
        negative = characters[0] == "-";
        first = 1;
    }
    std::uint32_t value = 0;
    for (std::size_t i = first; i < characters.size(); ++i) {
        // A character can span several bytes, as a letter with a combining accent does; without
        // this test its first byte alone could pass as a digit.
        if (characters[i].size() != 1) return std::nullopt;
        const int digit = morvane::ascii::hexValue(characters[i][0]);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    if (negative && value != 0) return std::nullopt;
    return value;
}

}  // namespace

std::optional<Color> colorFromHex(std::optional<std::string_view> text, HexSign sign) {
    if (!text) return std::nullopt;
    std::string_view hex = trimmedSpacesAndTabs(*text);
    if (!hex.starts_with('#')) return std::nullopt;
    hex.remove_prefix(1);
    std::vector<std::string_view> characters = morvane::Character::characters(hex);
    // A sign is doubled too, so "+12" becomes "++1122" and fails at the second "+".
    if (characters.size() == 3)
        characters = {characters[0], characters[0], characters[1], characters[1], characters[2], characters[2]};
    if (characters.size() != 6) return std::nullopt;
    const std::optional<std::uint32_t> value = hexNumber(characters, sign);
    if (!value) return std::nullopt;
    return Color{((*value >> 16) & 0xFF) / 255.0, ((*value >> 8) & 0xFF) / 255.0, (*value & 0xFF) / 255.0, 1};
}

}  // namespace talvor
