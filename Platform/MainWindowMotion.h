#pragma once

#include "Platform/MainWindowView.h"
#include "Platform/Motion.h"

namespace talvor {

// How the main window's screens move over time: each fades in and out, the loading screen's
// logo breathes and its bar's highlight sweeps while it loads, and the welcome's heading and
// button come in a moment after it appears, the heading rising into place. The view tells what
// it is asked to show and when; each frame it asks where everything stands. A loading screen
// without motion (the desktop turns animations off) keeps only the fades. Times are seconds on
// one clock.
class MainWindowMotion {
public:
    static constexpr double kBandSeconds = 0.25;             // the title band going and coming with full screen
    static constexpr double kTrack = 56, kHighlight = 22.4;  // the progress bar's and its highlight's widths

    struct Frame {
        // Opacities, 0 to 1. `ground`: the loading screen's background, there from the screen's
        // first frame (the window's first, at the start), under its logo, bar and hint, which
        // come in with `loading`.
        double ground = 0, loading = 0, bar = 0, hint = 0, offline = 0, welcome = 0, welcomeContent = 0;
        double logoScale = 1;
        // Where the bar's highlight starts, from the track's left end: from just before it to
        // just past its right end.
        double highlight = 0;
        double headingDrop = 0;  // how far the welcome's heading still lies below its place
    };

    void showLoading(const MainWindowView::Loading& loading, double now);
    void showOffline(double now);
    void showPage(double now);
    // Again while it shows (its colours changed, say) changes nothing. `rises`: the heading
    // rises into place as it fades in; else it only fades.
    void showWelcome(bool rises, double now);
    void hideWelcome(double now);
    // A new window: the screens stand where they are going at once, and the welcome, if it
    // shows, comes in afresh.
    void windowMade(double now);

    [[nodiscard]] Frame at(double now) const;
    // Whether nothing moves from now on until the next change.
    [[nodiscard]] bool settled(double now) const;

private:
    enum class Screen { loading, offline, page };
    void enterWelcome(double now);

    Screen screen_ = Screen::loading;
    motion::Transition ground_, loading_, bar_, hint_, offline_, welcome_, welcomeContent_;
    bool moving_ = false;  // the logo breathes and the highlight sweeps
    double movingSince_ = 0;
    bool rises_ = true;
};

}  // namespace talvor
