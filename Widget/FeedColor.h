#pragma once

#include <optional>
#include <string_view>

#include "Platform/Color.h"

namespace talvor {

// A feed colour "#10B981" or "#abc", blanks (tab and space separators) trimmed at both ends,
// line breaks not; none for anything else, an absent text included.
[[nodiscard]] std::optional<Color> feedColor(std::optional<std::string_view> text);

}  // namespace talvor
