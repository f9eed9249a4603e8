#pragma once

#include <optional>
#include <string_view>

#include "Platform/Color.h"

namespace talvor {

// Whether a sign may stand before the six digits: the page's class colours, read where the
// program shows them, take a "+", or a "-" before zeros only (`accepted`); the widget feed's
// colours take digits alone (`refused`).
enum class HexSign { accepted, refused };

// A colour as the page writes colours: "#" and six hexadecimal digits, or three that each
// stand for two, with spaces (category Zs) and tabs around; opaque sRGB, or none.
//   "#FFF" -> white   " #1a2b3c\t" -> {0x1a, 0x2b, 0x3c}/255
//   "#+12345" -> {0x01, 0x23, 0x45}/255 and "#-00000" -> black where a sign is accepted, else none
//   "1a2b3c", "#12345", "#123456\n", "#GGGGGG" -> none
[[nodiscard]] std::optional<Color> colorFromHex(std::optional<std::string_view> text, HexSign sign);

}  // namespace talvor
