#pragma once

#include <concepts>
#include <functional>

namespace morvane {

// A JavaScript comparator: a function of two elements answering a number. A result
// below 0 puts the first argument first; 0, -0, positive numbers and NaN keep the
// existing order.
// clang-format off
template <typename Compare, typename T>
concept JSComparator = std::invocable<Compare&, const T&, const T&> &&
                       std::convertible_to<std::invoke_result_t<Compare&, const T&, const T&>, double>;
// clang-format on

}  // namespace morvane
