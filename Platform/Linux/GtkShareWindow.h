#pragma once

#include <functional>
#include <string>

#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Task.h"

namespace talvor {

// The share program's window: a small undecorated window in the middle of the screen that
// shows one line while the share is handed over. Main thread only.
struct GtkShareWindow {
    // With a display: shows the window, starts `work` once it is mapped, and returns true
    // when the work has ended and the window is gone. Without one: false, and nothing ran.
    static bool runWhile(morvane::MainLoop& loop, const std::string& label, std::function<morvane::Task<void>()> work);
};

}  // namespace talvor
