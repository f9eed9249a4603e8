#include "App/Features/Notifications/WaylandNotice.h"

#include "App/Services/ShellDefaults.h"
#include "Morvane/Runtime/Task.h"

namespace talvor {

void WaylandNotice::started(bool waylandSession, bool windowsOnXWayland) {
    if (!waylandSession || ShellDefaults::waylandNoticeShown(defaults_)) return;
    ShellDefaults::waylandNoticeShown.set(defaults_, true);
    const char* body = windowsOnXWayland ? kBody : kBodyWithoutXWayland;
    morvane::spawn(centre_.add({kIdentifier, {kTitle, "", body, false, "", {}}, {}}));
}

}  // namespace talvor
