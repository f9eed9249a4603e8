#pragma once

// What the benchmark programs share: node's timings of the same work, and a reporter that
// keeps each benchmark's least time for the ratios printed after the runs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

// The "name milliseconds" lines a script of tools/ prints when node runs it with `argument`;
// empty when node is not there or the script fails.
inline std::map<std::string, double> nodeTimes(const std::string& script, const std::string& argument = "") {
    std::map<std::string, double> out;
    const auto path = std::filesystem::path(__FILE__).parent_path().parent_path() / "tools" / script;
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

// The least CPU time and the least elapsed time of each benchmark over its repetitions: the
// runs least disturbed by whatever else the machine does.
class MinimumReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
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
