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
    // Runs `command` as `run` does, its output and errors going where this program's go, and
    // waits for its own end only: a program it starts to run on (talvor-widgets' host) keeps
    // those streams and is not waited for. Its exit status, or none as with `run`.
    virtual morvane::Task<std::optional<int>> runSharingOutput(std::vector<std::string> command) = 0;
};

}  // namespace talvor
