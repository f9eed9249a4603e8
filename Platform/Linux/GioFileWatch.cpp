/*
 * Passes on GIO's file monitor signals as one plain call, dropping those sent in the middle of a
 * write, and lasts as long as the monitor and its connection.
 */
#include "Platform/Linux/GioFileWatch.h"

namespace talvor {

GioFileWatch::GioFileWatch(const std::filesystem::path& file, std::function<void()> changed) {
    const GObjectHandle<GFile> watched(g_file_new_for_path(file.c_str()));
    monitor_ = GObjectHandle<GFileMonitor>(g_file_monitor_file(watched.get(), G_FILE_MONITOR_NONE, nullptr, nullptr));
    // Without a monitor nothing is connected, and `changed` is never called.
    if (!monitor_) return;
    changed_ = SignalConnection::connect<void(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent)>(
        monitor_.get(), "changed",
        [changed = std::move(changed)](GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event) {
            if (event == G_FILE_MONITOR_EVENT_CHANGED || event == G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED)
                return;  // a write still under way; its end comes as CHANGES_DONE
            changed();
        });
}

}  // namespace talvor
