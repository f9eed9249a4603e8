#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testsupport {

// A program the test starts, with its standard output and error in one file. It is ended
// (SIGKILL) if it still runs when the value goes, and then the running test fails on each
// complaint of GTK's about a style (`kThemeError`) that it wrote there.
class ChildProcess {
public:
    // `environment`: "NAME=value" entries added to the test's own, or "NAME=" to remove one;
    // `input`: the file it reads as its standard input.
    ChildProcess(const std::vector<std::string>& command, const std::filesystem::path& output,
                 const std::vector<std::string>& environment = {}, const std::filesystem::path& input = "/dev/null");
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The exit status once it has ended within `limit`; none when it did not, or a signal
    // ended it.
    std::optional<int> wait(std::chrono::milliseconds limit);
    void signal(int number);
    [[nodiscard]] pid_t pid() const { return pid_; }

private:
    std::filesystem::path output_;
    std::uintmax_t outputFrom_ = 0;  // what others had written to the file before this program
    pid_t pid_ = -1;
    bool reaped_ = false;
};

}  // namespace testsupport
