#pragma once

#include <filesystem>
#include <functional>

#include <gio/gio.h>

#include "Platform/Linux/GObjectHandle.h"
#include "Platform/Linux/SignalConnection.h"

namespace talvor {

// Tells `changed`, on the main loop, each time `file` has been written in full, replaced by a
// rename, made or removed; a write still under way is told once it ends. A file whose folder
// is not there yet is watched all the same (GIO looks for it now and then). A file that
// cannot be watched at all is never told of. Main loop only.
class GioFileWatch {
public:
    GioFileWatch(const std::filesystem::path& file, std::function<void()> changed);
    GioFileWatch(const GioFileWatch&) = delete;
    GioFileWatch& operator=(const GioFileWatch&) = delete;

private:
    GObjectHandle<GFileMonitor> monitor_;
    SignalConnection changed_;
};

}  // namespace talvor
