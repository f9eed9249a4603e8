#pragma once

// Mirrors/: the snapshot's consumers that mirror it elsewhere: the calendar (AppleSync), the
// desktop search (SpotlightIndex), the session scripts (SessionShortcuts, UserOrder), the widgets'
// feed and tick inbox (WidgetFeed, WidgetTickInbox) and Focus mode (StudyFocus); this header
// builds them, and SnapshotFanOut lists every consumer of the snapshot in the order it is told.

#include <filesystem>
#include <functional>

#include "App/Features/Focus/StudyFocus.h"
#include "App/Features/Mirrors/AppleSync.h"
#include "App/Features/Mirrors/SessionShortcuts.h"
#include "App/Features/Mirrors/WidgetFeed.h"
#include "App/Features/Mirrors/WidgetTickInbox.h"
#include "App/Features/Search/SpotlightIndex.h"
#include "App/Web/WebController.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/CalendarStore.h"
#include "Platform/Clock.h"
#include "Platform/Defaults.h"
#include "Platform/Log.h"
#include "Platform/Processes.h"
#include "Platform/SearchIndex.h"
#include "Platform/WidgetCenter.h"

namespace talvor {

// The snapshot's consumers this program builds around its web host, with the headless hosts
// Linux needs for them (the widgets' host is talvor-widgets, reached through `widgets`): the
// calendar mirror over the store it is given, the session shortcuts, the search index, the
// widget feed, the widget tick inbox and the Focus mode; SnapshotFanOut puts them in their
// places. The web host may be made after this: it is reached only once snapshots arrive.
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
        std::filesystem::path shortcutsTool;
        Log log;
        // Today's next planned session, through the page.
        std::function<morvane::Task<void>()> startNextSession;
    };

    explicit SnapshotFeatures(Services services);

    // Makes the widgets' tick folder; their ticks are processed once the web host has started.
    void prepareTicks();

    WidgetCenter& widgets;
    // Kept in the support folder from one run to the next.
    MemorySearchIndex searchIndex;
    AppleSync appleSync;
    SessionShortcuts sessionShortcuts;
    SpotlightIndex spotlightIndex;
    WidgetFeed widgetFeed;
    WidgetTickInbox tickInbox;
    StudyFocus studyFocus;

private:
    std::filesystem::path support_;
};

}  // namespace talvor
