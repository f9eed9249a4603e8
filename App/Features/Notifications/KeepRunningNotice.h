#pragma once

#include "Platform/Notifications.h"

namespace talvor {

// Closing the window leaves the program running for its reminders and hot keys. Where the
// desktop shows no status item (neither a status-notifier host nor a tray, as on a stock GNOME)
// nothing of it stays on screen, so the first close of a run says so once: its default action
// ("Open") shows the window again, its button quits.
class KeepRunningNotice {
public:
    static constexpr const char* kCategory = "RUNNING";
    static constexpr const char* kIdentifier = "keeps-running";
    static constexpr const char* kTitle = "Talvor Planner is still running";
    static constexpr const char* kBody = "It keeps running for your reminders and hot keys.";

    explicit KeepRunningNotice(Notifications& centre) : centre_(centre) {}

    // The student closed the main window; `itemShown`: the desktop shows the status item.
    void windowClosed(bool itemShown);

private:
    Notifications& centre_;
    bool said_ = false;
};

}  // namespace talvor
