/*
 * Keeps one window's view in step with three observed values: the page's load state, its chrome
 * and the welcome flag. Each change runs its own handler, which hands the band's drawing over
 * afresh and then redraws the screens it touches; stateChanged also replaces the task that
 * animates the loading screen or retries while offline. Observer callbacks test a weak pointer to
 * alive_ first, because they can outlast the window.
 */
#include "App/Window/MainWindow.h"

namespace talvor {

namespace {

// Gives none for any other theme, the empty one included, so callers can tell "follow the desktop"
// from a forced light.
std::optional<bool> forcedDark(const std::string& theme) {
    if (theme == "dark") return true;
    if (theme == "light") return false;
    return std::nullopt;
}

}  // namespace

bool MainWindow::isMain(const std::optional<std::string>& identifier) {
    return identifier && identifier->find("main") != std::string::npos;
}

MainWindow::MainWindow(WebController& web, MainWindowView& view, Welcome& welcome)
    : web_(web), view_(view), welcome_(welcome) {
    // Observers cannot be removed: they check that the window is still there.
    std::weak_ptr<bool> alive = alive_;
    // Other windows (panels, the floating timer) leave the band as it is.
    view_.setFullScreenObserver([this, alive](const std::optional<std::string>& window, bool fullScreen) {
        if (alive.expired() || !isMain(window)) return;
        fullScreen_ = fullScreen;
        view_.setBandHeight(fullScreen ? 0 : TitleBand::kHeight);
    });
    web_.state.observe([this, alive] {
        if (!alive.expired()) stateChanged();
    });
    web_.chrome.observe([this, alive] {
        if (!alive.expired()) chromeChanged();
    });
    welcome_.showing.observe([this, alive] {
        if (!alive.expired()) welcomeChanged();
    });
    // The screens drawn in the desktop's colours follow its dark style as it changes.
    view_.setDesktopAppearanceObserver([this, alive] {
        if (!alive.expired()) chromeChanged();
    });
    // Chrome goes first, while showing_ is still empty, so it cannot reach drawLoading before
    // stateChanged has made loading_. The empty showing_ also makes the first stateChanged build a
    // screen, whatever the kind.
    chromeChanged();
    stateChanged();
    welcomeChanged();
}

MainWindow::~MainWindow() {
    // Expires the weak copies before the cancel, so flags that the ending loading task still sets
    // draw nothing on a window being destroyed.
    alive_.reset();
    if (screenTask_) screenTask_->cancel();
}

bool MainWindow::dark() const {
    return forcedDark(web_.chrome.get().theme).value_or(view_.desktopDark());
}

void MainWindow::chromeChanged() {
    const std::optional<bool> forced = forcedDark(web_.chrome.get().theme);
    // A change of the desktop's style arrives here too but leaves the forced value equal, so the
    // view gets no new appearance, only new drawings.
    if (forced != forcedDark_) {
        forcedDark_ = forced;
        view_.setAppearance(forced);
    }
    drawBand();
    if (showing_ == LoadState::Kind::loading) drawLoading();
    if (welcome_.showing.get()) welcomeChanged();
}

void MainWindow::drawBand() {
    std::weak_ptr<bool> alive = alive_;
    // The view gets a function, not finished fills: state, chrome and darkness are read when it is
    // called, for the width of that moment.
    view_.setBand([this, alive](double width) -> std::vector<MainWindowView::Fill> {
        if (alive.expired()) return {};
        // The welcome covers the whole window, the band's strip included.
        if (welcome_.showing.get()) return {{0, width, welcomeBackground()}};
        // Until the page shows, the band continues the screen over it: the loading screen's
        // colour, or the window's own background behind the offline screen.
        switch (web_.state.get().kind) {
            case LoadState::Kind::loading:
                return {{0, width, LoadingScreen::colors(dark()).bg}};
            case LoadState::Kind::offline:
                return {};
            case LoadState::Kind::ready:
                break;
        }
        return TitleBand::fills(web_.chrome.get(), width);
    });
}

// The same numbers as the bg of LoadingScreen::colors; change both together, or the welcome and
// the loading screen differ.
Color MainWindow::welcomeBackground() const {
    return dark() ? Color{10 / 255.0, 10 / 255.0, 13 / 255.0, 1} : Color{250 / 255.0, 250 / 255.0, 251 / 255.0, 1};
}

void MainWindow::welcomeChanged() {
    drawBand();
    if (!welcome_.showing.get()) {
        view_.hideWelcome();
        return;
    }
    const bool isDark = dark();
    const double fill = isDark ? 0.96 : 0.04;
    view_.showWelcome({welcomeBackground(),
                       {fill, fill, fill, 1},
                       isDark ? Color{0, 0, 0, 1} : Color{1, 1, 1, 1},
                       Welcome::kSubtitle,
                       Welcome::kButton,
                       !view_.reduceMotion()},
                      [this] { welcome_.dismiss(); });
}

void MainWindow::stateChanged() {
    const LoadState::Kind kind = web_.state.get().kind;
    // A change of the reason alone ends here, so an offline screen keeps its running 10 s wait.
    if (showing_ == kind) return;
    showing_ = kind;
    drawBand();
    if (screenTask_) screenTask_->cancel();
    screenTask_.reset();
    loading_.reset();
    switch (kind) {
        case LoadState::Kind::ready:
            view_.showPage();
            break;
        case LoadState::Kind::loading: {
            loading_ = std::make_shared<Observed<LoadingScreen::Flags>>();
            // Held weakly because the model stores this observer: a shared pointer inside it would
            // keep the model alive for good.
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
                {OfflineScreen::kTitle, OfflineScreen::sentence(web_.siteURL()), OfflineScreen::kTryAgain},
                [this] { web_.load(); });
            screenTask_ = morvane::spawn(OfflineScreen::retry(web_));
            break;
    }
}

// Needs loading_ to be set, which holds only while showing_ is loading.
void MainWindow::drawLoading() {
    const LoadingScreen::Colors colors = LoadingScreen::colors(dark());
    const LoadingScreen::Flags& flags = loading_->get();
    view_.showLoading({colors.bg, colors.track, colors.primary, flags.shown, flags.barShown, flags.slow,
                       flags.breathe && flags.slide, LoadingScreen::kHint});
}

}  // namespace talvor
