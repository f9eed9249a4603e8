#include "App/Features/Notifications/WaylandNotice.h"

#include "App/Services/ShellDefaults.h"
#include "Morvane/Runtime/Task.h"

namespace talvor {

void WaylandNotice::started(bool waylandSession, bool windowsOnXWayland, bool keysFromDesktop) {
    windowsOnXWayland_ = windowsOnXWayland;
    keysFromDesktop_ = keysFromDesktop;
    if (!waylandSession || ShellDefaults::waylandNoticeShown(defaults_)) return;
    ShellDefaults::waylandNoticeShown.set(defaults_, true);
    morvane::spawn(centre_.add({kIdentifier, {kNoticeTitle, "", kNoticeLine, false, kCategory, {}}, {}}));
}

void WaylandNotice::showText() {
    if (shown_) return;
    morvane::spawn(showing(body(windowsOnXWayland_, keysFromDesktop_), alive_));
}

morvane::Task<void> WaylandNotice::showing(std::string text, std::weak_ptr<int> alive) {
    shown_ = true;
    Dialogs::Alert alert;
    alert.message = kTitle;
    alert.buttons = {"OK"};
    alert.detail = std::move(text);
    alert.title = kWindowTitle;
    co_await dialogs_.alert(std::move(alert));
    if (!alive.expired()) shown_ = false;
}

std::string WaylandNotice::body(bool windowsOnXWayland, bool keysFromDesktop) {
    std::string said = std::string(kShieldOff) + " " + kIdleFromDesktop;
    if (!keysFromDesktop) said += std::string(" ") + kHotKeysOff;
    if (!windowsOnXWayland) said += std::string(" ") + kWindowsLoose;
    return said;
}

}  // namespace talvor
