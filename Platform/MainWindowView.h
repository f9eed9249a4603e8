#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Color.h"

namespace talvor {

// What the main window draws over and above the page, as the shell's models compute it: the
// title band's fills and which screen lies over the web view. Main loop only.
class MainWindowView {
public:
    // A rectangle as high as the band.
    struct Fill {
        double x = 0, width = 0;
        Color color;
        friend bool operator==(const Fill&, const Fill&) = default;
    };
    struct Loading {
        Color background, track, primary;
        // `moving`: the logo's pulse and the bar's sweep run.
        bool shown = false, barShown = false, slow = false, moving = false;
        std::string hint;
        friend bool operator==(const Loading&, const Loading&) = default;
    };
    struct Offline {
        std::string title, sentence, button;
        friend bool operator==(const Offline&, const Offline&) = default;
    };

    struct Welcome {
        Color background, buttonFill, buttonText;
        std::string subtitle, button;
        // The heading rises into place as it comes in; else it only fades in.
        bool rises = true;
        friend bool operator==(const Welcome&, const Welcome&) = default;
    };

    virtual ~MainWindowView() = default;

    // The band's fills for a band of the given width, asked each time it is drawn; setting
    // them again redraws the band. No fills: the band shows the window's own background.
    virtual void setBand(std::function<std::vector<Fill>(double width)> fills) = 0;
    // 28, or 0 while the main window is in full screen.
    virtual void setBandHeight(double height) = 0;
    // Called as a window of the program goes into full screen or out of it (`fullScreen`: now),
    // with its identifier, none for a window without one; a main window when it is made, too.
    virtual void setFullScreenObserver(
        std::function<void(const std::optional<std::string>& window, bool fullScreen)> observer) = 0;
    // The appearance of the program's windows: forced dark or light, or none to follow the desktop.
    virtual void setAppearance(std::optional<bool> dark) = 0;
    // Whether the desktop's own appearance, whatever is forced, is dark.
    [[nodiscard]] virtual bool desktopDark() const = 0;
    // Runs when the desktop's own appearance changes while the program runs.
    virtual void setDesktopAppearanceObserver(std::function<void()> changed) = 0;
    virtual void showLoading(const Loading& loading) = 0;
    // `tryAgain`: the button's action, also the Return key's.
    virtual void showOffline(const Offline& offline, std::function<void()> tryAgain) = 0;
    virtual void showPage() = 0;
    // Over everything: the title "Talvor Planner *for* Linux", the subtitle and the button, whose
    // action (also the Return key's) is `dismiss`.
    virtual void showWelcome(const Welcome& welcome, std::function<void()> dismiss) = 0;
    virtual void hideWelcome() = 0;
    // Whether the desktop asks for animations to be left out.
    [[nodiscard]] virtual bool reduceMotion() const = 0;
};

}  // namespace talvor
