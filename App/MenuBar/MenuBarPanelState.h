#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "App/Web/WebController.h"
#include "Morvane/Runtime/MainLoop.h"

namespace talvor {

// The menu-bar panel's frame: what its upper part shows, and the appear animation's `shown`,
// which replays each time the panel opens but not when it only loses and regains the keyboard.
// Windows are named by an identifier of the caller's (the panel's window, or another). Main
// loop only.
class MenuBarPanelState {
public:
    using WindowId = std::uintptr_t;
    // Asks whether a window is still on screen.
    using IsVisible = std::function<bool(WindowId)>;

    // The message in place of the sections, or none when they show.
    [[nodiscard]] static std::optional<std::string> message(const WebController& web);

    explicit MenuBarPanelState(IsVisible isVisible);
    ~MenuBarPanelState();
    MenuBarPanelState(const MenuBarPanelState&) = delete;
    MenuBarPanelState& operator=(const MenuBarPanelState&) = delete;

    // The window that holds the panel, none while it has none.
    void setPanelWindow(std::optional<WindowId> window) { panelWindow_ = window; }
    [[nodiscard]] std::optional<WindowId> panelWindow() const { return panelWindow_; }

    // The panel came on screen.
    void appeared() { shown_ = true; }
    void becameKey(WindowId window);
    void resignedKey(WindowId window);
    [[nodiscard]] bool shown() const { return shown_; }

private:
    IsVisible isVisible_;
    morvane::MainLoop& loop_;
    std::optional<WindowId> panelWindow_;
    bool shown_ = false;
    std::vector<morvane::TimerId> checks_;
};

}  // namespace talvor
