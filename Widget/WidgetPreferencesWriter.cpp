/*
 * Queues changes to the widgets' preferences file and writes them on a worker thread, so that
 * waiting for the file's lock does not hold up the caller. change() adds to the queue and starts
 * the write() coroutine unless one is running; write() takes all that is queued as one batch,
 * offloads it and completes each change's event. The state is shared with the coroutine, which can
 * thus outlive the writer.
 */
#include "Widget/WidgetPreferencesWriter.h"

#include <utility>

#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Offload.h"
#include "Platform/PosixFiles.h"

namespace talvor {

namespace {

using Change = std::function<void(WidgetPreferences&)>;

// Log lines are collected here on the worker and passed to the real log only after the co_await.
struct Written {
    std::error_code error;
    std::vector<std::string> logged;
};

// On a worker thread: every change in one turn of the lock.
Written writeUnderLock(const std::filesystem::path& file, const std::vector<Change>& changes,
                       std::chrono::milliseconds patience, const std::atomic<bool>& stop) {
    Written written;
    // The preferences queue their write on the loop of the thread that changes them: this
    // thread's own, which never runs, since the change writes before it ends.
    morvane::MainLoop threadsLoop(morvane::MainLoop::Clock::virtualTime);
    PosixFiles files;
    const Log log = [&](const std::string& line) { written.logged.push_back(line); };
    written.error = WidgetPreferences::change(
        files, file, threadsLoop, log,
        [&](WidgetPreferences& preferences) {
            // Run in the order they were asked for, on the same preferences, so each sees what the
            // earlier ones did.
            for (const Change& change : changes) change(preferences);
        },
        patience, &stop);
    return written;
}

}  // namespace

WidgetPreferencesWriter::WidgetPreferencesWriter(std::filesystem::path file, Log log,
                                                 std::chrono::milliseconds patience)
    : state_(std::make_shared<State>()) {
    state_->file = std::move(file);
    state_->log = log ? std::move(log) : Log([](const std::string&) {});
    state_->patience = patience;
}

WidgetPreferencesWriter::~WidgetPreferencesWriter() {
    // Cuts short a wait for the lock; it does not wait for the coroutine to finish.
    state_->stop->store(true);
}

morvane::OneShotEvent<bool> WidgetPreferencesWriter::change(std::function<void(WidgetPreferences&)> change) {
    morvane::OneShotEvent<bool> written;
    state_->waiting.push_back({std::move(change), written});
    // Queued first, then started: a coroutine already running finds the change on its next turn.
    if (!std::exchange(state_->writing, true)) morvane::spawn(write(state_));
    return written;
}

morvane::Task<void> WidgetPreferencesWriter::write(std::shared_ptr<State> state) {
    std::vector<Waiting> batch;
    bool toldWaiting = false;
    for (;;) {
        for (Waiting& waiting : std::exchange(state->waiting, {})) batch.push_back(std::move(waiting));
        if (batch.empty()) break;
        std::vector<Change> changes;
        // Copied, not moved: after a timeout the batch is needed again.
        for (const Waiting& waiting : batch) changes.push_back(waiting.change);
        auto work = [file = state->file, changes = std::move(changes), patience = state->patience, stop = state->stop] {
            return writeUnderLock(file, changes, patience, *stop);
        };
        const Written written = co_await morvane::offload(std::move(work));
        for (const std::string& line : written.logged) state->log(line);
        // The batch is kept and tried again, with newer changes behind it: three that timed out
        // and one queued meanwhile make four.
        if (written.error == std::errc::timed_out) {
            if (!std::exchange(toldWaiting, true))
                state->log("another writer keeps " + state->file.string() +
                           " locked: the widgets' places are written once it is free");
            continue;
        }
        // A cancelled wait is not logged, but its events still complete with false.
        if (written.error && written.error != std::errc::operation_canceled)
            state->log(WidgetPreferences::notChanged(state->file, written.error));
        for (const Waiting& waiting : batch) waiting.written.complete(!written.error);
        batch.clear();
        toldWaiting = false;
    }
    // No co_await lies between finding the queue empty and this line, so a change() on the same
    // thread cannot slip in and be left unwritten.
    state->writing = false;
}

}  // namespace talvor
