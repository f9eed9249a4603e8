#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Color.h"

namespace talvor {

// What the menu-bar panel shows; the adapter draws exactly this. Symbols are symbol names
// ("play.fill", "trash"); sizes are in points.
struct MenuBarPanelView {
    struct Button {
        std::string title, symbol;  // one of the two may be empty
        std::string help;
        bool filled = false;  // the main button, in the tint; else tonal
        bool returnKey = false, escapeKey = false;
        friend bool operator==(const Button&, const Button&) = default;
    };
    struct Dial {
        std::string caption;
        std::optional<std::string> ends;
        double progress = 0;
        bool arc = false;
        std::string time;
        bool complete = false;
        double trackOpacity = 0.14;
        bool flash = false;
        friend bool operator==(const Dial&, const Dial&) = default;
    };
    struct Entry {
        std::string id, title;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    // A pop-up menu: "none" first, a divider, then the entries.
    struct Picker {
        std::string label;
        std::optional<Color> dot;  // the class picker's; none there: grey
        bool classPicker = false, secondary = false;
        Entry none;
        std::vector<Entry> entries;
        std::string help, accessibilityLabel;
        friend bool operator==(const Picker&, const Picker&) = default;
    };
    struct Segment {
        std::string key, title, help;
        bool selected = false;
        friend bool operator==(const Segment&, const Segment&) = default;
    };
    struct Custom {
        std::string minutes;
        bool isBreak = false, setEnabled = false, focused = false;
        friend bool operator==(const Custom&, const Custom&) = default;
    };
    struct Timer {
        Color tint;
        Dial dial;
        double dialSize = 148;
        std::optional<std::string> title;
        std::optional<Picker> classPicker, assignmentPicker;
        std::vector<Segment> lengths;  // empty while the row is not there
        std::optional<Custom> custom;
        std::vector<Button> buttons;  // left to right; actions by index
        friend bool operator==(const Timer&, const Timer&) = default;
    };
    struct Row {
        std::string id, title;
        std::optional<std::string> className;
        std::optional<Color> bar;  // none: grey
        std::string due;
        bool ticked = false, separator = false;
        std::string tickName{};  // the tick's accessible name
        friend bool operator==(const Row&, const Row&) = default;
    };
    struct UpNext {
        std::string count;
        bool countInIndigo = false;
        std::vector<Row> rows;
        bool caughtUp = false;
        std::optional<std::string> undoText;
        std::string title = "Up Next";  // beside the count
        friend bool operator==(const UpNext&, const UpNext&) = default;
    };
    // How far Up Next's fades have come, 0 to 1: redrawn alone while they run, as the dial is.
    struct Fades {
        struct Row {
            std::string id;
            double opacity = 1;
            double fill = 0;  // the tick's: the open circle gives way to the filled check
            friend bool operator==(const Row&, const Row&) = default;
        };
        std::vector<Row> rows;  // those of `upNext`, in its order
        double undo = 1;        // the Undo bar's opacity
        friend bool operator==(const Fades&, const Fades&) = default;
    };
    struct Footer {
        bool showInDock = true, launchAtLogin = false;
        bool updateItem = false;  // "Check for Updates…"
        friend bool operator==(const Footer&, const Footer&) = default;
    };

    Color indigo;
    std::optional<std::string> message;  // in place of the timer and Up Next
    std::optional<Timer> timer;
    std::optional<UpNext> upNext;
    Fades fades;
    Footer footer;
    bool reduceMotion = false;
    double width = 300;
    friend bool operator==(const MenuBarPanelView&, const MenuBarPanelView&) = default;
};

// What the student does in the panel.
struct MenuBarPanelActions {
    std::function<void(std::size_t index)> press;  // a timer button
    std::function<void(std::string classId)> pickClass;
    std::function<void(std::string assignmentId)> pickAssignment;
    std::function<void(std::string key)> pickLength;  // a preset's key, or "custom"
    std::function<void(std::string minutes)> customMinutesChanged;
    std::function<void(bool isBreak)> customKindChanged;
    std::function<void()> setCustom;
    std::function<void(std::string id)> tick, open;
    std::function<void()> undo;
    // The footer and its Options menu.
    std::function<void()> openPlanner, toggleFloatingTimer;
    std::function<void(bool)> showInDock, openAtLogin;
    std::function<void()> settings, checkForUpdates, quit;
};

// The panel's one window: undecorated, a fixed width, above other windows and out of the
// taskbar, placed at the top right of the work area under the top bar; it closes when it
// loses the keyboard, as a menu does. Windows are named by identifiers of the adapter's.
class MenuBarWindow {
public:
    using WindowId = std::uintptr_t;
    struct Events {
        std::function<void()> appeared;
        std::function<void(WindowId)> becameKey, resignedKey;
        std::function<void(std::optional<WindowId>)> windowChanged;  // the window holding the panel
        std::function<void()> appearanceChanged;
        std::function<void()> painted;  // a frame reached the screen with the content last set
    };
    struct Appearance {
        bool dark = false, reduceMotion = false;
    };

    virtual ~MenuBarWindow() = default;

    virtual void setHandlers(MenuBarPanelActions actions, Events events) = 0;
    virtual void setContent(const MenuBarPanelView& view) = 0;
    // Only the dial, which redraws many times a second while a run counts.
    virtual void setDial(const MenuBarPanelView::Dial& dial) = 0;
    // Only Up Next's fades, many times a second while one runs.
    virtual void setFades(const MenuBarPanelView::Fades& fades) = 0;
    virtual void show() = 0;
    virtual void close() = 0;
    [[nodiscard]] virtual bool isVisible(WindowId window) const = 0;
    [[nodiscard]] virtual Appearance appearance() const = 0;
    // How many Up Next rows the panel shows before it reaches the foot of the screen; the
    // list is cut there.
    [[nodiscard]] virtual std::size_t upNextRoom() const = 0;
    // No view keeps the keyboard.
    virtual void resignFocus() = 0;
    virtual void focusCustomMinutes() = 0;
};

}  // namespace talvor
