#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Services/PlannerSnapshot.h"
#include "App/Web/WebController.h"
#include "Morvane/Runtime/MainLoop.h"

namespace talvor {

// The panel's length row (one segment per preset, then "Custom") and its custom-length block.
// A pick is one "timerSet" page call; the row keeps only a pending selection until the page
// posts the new length. Main loop only.
class LengthPicker {
public:
    struct Segment {
        std::string key;    // the preset's minutes, or "custom"
        std::string title;  // "25m", "Custom", or the timer's own length "37m"
        std::string help;   // the preset's label, "A length of your own"
        bool selected = false;
        friend bool operator==(const Segment&, const Segment&) = default;
    };
    struct Window {
        std::function<void()> resignFocus;  // no view keeps the keyboard
        std::function<void()> redraw;
    };

    LengthPicker(WebController& web, Window window);
    ~LengthPicker();
    LengthPicker(const LengthPicker&) = delete;
    LengthPicker& operator=(const LengthPicker&) = delete;

    // The timer's length as the row names it: "25" for a preset's, else "custom".
    [[nodiscard]] std::string selectionKey(const PlannerSnapshot& snapshot) const;
    [[nodiscard]] std::vector<Segment> segments(const PlannerSnapshot& snapshot) const;

    void pickPreset(const PlannerSnapshot& snapshot, const PlannerSnapshot::Preset& preset);
    void customTap();
    // The Set button, and Return in the minutes field.
    void setCustom();
    [[nodiscard]] bool setEnabled() const;
    void closeCustom();
    // Each drawing of the timer section: a new total drops the pending selection.
    void drawn(double total);

    std::string customMinutes;
    bool customBreak = false;  // the block's kind: "break", else "focus"
    [[nodiscard]] bool showCustom() const { return showCustom_; }
    [[nodiscard]] bool customFocused() const { return customFocused_; }
    [[nodiscard]] const std::optional<std::string>& pendingLength() const { return pendingLength_; }

private:
    void send(std::int64_t minutes, const std::string& kind);

    WebController& web_;
    Window window_;
    morvane::MainLoop& loop_;
    bool showCustom_ = false;
    bool customFocused_ = false;
    std::optional<std::string> pendingLength_;
    std::optional<double> lastTotal_;
    std::vector<morvane::TimerId> deferred_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for posted work, which stays
};

}  // namespace talvor
