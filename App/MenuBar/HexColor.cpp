#include "App/MenuBar/HexColor.h"

#include <unicode/uchar.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/Character.h"
#include "Morvane/JSON/Text.h"

namespace talvor {

namespace {

bool isTrimmed(char32_t scalar) {
    return scalar == U'\t' || u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
}

// Spaces (category Zs) and tabs off both ends; line breaks stay.
std::string_view trimmed(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        if (!isTrimmed(morvane::text::nextScalar(text, next))) break;
        begin = next;
    }
    std::size_t end = begin;
    for (std::size_t at = begin; at < text.size();) {
        if (!isTrimmed(morvane::text::nextScalar(text, at))) end = at;
    }
    return text.substr(begin, end - begin);
}

// Six characters read as an unsigned number in base 16: an optional "+", or a "-" that only
// zeros may follow (minus zero is zero), then digits only.
std::optional<std::uint32_t> hexNumber(const std::vector<std::string_view>& characters) {
    std::size_t first = 0;
    bool negative = false;
    if (characters[0] == "+" || characters[0] == "-") {
        negative = characters[0] == "-";
        first = 1;
    }
    std::uint32_t value = 0;
    for (std::size_t i = first; i < characters.size(); ++i) {
        if (characters[i].size() != 1) return std::nullopt;
        const int digit = morvane::ascii::hexValue(characters[i][0]);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    if (negative && value != 0) return std::nullopt;
    return value;
}

}  // namespace

std::optional<Color> colorFromHex(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    std::string_view hex = trimmed(*text);
    if (!hex.starts_with('#')) return std::nullopt;
    hex.remove_prefix(1);
    std::vector<std::string_view> characters = morvane::Character::characters(hex);
    if (characters.size() == 3)
        characters = {characters[0], characters[0], characters[1], characters[1], characters[2], characters[2]};
    if (characters.size() != 6) return std::nullopt;
    const std::optional<std::uint32_t> value = hexNumber(characters);
    if (!value) return std::nullopt;
    return Color{((*value >> 16) & 0xFF) / 255.0, ((*value >> 8) & 0xFF) / 255.0, (*value & 0xFF) / 255.0, 1};
}

}  // namespace talvor
