#pragma once

#include <optional>
#include <string>

namespace talvor {

// Starts `program` (a path, no arguments) to run on its own: its input is /dev/null, it keeps
// this process's output and error streams and no other descriptor, and the main loop reaps it
// when it ends. Through posix_spawn rather than fork: a fork copies the page tables of this
// whole process, its web view's libraries included, and afterwards every page this process
// writes to faults once. Answers why it could not start, or none.
std::optional<std::string> startDetached(const std::string& program);

}  // namespace talvor
