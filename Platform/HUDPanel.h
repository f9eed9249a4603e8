#pragma once

#include <optional>
#include <string>

#include "Platform/Color.h"

namespace talvor {

// What the hot keys' on-screen display shows: one symbol beside a title and, under it, an
// optional detail. Sizes are in points (pixels at scale 1); the adapter draws exactly this.
struct TimerHUDView {
    std::string icon;  // a symbol name: "play.fill", "pause.fill", "alarm", ...
    std::string title;
    std::optional<std::string> detail;  // never empty
    bool dark = false;
    Color iconColor;

    double cornerRadius = 14;
    double horizontalMargin = 18, verticalMargin = 12;
    double iconSpacing = 10, lineSpacing = 1;
    double iconPoints = 17, titlePoints = 14, detailPoints = 12;

    friend bool operator==(const TimerHUDView&, const TimerHUDView&) = default;
};

// The floating panel that holds the display: it never takes the keyboard focus, never raises
// the program, lets clicks through to what lies beneath, and shows on every workspace above
// other windows. Coordinates are the desktop's, with y growing downwards.
class HUDPanel {
public:
    struct Size {
        double width = 0, height = 0;
    };
    struct Rect {
        double x = 0, y = 0, width = 0, height = 0;
        friend bool operator==(const Rect&, const Rect&) = default;
    };

    virtual ~HUDPanel() = default;

    // Whether the desktop uses its dark appearance now.
    [[nodiscard]] virtual bool isDark() const = 0;
    // Puts `view` in the panel (made on first use, hidden until ordered in) and gives the size
    // it takes.
    virtual Size setContent(const TimerHUDView& view) = 0;
    // The primary monitor's area without panels and docks; none without a monitor.
    [[nodiscard]] virtual std::optional<Rect> workArea() const = 0;
    virtual void setFrame(const Rect& frame) = 0;
    [[nodiscard]] virtual double alpha() const = 0;
    virtual void setAlpha(double alpha) = 0;
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
};

}  // namespace talvor
