#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/DockTile.h"
#include "Platform/Linux/GObjectHandle.h"
#include "Platform/Linux/SignalConnection.h"
#include "Platform/Log.h"

typedef struct _DbusmenuServer DbusmenuServer;
typedef struct _DbusmenuMenuitem DbusmenuMenuitem;

namespace talvor {

// The dock tile as docks on Linux know it (Ubuntu's dock, Dash to Dock, Plank, Plasma's task
// manager): the badge goes out as the launcher entry's "Update" signal for the program's
// desktop file, again whenever a launcher comes onto the bus, and the menu is a dbusmenu named
// in the same signal as its "quicklist". Made, it keeps its badge and menu to itself until
// `appear` puts them on the bus, which loads dbusmenu; without that library the badge goes out
// alone, and `log` says so once. Main loop only.
class UnityLauncherEntry final : public DockTile {
public:
    static constexpr const char* kAppURI = "application://com.talvorplanner.TalvorPlanner.desktop";
    static constexpr const char* kEntryPath = "/com/talvorplanner/TalvorPlanner/LauncherEntry";
    static constexpr const char* kMenuPath = "/com/talvorplanner/TalvorPlanner/DockMenu";
    // The name a launcher that reads these signals owns on the bus.
    static constexpr const char* kLauncherName = "com.canonical.Unity";

    explicit UnityLauncherEntry(Log log = {});
    ~UnityLauncherEntry() override;
    UnityLauncherEntry(const UnityLauncherEntry&) = delete;
    UnityLauncherEntry& operator=(const UnityLauncherEntry&) = delete;

    void setBadgeLabel(std::optional<std::string> label) override;
    void setMenuSource(MenuSource source) override;
    void menuChanged() override;
    // Says what the badge is and where the menu is, and serves the menu; once.
    void appear();

private:
    void send();
    void rebuild();

    Log log_;
    bool appeared_ = false;
    GObjectHandle<GDBusConnection> bus_;
    GObjectHandle<DbusmenuServer> server_;
    GObjectHandle<DbusmenuMenuitem> root_;
    SignalConnection aboutToShow_;
    std::vector<SignalConnection> activations_;
    unsigned watch_ = 0;
    std::int64_t count_ = 0;
    bool visible_ = false;
    MenuSource source_;
    std::vector<MenuItem> items_;
};

}  // namespace talvor
