#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glib.h>

#include "Platform/Linux/GSourceHandle.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/ChildProcess.h"

namespace testsupport {

// Runs GLib's loop, blocking in its poll as GTK's does, until `done` or `limit`; the number of
// iterations it took. A timer wakes the loop now and then, so that a fault fails the test
// instead of hanging it. It wakes the poll only: at the lowest priority, it never stands before
// GTK's drawing (GLib runs only the most urgent of the sources ready), which it would for good
// where `done` takes longer than its period, as a screen read on a busy machine does.
inline int iterationsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    const talvor::GSourceHandle guard(g_timeout_add_full(
        G_PRIORITY_LOW, 100, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr));
    int iterations = 0;
    while (!done() && std::chrono::steady_clock::now() < giveUp) {
        g_main_context_iteration(nullptr, TRUE);
        ++iterations;
    }
    return iterations;
}

// The same, answering whether `done` came before `limit`; `done` is asked no more often than
// there (it may take what it reads, as a process's exit status).
inline bool iterateUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    bool met = false;
    iterationsUntil([&] { return met = done(); }, limit);
    return met;
}

// Runs `command` to its end while the loop runs, so that the test's windows answer it: its exit
// status, none when it outlasts kEventWait. Its output goes to `log`.
inline std::optional<int> runWhileLooping(const std::vector<std::string>& command, const std::filesystem::path& log) {
    ChildProcess tool(command, log);
    std::optional<int> status;
    iterateUntil([&] { return (status = tool.wait(std::chrono::milliseconds(0))).has_value(); }, kEventWait);
    return status;
}

// A moment of GLib's loop running: time passing for stillAfter and settleForScreenshot in a test
// whose windows are its own.
inline void loopMoment() {
    iterationsUntil([] { return false; }, std::chrono::milliseconds(20));
}

}  // namespace testsupport
