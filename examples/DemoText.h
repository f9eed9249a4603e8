#pragma once

#include <optional>
#include <string>

#include "Morvane/Logic/Dates/JSDate.h"
#include "Morvane/Model/Assignment.h"

namespace demo {

// "Thu 5 Mar"; no value for an invalid time.
std::optional<std::string> dayText(double t, const morvane::JSDate& dates);

// "Thu 5 Mar", with the time when the due date carries one: "Thu 5 Mar 09:00".
std::string dueText(const morvane::Assignment& assignment, const morvane::JSDate& dates);

}  // namespace demo
