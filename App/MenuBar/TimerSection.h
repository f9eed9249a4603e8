#pragma once

#include <optional>
#include <string>

#include "App/Services/PlannerSnapshot.h"
#include "App/Web/WebController.h"
#include "Platform/Color.h"
#include "Platform/Defaults.h"

namespace talvor {

// The timer section at the top of the menu-bar panel: what it shows for the snapshot's timer,
// and what its buttons send. It keeps no timer state: each button is one page call, and the
// page's next snapshot redraws the section.
namespace TimerSection {

struct Button {
    std::string title, symbol;
    enum class Key { none, returnKey, escape } key = Key::none;
    std::string help;
    friend bool operator==(const Button&, const Button&) = default;
};

struct View {
    Color tint;                        // green for a break, else the panel's indigo
    std::string displayState;          // "ringing", else the timer's state: keys the main label's fade
    std::optional<std::string> title;  // the planned session's, when there is one
    bool classPicker = false, assignmentPicker = false;
    bool lengths = false, customLength = false;
    std::optional<Button> more, end, discard;
    Button main;

    // The dial's size and the spacings, in points.
    double dialSize = 148, spacing = 14, pickerSpacing = 8, buttonSpacing = 8;

    friend bool operator==(const View&, const View&) = default;
};

[[nodiscard]] View make(const PlannerSnapshot& snapshot, bool dark, bool showCustom);

// The main button: stops a ringing alarm, else toggles. Whether the panel should close: a
// press that starts a run while the floating timer shows or is set to show, sent or not.
bool pressMain(WebController& web, const PlannerSnapshot::Timer& timer, const Defaults& defaults,
               bool floatingTimerVisible);
void pressMore(WebController& web);
void pressEnd(WebController& web);
void pressDiscard(WebController& web);

}  // namespace TimerSection

}  // namespace talvor
