#include "App/Window/MainWindow.h"

namespace talvor {

namespace {

MainWindowView::Color color(const CSSColor& css) {
    return {css.red, css.green, css.blue, css.alpha};
}

}  // namespace

MainWindow::MainWindow(WebController& web, MainWindowView& view, Welcome& welcome, std::string productionHost)
    : web_(web), view_(view), welcome_(welcome), productionHost_(std::move(productionHost)) {
    view_.setBand([this](double width) {
        std::vector<MainWindowView::Fill> fills;
        for (const TitleBand::Fill& fill : TitleBand::fills(web_.chrome.get(), width))
            fills.push_back({fill.x, fill.width, color(fill.color)});
        return fills;
    });
    // Observers cannot be removed: they check that the window is still there.
    std::weak_ptr<bool> alive = alive_;
    web_.state.observe([this, alive] {
        if (!alive.expired()) stateChanged();
    });
    web_.chrome.observe([this, alive] {
        if (!alive.expired() && showing_ == LoadState::Kind::loading) drawLoading();
    });
    welcome_.showing.observe([this, alive] {
        if (!alive.expired()) welcomeChanged();
    });
    stateChanged();
    welcomeChanged();
}

void MainWindow::welcomeChanged() {
    if (!welcome_.showing.get()) {
        view_.hideWelcome();
        return;
    }
    const bool dark = web_.chrome.get().dark;
    const double fill = dark ? 0.96 : 0.04;
    const MainWindowView::Color background = dark ? MainWindowView::Color{10 / 255.0, 10 / 255.0, 13 / 255.0, 1}
                                                  : MainWindowView::Color{250 / 255.0, 250 / 255.0, 251 / 255.0, 1};
    view_.showWelcome({background,
                       {fill, fill, fill, 1},
                       dark ? MainWindowView::Color{0, 0, 0, 1} : MainWindowView::Color{1, 1, 1, 1},
                       Welcome::kSubtitle,
                       Welcome::kButton},
                      [this] { welcome_.dismiss(); });
}

MainWindow::~MainWindow() {
    alive_.reset();
    if (screenTask_) screenTask_->cancel();
}

void MainWindow::stateChanged() {
    const LoadState::Kind kind = web_.state.get().kind;
    if (showing_ == kind) return;
    showing_ = kind;
    if (screenTask_) screenTask_->cancel();
    screenTask_.reset();
    loading_.reset();
    switch (kind) {
        case LoadState::Kind::ready:
            view_.showPage();
            break;
        case LoadState::Kind::loading: {
            loading_ = std::make_shared<Observed<LoadingScreen::Flags>>();
            std::weak_ptr<Observed<LoadingScreen::Flags>> flags = loading_;
            std::weak_ptr<bool> alive = alive_;
            // The task of a screen that went finishes on its own model, unseen.
            loading_->observe([this, flags, alive] {
                if (!alive.expired() && flags.lock() == loading_) drawLoading();
            });
            drawLoading();
            screenTask_ = morvane::spawn(LoadingScreen::reveal(loading_, view_.reduceMotion()));
            break;
        }
        case LoadState::Kind::offline:
            view_.showOffline(
                {OfflineScreen::kTitle, OfflineScreen::sentence(productionHost_), OfflineScreen::kTryAgain},
                [this] { web_.load(); });
            screenTask_ = morvane::spawn(OfflineScreen::retry(web_));
            break;
    }
}

void MainWindow::drawLoading() {
    const LoadingScreen::Colors colors = LoadingScreen::colors(web_.chrome.get().dark);
    const LoadingScreen::Flags& flags = loading_->get();
    view_.showLoading({color(colors.bg), color(colors.track), color(colors.primary), flags.shown, flags.barShown,
                       flags.slow, flags.breathe && flags.slide, LoadingScreen::kHint});
}

}  // namespace talvor
