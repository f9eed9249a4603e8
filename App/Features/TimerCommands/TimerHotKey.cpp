#include "App/Features/TimerCommands/TimerHotKey.h"

#include <algorithm>
#include "Platform/Palette.h"

namespace talvor {

namespace {

using Duration = morvane::MainLoop::Duration;

constexpr Duration kShown{1400};
constexpr Duration kFade{300};
constexpr Duration kFadeStep{20};  // 15 steps: the last lands exactly on the fade's end
constexpr double kAboveBottom = 120;

}  // namespace

TimerHotKey::TimerHotKey(Services services) : services_(std::move(services)), loop_(morvane::MainLoop::current()) {}

TimerHotKey::~TimerHotKey() {
    if (hideWork_) loop_.cancel(*hideWork_);
    stopFade();
}

void TimerHotKey::install(HotKeys& keys) {
    keys.bind(kName, kKeys, [this] { keyReleased(); });
}

void TimerHotKey::keyReleased() {
    // Offline or still loading, the press waits for the page as the page's other calls do (the
    // offline screen's reloads among them); a page that is there but signed out beeps at once.
    // A second press meanwhile would toggle a second time once the page is back: it is the same
    // wish, already on its way.
    if (waiting_) return;
    if (!services_.web.callable(WebController::Needs::readyPage)) {
        waiting_ = true;
        display(view(kWaitingIcon, kWaitingTitle, std::nullopt, services_.panel.isDark()), true);
        morvane::spawn(toggleOnceReady(alive_));
        return;
    }
    toggle();
}

morvane::Task<void> TimerHotKey::toggleOnceReady(std::weak_ptr<int> alive) {
    co_await services_.web.waitUntilReady(WebController::kReadyWaitSeconds);
    if (alive.expired()) co_return;
    waiting_ = false;
    if (!services_.web.callable(WebController::Needs::readyPage)) {
        services_.beep.beep();
        show(kUnreachableIcon, kUnreachableTitle, kUnreachableDetail);
        co_return;
    }
    toggle();
}

void TimerHotKey::toggle() {
    const std::optional<TimerOutcome> outcome = StudyTimer::toggle(services_.web, services_.clock.now());
    if (!outcome) {
        services_.beep.beep();
        // A display that said the press waits goes as a shown one would.
        if (held_) {
            held_ = false;
            hide();
        }
        return;
    }
    show(outcome->icon, outcome->title, outcome->detail);
}

TimerHUDView TimerHotKey::view(const std::string& icon, const std::string& title,
                               const std::optional<std::string>& detail, bool dark) {
    TimerHUDView view;
    view.icon = icon;
    view.title = title;
    if (detail && !detail->empty()) view.detail = detail;
    view.dark = dark;
    view.iconColor = palette::indigoFor(dark);
    return view;
}

HUDPanel::Rect TimerHotKey::frame(const HUDPanel::Rect& workArea, HUDPanel::Size size) {
    const double bottom = workArea.y + workArea.height;
    return {workArea.x + workArea.width / 2 - size.width * 0.5, bottom - kAboveBottom - size.height, size.width,
            size.height};
}

void TimerHotKey::show(const std::string& icon, const std::string& title, const std::optional<std::string>& detail) {
    display(view(icon, title, detail, services_.panel.isDark()), false);
}

// `held`: the display stays until the next show, with no hide pending.
void TimerHotKey::display(const TimerHUDView& shown, bool held) {
    HUDPanel& panel = services_.panel;
    const HUDPanel::Size size = panel.setContent(shown);
    if (const std::optional<HUDPanel::Rect> area = panel.workArea()) panel.setFrame(frame(*area, size));
    if (hideWork_) loop_.cancel(*hideWork_);
    stopFade();  // setting the alpha ends a fade under way: it will not order the panel out
    panel.setAlpha(1);
    panel.orderFront();
    held_ = held;
    if (held) return;
    hideWork_ = loop_.after(kShown, [this] {
        hideWork_.reset();
        hide();
    });
}

void TimerHotKey::hide() {
    fadeStart_ = loop_.now();
    fade_ = loop_.every(kFadeStep, [this] { fadeStep(); });
}

void TimerHotKey::fadeStep() {
    const double done = std::min(1.0, static_cast<double>((loop_.now() - fadeStart_).count()) / kFade.count());
    services_.panel.setAlpha(1 - done);
    if (done < 1) return;
    stopFade();
    if (services_.panel.alpha() == 0) services_.panel.orderOut();
}

void TimerHotKey::stopFade() {
    if (fade_) loop_.cancel(*fade_);
    fade_.reset();
}

}  // namespace talvor
