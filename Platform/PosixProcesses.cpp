#include "Platform/PosixProcesses.h"

#include <cerrno>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Morvane/Runtime/Offload.h"

extern char** environ;

namespace talvor {

namespace {

// Starts the program with no input; its output goes to `output` and its errors nowhere, or both
// where this program's go when `output` is none. Its process id, or none.
std::optional<pid_t> spawn(const std::vector<std::string>& command, std::optional<int> output) {
    if (command.empty()) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (output) {
        posix_spawn_file_actions_adddup2(&actions, *output, STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> argv;
    for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int started = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return std::nullopt;
    return child;
}

// Blocking: the child's exit status once it ends, or none when a signal ended it.
std::optional<int> reap(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return std::nullopt;
    }
    if (!WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
}

// Blocking: starts the program, reads its output to the end and reaps it.
std::optional<Processes::Result> runBlocking(const std::vector<std::string>& command) {
    if (command.empty()) return std::nullopt;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return std::nullopt;
    const std::optional<pid_t> child = spawn(command, pipeEnds[1]);
    ::close(pipeEnds[1]);
    Processes::Result result;
    if (child) {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
            if (got > 0) {
                result.output.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                break;
            }
        }
    }
    ::close(pipeEnds[0]);
    if (!child) return std::nullopt;
    const std::optional<int> status = reap(*child);
    if (!status) return std::nullopt;
    result.exitStatus = *status;
    return result;
}

}  // namespace

morvane::Task<std::optional<Processes::Result>> PosixProcesses::run(std::vector<std::string> command) {
    auto work = [command = std::move(command)] { return runBlocking(command); };
    co_return co_await morvane::offload(std::move(work));
}

morvane::Task<std::optional<int>> PosixProcesses::runSharingOutput(std::vector<std::string> command) {
    auto work = [command = std::move(command)]() -> std::optional<int> {
        const std::optional<pid_t> child = spawn(command, std::nullopt);
        return child ? reap(*child) : std::nullopt;
    };
    co_return co_await morvane::offload(std::move(work));
}

}  // namespace talvor
