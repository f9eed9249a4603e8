#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/MainWindowView.h"
#include "tests/support/services/CallLog.h"

namespace testsupport {

// Logs each screen it is asked to show: "screen loading shown bar slow moving", "screen offline <title>
// | <sentence> | <button>", "screen page", and the band's height and the appearance forced;
// `tryAgain` presses the offline screen's button.
class FakeMainWindowView final : public talvor::MainWindowView {
public:
    explicit FakeMainWindowView(CallLog& log) : log_(log) {}

    bool reduce = false;
    std::function<std::vector<Fill>(double width)> band;
    std::function<void()> tryAgain;
    Loading loading;

    void setBand(std::function<std::vector<Fill>(double width)> fills) override { band = std::move(fills); }
    void setBandHeight(double height) override { log_.add("band height " + std::to_string(int(height))); }
    void setFullScreenObserver(
        std::function<void(const std::optional<std::string>& window, bool fullScreen)> observer) override {
        fullScreen = std::move(observer);
    }
    void setAppearance(std::optional<bool> dark) override {
        log_.add(std::string("appearance ") + (!dark ? "desktop" : *dark ? "dark" : "light"));
    }
    bool desktopDark() const override { return desktopIsDark; }
    void setDesktopAppearanceObserver(std::function<void()> changed) override {
        desktopAppearanceChanged = std::move(changed);
    }
    // The desktop's appearance changing, as the desktop tells.
    std::function<void()> desktopAppearanceChanged;
    // A window of the program going into full screen or out of it, as the desktop tells.
    std::function<void(const std::optional<std::string>& window, bool fullScreen)> fullScreen;
    bool desktopIsDark = false;
    void showLoading(const Loading& shown) override {
        loading = shown;
        std::string line = "screen loading";
        if (shown.shown) line += " shown";
        if (shown.barShown) line += " bar";
        if (shown.slow) line += " slow";
        if (shown.moving) line += " moving";
        log_.add(line);
    }
    void showOffline(const Offline& offline, std::function<void()> action) override {
        tryAgain = std::move(action);
        log_.add("screen offline " + offline.title + " | " + offline.sentence + " | " + offline.button);
    }
    void showPage() override { log_.add("screen page"); }
    void showWelcome(const Welcome& shown, std::function<void()> action) override {
        welcome = shown;
        dismiss = std::move(action);
        log_.add("welcome " + shown.subtitle + " | " + shown.button);
    }
    void hideWelcome() override { log_.add("welcome hidden"); }
    Welcome welcome;
    std::function<void()> dismiss;
    bool reduceMotion() const override { return reduce; }

private:
    CallLog& log_;
};

}  // namespace testsupport
