#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Task.h"
#include "tests/support/GLibLoop.h"
#include "tests/support/WaitFor.h"

namespace testsupport {

// Runs the task on GLib's loop until it ends, or fails the test after `limit`: its value, else T's
// empty one.
template <class T>
T finish(morvane::Task<T> task, std::chrono::milliseconds limit = kEventWait) {
    std::optional<T> out;
    auto into = [](morvane::Task<T> task, std::optional<T>& out) -> morvane::Task<void> {
        out = co_await std::move(task);
    };
    morvane::spawn(into(std::move(task), out));
    EXPECT_TRUE(iterateUntil([&] { return out.has_value(); }, limit));
    return out.value_or(T{});
}

}  // namespace testsupport
