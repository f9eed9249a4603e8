#include "App/Features/FloatingTimer/FloatingTimer.h"

#include "App/Services/MacSettings.h"
#include "App/Services/ShellDefaults.h"
#include "App/Window/Screens.h"
#include "Morvane/JSON/JSONObject.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONValue.h"

namespace talvor {

namespace {

// The saved origin: JSON text of an object with two numbers "x" and "y".
std::optional<FloatingPanel::Point> savedOrigin(const Defaults& defaults) {
    const std::optional<std::string> text = ShellDefaults::floatingTimerOrigin(defaults);
    if (!text) return std::nullopt;
    const std::optional<morvane::JSONValue> value = morvane::JSONParser::parseOrNothing(*text);
    if (!value) return std::nullopt;
    const auto object = value->objectValue();
    if (!object) return std::nullopt;
    const auto x = (*object)["x"], y = (*object)["y"];
    if (!x || !y || !x->numberValue() || !y->numberValue()) return std::nullopt;
    return FloatingPanel::Point{*x->numberValue(), *y->numberValue()};
}

}  // namespace

FloatingTimer::FloatingTimer(Services services)
    : services_(services),
      view_(FloatingTimerView::Services{
          .web = services.web,
          .defaults = services.defaults,
          .music = services.music,
          .clock = services.wallClock,
          .showMainWindow = services.showMainWindow,
          .close = [this] { hide(); },
          .panelVisible = [this] { return isVisible(); },
          .drag = [this](bool ended) { drag(ended); },
          .changed = [this] { redraw(); },
          .pictures = services.pictures,
      }) {
    services_.clock.observe([this] { redraw(); });
}

void FloatingTimer::make() {
    FloatingPanel& panel = services_.panel;
    panel.make();
    made_ = true;
    redraw();
    if (std::optional<FloatingPanel::Point> saved = savedOrigin(services_.defaults)) {
        panel.setOrigin(*saved);
    } else if (std::optional<FloatingPanel::Rect> area = panel.workArea()) {
        // Below the title band's height, so that over a main window at the top of the screen
        // it leaves the window's own buttons free.
        panel.setOrigin({area->x + area->width - 380, area->y + TitleBand::kHeight + 20});
    }
}

void FloatingTimer::redraw() {
    if (made_) services_.panel.setContent(view_.card(services_.panel.isDark()));
}

void FloatingTimer::show() {
    if (!made_) make();
    services_.panel.orderFront();
    ShellDefaults::floatingTimerOpen.set(services_.defaults, true);
}

void FloatingTimer::hide() {
    if (made_) services_.panel.orderOut();
    ShellDefaults::floatingTimerOpen.set(services_.defaults, false);
}

void FloatingTimer::toggle() {
    if (isVisible()) {
        hide();
    } else {
        show();
    }
}

void FloatingTimer::update(const SnapshotFacts& facts) {
    const std::optional<PlannerSnapshot>& snapshot = facts.snapshot();
    std::optional<std::string> state;
    // A locked planner still counts: the card then asks the student to sign in.
    if (snapshot && snapshot->signedIn)
        state = snapshot->timer.ringing ? "ringing" : std::string(snapshot->timer.state);
    const Defaults& defaults = services_.defaults;
    const bool wanted = MacSettings::floatingTimerAutoShow(defaults) || ShellDefaults::floatingTimerOpen(defaults);
    if (wanted && lastState_ == "ready" && state == "running" && !isVisible()) show();
    // Back to ready hides the card whatever the preferences say, and keeps "floatingTimerOpen".
    if (lastState_ && *lastState_ != "ready" && state == "ready" && isVisible()) services_.panel.orderOut();
    lastState_ = std::move(state);
    redraw();
}

void FloatingTimer::drag(bool ended) {
    if (!made_) return;
    if (ended) {
        // Where the panel is now, which the desktop may have put it at itself.
        dragStart_.reset();
        saveOrigin();
        return;
    }
    FloatingPanel& panel = services_.panel;
    const FloatingPanel::Point pointer = panel.pointer();
    if (!dragStart_) dragStart_.emplace(pointer, panel.origin());
    const auto& [start, origin] = *dragStart_;
    panel.setOrigin({origin.x + pointer.x - start.x, origin.y + pointer.y - start.y});
    saveOrigin();
}

void FloatingTimer::saveOrigin() {
    const FloatingPanel::Point origin = services_.panel.origin();
    ShellDefaults::floatingTimerOrigin.set(
        services_.defaults, morvane::JSONValue(morvane::JSONObject{{"x", origin.x}, {"y", origin.y}}).description());
}

}  // namespace talvor
