#include "App/Features/Notifications/WaylandNotice.h"

#include "App/Services/ShellDefaults.h"
#include "Morvane/Runtime/Task.h"

namespace talvor {

void WaylandNotice::started(bool waylandSession, bool windowsOnXWayland, bool keysFromDesktop) {
    if (!waylandSession || ShellDefaults::waylandNoticeShown(defaults_)) return;
    ShellDefaults::waylandNoticeShown.set(defaults_, true);
    morvane::spawn(
        centre_.add({kIdentifier, {kTitle, "", body(windowsOnXWayland, keysFromDesktop), false, "", {}}, {}}));
}

std::string WaylandNotice::body(bool windowsOnXWayland, bool keysFromDesktop) {
    std::string said = std::string(kShieldOff) + " " + kIdleFromDesktop;
    if (!keysFromDesktop) said += std::string(" ") + kHotKeysOff;
    if (!windowsOnXWayland) said += std::string(" ") + kWindowsLoose;
    return said;
}

}  // namespace talvor
