#pragma once

// FloatingTimer/: the floating timer (this header, which assembles it), the card it draws
// (FloatingTimerView), the music controls on it (StudyMusic) and its music row's artwork
// (AlbumArt).

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "App/Features/FloatingTimer/FloatingTimerView.h"
#include "App/Features/FloatingTimer/StudyMusic.h"
#include "App/Web/Observed.h"
#include "App/Web/PageBridge.h"
#include "App/Web/WebController.h"
#include "Platform/Clock.h"
#include "Platform/Defaults.h"
#include "Platform/FloatingPanel.h"
#include "Platform/ImageDecoder.h"

namespace talvor {

// The floating timer: one small card above every window that shows and drives the page's
// timer. It is made on first showing and then kept; it shows by itself when a timer starts if
// the student asked for that, and hides when the timer is back to ready. Its place is kept in
// the preferences. Main loop only.
class FloatingTimer final : public SnapshotConsumer {
public:
    using Instant = PlannerSnapshot::Instant;

    struct Services {
        FloatingPanel& panel;
        Defaults& defaults;
        WebController& web;
        StudyMusic& music;
        // The one-second clock; the card is drawn again at each tick.
        Observed<Instant>& clock;
        std::function<void()> showMainWindow;
        // The wall clock: the seconds left are counted from the moment of each drawing, not
        // from the last tick (up to a second before, which showed 25:01 right after a start).
        const Clock& wallClock;
        // Reads the music row's artwork; none draws the faint square in its place.
        const ImageDecoder* pictures = nullptr;
    };

    explicit FloatingTimer(Services services);

    void show();
    void toggle();
    // Orders the card out and records that it is closed: the card's own close, the menu-bar
    // panel's and the Dock's.
    void hide();
    void update(const SnapshotFacts& facts) override;
    void drag(bool ended);

    [[nodiscard]] bool isVisible() const { return made_ && services_.panel.isVisible(); }
    [[nodiscard]] bool isMade() const { return made_; }
    [[nodiscard]] const std::optional<std::string>& lastState() const { return lastState_; }
    [[nodiscard]] FloatingTimerView& view() { return view_; }

private:
    void make();
    void redraw();
    void saveOrigin();

    Services services_;
    FloatingTimerView view_;
    bool made_ = false;
    std::optional<std::string> lastState_;
    std::optional<std::pair<FloatingPanel::Point, FloatingPanel::Point>> dragStart_;  // pointer, origin
};

}  // namespace talvor
