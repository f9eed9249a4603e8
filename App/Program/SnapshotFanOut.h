#pragma once

#include <memory>

#include "App/Web/PageBridge.h"

namespace talvor {

// The planner snapshot's consumers, one list in the order the web host tells them. Each is a
// reference and the program names them in this order, so none can be left out or misplaced.
// A telling reaches the views that read the snapshot through `observe` first, and the consumers
// after, each handed the facts read from it once, in `zone`, which hold the snapshot.
struct SnapshotFanOut {
    SnapshotConsumer& dueNotifications;
    SnapshotConsumer& calendarMirror;
    SnapshotConsumer& sessionShortcuts;
    SnapshotConsumer& searchIndex;
    SnapshotConsumer& widgetFeed;
    SnapshotConsumer& classReminders;
    SnapshotConsumer& sessionReminders;
    SnapshotConsumer& goalShortcuts;
    SnapshotConsumer& dockBadge;
    SnapshotConsumer& floatingTimer;
    SnapshotConsumer& distractionShield;
    SnapshotConsumer& tickInbox;
    // Told last, and the only one told while the site is overridden.
    SnapshotConsumer& focusMode;
    // The program's zone.
    std::shared_ptr<const icu::TimeZone> zone;

    // The web host's consumers become these.
    void connect(PageBridge::Features& features) const {
        features.consumers = {&dueNotifications, &calendarMirror, &sessionShortcuts,  &searchIndex,
                              &widgetFeed,       &classReminders, &sessionReminders,  &goalShortcuts,
                              &dockBadge,        &floatingTimer,  &distractionShield, &tickInbox};
        features.studyFocus = &focusMode;
        features.zone = zone;
    }
};

}  // namespace talvor
