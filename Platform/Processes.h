#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Morvane/Runtime/Task.h"

namespace talvor {

// Other programs, run on the shell's behalf.
class Processes {
public:
    struct Result {
        int exitStatus = 0;
        std::string output;  // what it wrote to standard output
    };

    virtual ~Processes() = default;

    // Runs `command` (the program, looked up on PATH, then its arguments) with no input and
    // its standard error discarded, and waits off the main loop until it ends. None when it
    // could not be started or was ended by a signal.
    virtual morvane::Task<std::optional<Result>> run(std::vector<std::string> command) = 0;
};

}  // namespace talvor
