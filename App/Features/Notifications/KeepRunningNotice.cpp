/*
 * Posts the notice about staying open at most once per object, and only while no status item is
 * shown.
 */
#include "App/Features/Notifications/KeepRunningNotice.h"

#include "Morvane/Runtime/Task.h"

namespace talvor {

void KeepRunningNotice::windowClosed(bool itemShown) {
    if (itemShown || said_) return;
    said_ = true;
    morvane::spawn(centre_.add({kIdentifier, {kTitle, "", kBody, false, kCategory, {}}, {}}));
}

}  // namespace talvor
