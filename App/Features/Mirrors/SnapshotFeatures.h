#pragma once

// Mirrors/: the snapshot's consumers that mirror it elsewhere: the calendar (AppleSync), the
// session scripts (SessionShortcuts) and the widgets' feed and tick inbox (WidgetFeed,
// WidgetTickInbox); this header builds them.

#include <filesystem>
#include <memory>

#include "App/Features/Mirrors/AppleSync.h"
#include "App/Features/Mirrors/SessionShortcuts.h"
#include "App/Features/Mirrors/WidgetFeed.h"
#include "App/Features/Mirrors/WidgetTickInbox.h"
#include "App/Web/WebController.h"
#include "Platform/CalendarStore.h"
#include "Platform/Clock.h"
#include "Platform/Defaults.h"
#include "Platform/Log.h"
#include "Platform/Processes.h"
#include "Platform/WidgetCenter.h"

namespace talvor {

// The mirrors this program builds around its web host, with the headless hosts Linux needs for
// them (the widgets' host is talvor-widgets, reached through `widgets`): the calendar mirror over
// the store it is given, the session scripts, the widget feed and the widget tick inbox. The
// web host may be made after this: it is reached only once snapshots arrive.
class SnapshotFeatures {
public:
    struct Services {
        WebController& web;
        const Defaults& defaults;
        Processes& processes;
        const Clock& clock;
        CalendarStore& calendarStore;
        // Told to reload a kind after a changed feed or applied ticks.
        WidgetCenter& widgets;
        std::filesystem::path support;
        // The program's zone, which the calendar mirror writes local days in.
        std::shared_ptr<const icu::TimeZone> zone;
        std::filesystem::path scriptsTool;
        Log log;
    };

    explicit SnapshotFeatures(Services services);

    // Makes the widgets' tick folder; their ticks are processed once the web host has started.
    void prepareTicks();

    WidgetCenter& widgets;
    AppleSync appleSync;
    SessionShortcuts sessionShortcuts;
    WidgetFeed widgetFeed;
    WidgetTickInbox tickInbox;

private:
    std::filesystem::path support_;
};

}  // namespace talvor
