/*
 * Answers process runs from a queue without starting anything, logging each command before its
 * simulated run time passes.
 */
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Sleep.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Processes.h"
#include "tests/support/CallLog.h"

namespace testsupport {

// Each run takes `runTime` and answers from `results`, in order; then exit status 0.
class FakeProcesses final : public talvor::Processes {
public:
    explicit FakeProcesses(CallLog& log) : log_(log) {}

    std::deque<std::optional<Result>> results;
    morvane::MainLoop::Duration runTime{0};

    morvane::Task<std::optional<Result>> run(std::vector<std::string> command) override {
        std::string line = "processes.run";
        // Arguments are joined by spaces without quoting, so {"a", "b c"} and {"a", "b", "c"} log
        // the same line.
        for (const std::string& argument : command) line += " " + argument;
        log_.add(line);
        co_await morvane::sleep(runTime);
        // Looked at after the sleep, so overlapping runs take results as they finish. A queued
        // none is passed on as none, unlike an empty queue.
        if (results.empty()) co_return Result{};
        std::optional<Result> result = std::move(results.front());
        results.pop_front();
        co_return result;
    }

private:
    CallLog& log_;
};

}  // namespace testsupport
