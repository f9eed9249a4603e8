#pragma once

#include <string_view>

namespace talvor {

// Whether `a` sorts before `b` for the student: the collation of the user's locale at secondary
// strength, so letter case alone makes no difference.
[[nodiscard]] bool sortsBeforeForUser(std::string_view a, std::string_view b);

}  // namespace talvor
