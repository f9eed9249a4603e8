#pragma once

#include <memory>
#include <optional>
#include <string>

#include "App/Web/WebController.h"
#include "App/Window/Screens.h"
#include "App/Window/Welcome.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/MainWindowView.h"

namespace talvor {

// The main window's content: the title band in the page's colours (none in full screen; the
// screen's over a page not showing yet), and
// over the web view the loading screen while the page loads, the offline screen while it
// cannot be reached, the welcome over everything. Each screen runs its task while it is up; a
// new screen starts afresh. The page's theme "dark" or "light" forces the appearance; any
// other follows the desktop. Main loop only.
class MainWindow {
public:
    MainWindow(WebController& web, MainWindowView& view, Welcome& welcome);
    ~MainWindow();

    // Whether a window with this identifier (none: no window, or one without) is the main
    // window: its identifier contains "main".
    [[nodiscard]] static bool isMain(const std::optional<std::string>& identifier);
    // Whether the content shows dark: as the page's theme forces it, else as the desktop is.
    [[nodiscard]] bool dark() const;
    [[nodiscard]] bool fullScreen() const { return fullScreen_; }

private:
    void stateChanged();
    void chromeChanged();
    void drawBand();
    void drawLoading();
    void welcomeChanged();
    [[nodiscard]] Color welcomeBackground() const;

    WebController& web_;
    MainWindowView& view_;
    Welcome& welcome_;
    std::optional<LoadState::Kind> showing_;
    std::shared_ptr<Observed<LoadingScreen::Flags>> loading_;
    std::optional<morvane::TaskHandle<void>> screenTask_;
    std::optional<bool> forcedDark_;  // as last handed to the view
    bool fullScreen_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace talvor
