#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Morvane/Runtime/OneShotEvent.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Log.h"
#include "Widget/WidgetPreferences.h"

namespace talvor {

// The host's own changes to its preferences (a widget dragged to a new place), made off its
// loop: each waits on a worker thread for the file's lock as long as another writer holds it,
// so that a drag never holds up the host, and none is written without the lock. Changes that
// come while one waits are made with it, in order, once the lock is free. When a change has
// waited `patience`, the log says once that it waits on; when the lock cannot be had at all (its
// file cannot be made), the changes waiting are not made, and the log says so. Main loop only.
class WidgetPreferencesWriter {
public:
    WidgetPreferencesWriter(std::filesystem::path file, Log log,
                            std::chrono::milliseconds patience = WidgetPreferences::kLockWait);
    // Ends the wait under way; the changes not yet made are not made.
    ~WidgetPreferencesWriter();
    WidgetPreferencesWriter(const WidgetPreferencesWriter&) = delete;
    WidgetPreferencesWriter& operator=(const WidgetPreferencesWriter&) = delete;

    // Returns at once; the event tells whether the change was written.
    morvane::OneShotEvent<bool> change(std::function<void(WidgetPreferences&)> change);

private:
    struct Waiting {
        std::function<void(WidgetPreferences&)> change;
        morvane::OneShotEvent<bool> written;
    };
    // What the worker shares with the loop's side, which may outlive this object.
    struct State {
        std::filesystem::path file;
        Log log;
        std::chrono::milliseconds patience{0};
        std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
        std::vector<Waiting> waiting;
        bool writing = false;
    };

    static morvane::Task<void> write(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
};

}  // namespace talvor
