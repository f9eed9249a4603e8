#pragma once

#include "Platform/Processes.h"

namespace talvor {

// Child processes through posix_spawn; each run waits on a worker thread of the main loop.
class PosixProcesses final : public Processes {
public:
    morvane::Task<std::optional<Result>> run(std::vector<std::string> command) override;
    morvane::Task<std::optional<int>> runSharingOutput(std::vector<std::string> command) override;
};

}  // namespace talvor
