#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Morvane/Logic/Dates/JSDate.h"
#include "Morvane/Model/Assignment.h"

namespace demo {

// "Thu 5 Mar"; no value for an invalid time.
std::optional<std::string> dayText(double t, const morvane::JSDate& dates);

// "Thu 5 Mar", with the time when the due date carries one: "Thu 5 Mar 09:00".
std::string dueText(const morvane::Assignment& assignment, const morvane::JSDate& dates);

// The text with its control characters written as escapes ("\n", "\u0000"), so that a
// record's text prints whole and on one line, whatever it holds.
std::string printable(std::string_view text);

// The text followed by spaces up to `width` bytes, as printf's "%-*s" without its cut at a
// NUL byte; a longer text is kept whole.
std::string padded(std::string_view text, std::size_t width);

}  // namespace demo
