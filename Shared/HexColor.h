#pragma once

#include <optional>
#include <string_view>

#include "Platform/Color.h"

namespace talvor {

// A class colour as the page posts it: "#" and six hexadecimal digits, or three that each
// stand for two, with spaces and tabs around; opaque sRGB, or none.
//   "#FFF" -> white   " #1a2b3c\t" -> {0x1a, 0x2b, 0x3c}/255   "#+12345" -> {0x01, 0x23, 0x45}/255
//   "#-00000" -> black   "1a2b3c", "#12345", "#123456\n", "#GGGGGG" -> none
[[nodiscard]] std::optional<Color> colorFromHex(std::optional<std::string_view> text);

}  // namespace talvor
