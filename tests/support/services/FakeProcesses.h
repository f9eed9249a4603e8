/*
 * Stands in for running commands: both ways of running log the command line, wait out `runTime`
 * and then share one private step that applies the effect and takes the next scripted answer. The
 * queue and the effect are used only as a run ends, so overlapping runs are answered in the order
 * they finish, not the order they start.
 */
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Sleep.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Processes.h"
#include "tests/support/services/CallLog.h"

namespace testsupport {

// Each run takes `runTime`, then does `effect` (what the command changes, a file it writes) and
// answers from `results`, in order; then exit status 0.
class FakeProcesses final : public talvor::Processes {
public:
    explicit FakeProcesses(CallLog& log) : log_(log) {}

    std::deque<std::optional<Result>> results;
    morvane::MainLoop::Duration runTime{0};
    std::function<void(const std::vector<std::string>& command)> effect;

    morvane::Task<std::optional<Result>> run(std::vector<std::string> command) override {
        std::string line = "processes.run";
        for (const std::string& argument : command) line += " " + argument;
        log_.add(line);
        co_await morvane::sleep(runTime);
        co_return finish(command);
    }

    morvane::Task<std::optional<int>> runSharingOutput(std::vector<std::string> command) override {
        std::string line = "processes.runSharingOutput";
        for (const std::string& argument : command) line += " " + argument;
        log_.add(line);
        co_await morvane::sleep(runTime);
        const std::optional<Result> result = finish(command);
        // A scripted nullopt stays nullopt; otherwise just the exit status is handed on.
        co_return result ? std::optional<int>(result->exitStatus) : std::nullopt;
    }

private:
    std::optional<Result> finish(const std::vector<std::string>& command) {
        // The effect runs before the queue is looked at, so an answer it pushes onto an empty
        // queue answers this same run.
        if (effect) effect(command);
        if (results.empty()) return Result{};
        std::optional<Result> result = std::move(results.front());
        results.pop_front();
        return result;
    }

    CallLog& log_;
};

}  // namespace testsupport
