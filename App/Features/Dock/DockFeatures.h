#pragma once

// Dock/: the dock icon's badge and menu, in this header alone.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "App/Services/PlannerSnapshot.h"
#include "App/Web/PageBridge.h"
#include "App/Web/WebController.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Clock.h"
#include "Platform/Defaults.h"
#include "Platform/DockTile.h"

namespace talvor {

// The dock icon's badge (what is due today) and its menu, both from the snapshot the page
// last posted: the menu drives the timer, starts the next session or a preset, opens quick add,
// shows or hides the floating timer and opens one of today's due items. Main loop only.
class DockFeatures final : public SnapshotConsumer {
public:
    using Instant = PlannerSnapshot::Instant;

    using MenuItem = DockTile::MenuItem;

    struct Services {
        DockTile& tile;
        const Defaults& defaults;
        WebController& web;
        const Clock& clock;
        std::function<void()> showMainWindow;
        std::function<void()> quickAdd;  // the panel, empty, for a new item
        std::function<bool()> floatingTimerVisible;
        std::function<void()> hideFloatingTimer;  // orders it out, "floatingTimerOpen" false
        std::function<void()> showFloatingTimer;
        std::function<morvane::Task<void>()> startNextSession;
    };

    // Gives the tile this menu.
    explicit DockFeatures(Services services);
    DockFeatures(const DockFeatures&) = delete;
    DockFeatures& operator=(const DockFeatures&) = delete;

    // Keeps the facts, which hold the snapshot, then badges the tile and tells it the menu changed.
    void update(const SnapshotFacts& facts) override;
    void applyBadge();
    // A new menu for each request.
    [[nodiscard]] std::vector<MenuItem> menu() const;

    // The next session's title: "Start Next Session: TITLE (TIME)", the time left out when the
    // calendar cannot form it today.
    [[nodiscard]] static std::string nextSessionTitle(const PlannerSnapshot::NextSession& session, Instant now,
                                                      const icu::TimeZone& zone);

private:
    // The snapshot last told; none before the first telling.
    [[nodiscard]] const std::optional<PlannerSnapshot>& snapshot() const;

    Services services_;
    // The last telling's, in the zone whose today the menu lists.
    std::optional<SnapshotFacts> facts_;
};

}  // namespace talvor
