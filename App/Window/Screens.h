#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "App/Web/Chrome.h"
#include "App/Web/Observed.h"
#include "App/Web/WebController.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/MainWindowView.h"

namespace talvor {

// The title band above the page: the page's main colour across, its sidebar colour over the
// sidebar's width (as wide as the band at most) with a 1-pixel border at its right end.
namespace TitleBand {

inline constexpr double kHeight = 28;

using Fill = MainWindowView::Fill;

// In drawing order. A NaN sidebar width reads as the whole band.
[[nodiscard]] std::vector<Fill> fills(const Chrome& chrome, double width);

}  // namespace TitleBand

// The screen over the page while it loads: nothing for 0.4 s, then the logo, the bar at
// 0.6 s and the hint at 6.0 s.
struct LoadingScreen {
    struct Flags {
        bool shown = false, barShown = false, slow = false, breathe = false, slide = false;
        friend bool operator==(const Flags&, const Flags&) = default;
    };
    struct Colors {
        Color bg, track, primary;
    };
    static constexpr const char* kHint = "The first launch, or a slow connection, takes a little longer.";

    [[nodiscard]] static Colors colors(bool dark);
    // Sets the flags on the model it shares with the screen; when its task is cancelled (the
    // screen went) a wait ends at once and the rest follows, on the model the task still holds.
    static morvane::Task<void> reveal(std::shared_ptr<Observed<Flags>> flags, bool reduceMotion);
};

// The screen over the page while it cannot be reached: "Try Again" loads at once, and the
// screen loads again by itself every 10 s while the page stays offline.
struct OfflineScreen {
    static constexpr const char* kTitle = "Can\u2019t reach Planner";
    static constexpr const char* kTryAgain = "Try Again";
    // Names the host of the site being loaded: "Talvor Planner opens as soon as this computer
    // can reach planner.example."
    [[nodiscard]] static std::string sentence(std::string_view siteURL);
    static morvane::Task<void> retry(WebController& web);
};

}  // namespace talvor
