#pragma once

#include <string>
#include <vector>

namespace demo {

// The demo program on its command line (the program's name first): the exit status, 0 or 1.
// A refused document or argument is one line on standard error.
int runDemo(const std::vector<std::string>& args);

}  // namespace demo
