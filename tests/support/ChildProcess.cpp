/*
 * Starts a program with posix_spawnp, its output appended to a file, and follows it until it is
 * reaped. The constructor either leaves a started child in pid_ or throws. wait() polls that pid
 * and sets reaped_ once the child's status is collected; from then on signal() and the destructor
 * leave the pid alone, since the system may give it to another process. The destructor ends and
 * reaps a child still running before it scans the output file.
 */
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/ThemeErrors.h"

extern char** environ;

namespace testsupport {

ChildProcess::ChildProcess(const std::vector<std::string>& command, const std::filesystem::path& output,
                           const std::vector<std::string>& environment, const std::filesystem::path& input)
    : output_(output) {
    std::error_code missing;
    // Measured before the spawn, because the child appends: with 100 bytes already there, the
    // destructor's scan starts at offset 100. A missing file counts as 0.
    outputFrom_ = std::filesystem::is_regular_file(output, missing) ? std::filesystem::file_size(output, missing) : 0;
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        variables[text.substr(0, text.find('='))] = text;
    }
    for (const std::string& entry : environment) {
        const std::string name = entry.substr(0, entry.find('='));
        // "LANG=" is one longer than its name, so the variable goes; "LANG=C" replaces the
        // inherited entry.
        if (entry.size() == name.size() + 1) {
            variables.erase(name);
        } else {
            variables[name] = entry;
        }
    }
    std::vector<char*> envp;
    // These pointers lead into the map's own strings, so `variables` must stay unchanged until the
    // spawn.
    for (auto& [name, entry] : variables) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments = command;
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Has to follow the opening of standard output, whose descriptor it copies.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const int failed = ::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) throw std::runtime_error("cannot start " + command[0] + ": " + std::strerror(failed));
}

ChildProcess::~ChildProcess() {
    if (!reaped_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    std::ifstream file(output_, std::ios::binary);
    file.seekg(std::streamoff(outputFrom_));
    for (std::string line; std::getline(file, line);)
        if (line.find(kThemeError) != std::string::npos) ADD_FAILURE() << output_.filename() << ": " << line;
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds limit) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            // Set for a child ended by a signal too, although the caller then gets none.
            reaped_ = true;
            return WIFEXITED(status) ? std::optional(WEXITSTATUS(status)) : std::nullopt;
        }
        // Checked after the poll, so even a limit of 0 looks at the child once.
        if (std::chrono::steady_clock::now() >= giveUp) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void ChildProcess::signal(int number) {
    if (!reaped_) ::kill(pid_, number);
}

}  // namespace testsupport
