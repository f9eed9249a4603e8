#pragma once

// What the benchmark programs share: node's timings of the same work, and a reporter that
// keeps each benchmark's least time for the ratios printed after the runs.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

// Where node's scripts are: __FILE__ may be relative to the build folder, not to where the
// program runs.
inline std::filesystem::path toolsFolder() {
#ifdef TALVOR_TOOLS_DIR
    return TALVOR_TOOLS_DIR;
#else
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "tools";
#endif
}

// The "name milliseconds" lines a script of tools/ prints when node runs it with `argument`;
// empty when node is not there or the script fails.
inline std::map<std::string, double> nodeTimes(const std::string& script, const std::string& argument = "") {
    std::map<std::string, double> out;
    const auto path = toolsFolder() / script;
    std::string command = "node '" + path.string() + "'";
    if (!argument.empty()) command += " '" + argument + "'";
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return out;
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    if (::pclose(pipe) != 0) return {};
    std::istringstream lines(text);
    std::string name;
    double ms;
    while (lines >> name >> ms) out[name] = ms;
    return out;
}

// A script of tools/ that node keeps running beside the benchmarks, answering one line for each
// request line, so that node's runs can fall between ours rather than before them. The script
// says "ready" once set up; without node, or when the script fails, the peer is not running.
class NodePeer {
public:
    NodePeer(const std::string& script, const std::vector<std::string>& arguments) {
        std::signal(SIGPIPE, SIG_IGN);  // a peer that stops reading fails its request, not the program
        int toPeer[2], fromPeer[2];
        if (::pipe2(toPeer, O_CLOEXEC) != 0) return;
        if (::pipe2(fromPeer, O_CLOEXEC) != 0) {
            ::close(toPeer[0]);
            ::close(toPeer[1]);
            return;
        }
        const auto path = toolsFolder() / script;
        std::vector<std::string> words = {"node", path.string()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, toPeer[0], 0);
        ::posix_spawn_file_actions_adddup2(&actions, fromPeer[1], 1);
        ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int failed = ::posix_spawnp(&pid_, "node", &actions, nullptr, argv.data(), environ);
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(toPeer[0]);
        ::close(fromPeer[1]);
        in_ = toPeer[1];
        out_ = fromPeer[0];
        if (failed) pid_ = -1;
        if (readLine() != "ready") stop();
    }
    NodePeer(const NodePeer&) = delete;
    NodePeer& operator=(const NodePeer&) = delete;
    ~NodePeer() { stop(); }

    bool running() const { return pid_ > 0; }

    // The answer line to `request`; empty when the peer is not running or stopped answering.
    std::string ask(const std::string& request) {
        if (!running()) return "";
        const std::string line = request + "\n";
        for (std::size_t sent = 0; sent < line.size();) {
            const ssize_t n = ::write(in_, line.data() + sent, line.size() - sent);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                stop();
                return "";
            }
            sent += std::size_t(n);
        }
        std::string answer = readLine();
        if (answer.empty()) stop();
        return answer;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string pending_;

    std::string readLine() {
        if (!running()) return "";
        while (pending_.find('\n') == std::string::npos) {
            char buffer[256];
            const ssize_t n = ::read(out_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return "";
            pending_.append(buffer, std::size_t(n));
        }
        const std::size_t end = pending_.find('\n');
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
    }

    void stop() {
        if (in_ >= 0) ::close(in_);
        if (out_ >= 0) ::close(out_);
        in_ = out_ = -1;
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
};

// The least CPU time and the least elapsed time of each benchmark over its repetitions: the
// runs least disturbed by whatever else the machine does.
class MinimumReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const std::string name = run.run_name.function_name;
            keepLeast(cpuTimes_, name, run.GetAdjustedCPUTime());
            keepLeast(realTimes_, name, run.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }

protected:
    std::map<std::string, double> cpuTimes_;
    std::map<std::string, double> realTimes_;

private:
    static void keepLeast(std::map<std::string, double>& times, const std::string& name, double time) {
        const auto [it, inserted] = times.try_emplace(name, time);
        if (!inserted) it->second = std::min(it->second, time);
    }
};

}  // namespace bench
