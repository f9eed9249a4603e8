#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Color.h"

namespace talvor {

// What the quick-add panel shows; the adapter draws exactly this. Symbols are symbol names
// ("calendar", "bolt"); sizes are in points.
struct QuickAddView {
    struct Chip {
        std::string symbol, text;
        std::optional<std::string> note;  // after two spaces, in the secondary colour
        friend bool operator==(const Chip&, const Chip&) = default;
    };
    struct ClassMenu {
        std::string label;
        std::optional<std::string> note;                         // "  guessed"
        std::vector<std::pair<std::string, std::string>> items;  // identifier, name
        std::string tooltip = "Change the class";
        friend bool operator==(const ClassMenu&, const ClassMenu&) = default;
    };
    struct Readback {
        std::string title;
        std::optional<ClassMenu> classMenu;
        std::vector<Chip> chips;
        friend bool operator==(const Readback&, const Readback&) = default;
    };
    struct Status {
        enum class Kind { done, failure, signIn, unreachable, parseError, hint } kind;
        std::string text;
        std::optional<std::string> symbol;
        bool openSettings = false;  // the "Open Settings" button beside a hint
        // How many presses were refused with this failure: each one shows it afresh.
        std::uint64_t told = 0;
        friend bool operator==(const Status&, const Status&) = default;
    };
    struct Header {
        std::string icon, name;
        std::vector<std::string> tooltip;  // one line per attachment
        bool modePickerEnabled = true;
        std::optional<std::string> problem;
        friend bool operator==(const Header&, const Header&) = default;
    };
    struct PickerRow {
        std::string id, title;
        std::optional<std::string> className;
        std::optional<Color> bar;  // none: the secondary colour
        std::string due;
        friend bool operator==(const PickerRow&, const PickerRow&) = default;
    };

    std::optional<Header> header;
    bool existing = false;
    // The picker, while `existing`.
    std::string search;
    std::vector<PickerRow> rows;
    bool nothingMatches = false;
    // Otherwise the entry row and, below it, the readback or the status.
    std::string text, placeholder;
    // The text is drawn selected, so that typing replaces it.
    bool textSelected = false;
    std::optional<Readback> readback;
    std::optional<Status> status;

    double width = 560, inset = 18, spacing = 10, chipSpacing = 6, fieldPoints = 18;
    friend bool operator==(const QuickAddView&, const QuickAddView&) = default;
};

// What the student does in the panel.
struct QuickAddActions {
    std::function<void(std::string text)> textChanged;
    std::function<void()> submit;  // Return
    std::function<void()> cancel;  // Escape
    std::function<void(std::string classId)> pickClass;
    std::function<void(bool existing)> modeChanged;
    std::function<void(std::string search)> searchChanged;
    std::function<void(std::string id, std::string title)> pickAssignment;
    std::function<void()> openSettings;
};

// The quick-add panel's one window: undecorated, above other windows, on every workspace,
// built once and kept. Coordinates are the desktop's, y growing downwards.
class QuickAddWindow {
public:
    struct Rect {
        double x = 0, y = 0, width = 0, height = 0;
        friend bool operator==(const Rect&, const Rect&) = default;
    };

    virtual ~QuickAddWindow() = default;

    // `resigned` runs on the main loop after the window lost the keyboard focus.
    virtual void setHandlers(QuickAddActions actions, std::function<void()> resigned) = 0;
    // Draws `view`; the window's width afterwards.
    virtual double setContent(const QuickAddView& view) = 0;
    // The work area of the monitor the pointer is on; none without one.
    [[nodiscard]] virtual std::optional<Rect> workArea() const = 0;
    virtual void moveTo(double x, double y) = 0;
    // Raised and focused, dated by the event that asked for it (the hot key's press), so the
    // desktop lets it take the focus.
    virtual void present() = 0;
    virtual void orderOut() = 0;
    [[nodiscard]] virtual bool isVisible() const = 0;
};

}  // namespace talvor
