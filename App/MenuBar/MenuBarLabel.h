#pragma once

#include <optional>
#include <string>

#include "App/MenuBar/MenuBarClock.h"
#include "App/OpenWindowBridge.h"
#include "App/Services/PlannerSnapshot.h"
#include "App/Web/WebController.h"
#include "Platform/StatusItem.h"

namespace talvor {

// What the top bar shows: the alarm with "Time’s up" while the timer rings, the countdown
// (with the class) while a run is set, else the cap with today's due count. Signed out or
// without a snapshot, the cap alone.
struct MenuBarLabelView {
    std::string symbol;  // "alarm.fill", "graduationcap.fill", or none beside a countdown
    std::string text;    // may be empty

    // 61.2 s left -> "01:02"; past the end -> "00:00"; a class of 15 characters or more is
    // cut to 13 and "…": "Organic Chemis… 24:59".
    [[nodiscard]] static MenuBarLabelView make(const std::optional<PlannerSnapshot>& snapshot,
                                               PlannerSnapshot::Instant now);
    friend bool operator==(const MenuBarLabelView&, const MenuBarLabelView&) = default;
};

// Keeps the status item showing the label: on each new snapshot and each tick of the clock.
// Each time the item comes on screen it hands the program's open-window action to `bridge`.
class MenuBarLabel {
public:
    MenuBarLabel(WebController& web, MenuBarClock& clock, StatusItem& item, OpenWindowBridge* bridge = nullptr,
                 OpenWindowBridge::Action openWindow = {});

private:
    void refresh();

    WebController& web_;
    MenuBarClock& clock_;
    StatusItem& item_;
    std::optional<MenuBarLabelView> shown_;
};

}  // namespace talvor
