#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talvor {

// Standard Base64 read strictly: only the 64-character alphabet, "=" padding to a multiple of
// four characters, unused bits zero, no blanks or line breaks. None for anything else.
[[nodiscard]] std::optional<std::string> decodeBase64Strictly(std::string_view text);

}  // namespace talvor
