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

// The main window's content: the title band in the page's colours, and over the web view the
// loading screen while the page loads, the offline screen while it cannot be reached. Each
// screen runs its task while it is up; a new screen starts afresh. Main loop only.
class MainWindow {
public:
    MainWindow(WebController& web, MainWindowView& view, Welcome& welcome, std::string productionHost);
    ~MainWindow();

private:
    void stateChanged();
    void drawLoading();
    void welcomeChanged();

    WebController& web_;
    MainWindowView& view_;
    Welcome& welcome_;
    std::string productionHost_;
    std::optional<LoadState::Kind> showing_;
    std::shared_ptr<Observed<LoadingScreen::Flags>> loading_;
    std::optional<morvane::TaskHandle<void>> screenTask_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace talvor
