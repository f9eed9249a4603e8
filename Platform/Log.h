#pragma once

#include <functional>
#include <string>

namespace talvor {

// Where the shell reports what it did not do: one line per call, without a trailing newline.
// The program writes each to standard error after its name; tests keep them.
using Log = std::function<void(const std::string& line)>;

}  // namespace talvor
