#include "Platform/MainWindowMotion.h"

namespace talvor {

namespace {

using motion::kEaseOut;
using motion::Timing;

constexpr Timing kScreenLeaves{0.25, kEaseOut};
constexpr Timing kLoadingAppears{0.2, kEaseOut}, kBarAppears{0.2, kEaseOut}, kHintAppears{0.3, kEaseOut};
constexpr Timing kWelcomeEnters{0.5, kEaseOut, 0.1}, kWelcomeLeaves{0.3, kEaseOut};
constexpr double kHeadingRise = 8;

// The logo swells to 1.03 and back, 1.4 s a breath; the highlight sweeps left to right every 1.1 s.
constexpr motion::Loop kBreathe{0.7, motion::kEaseInOut, true};
constexpr double kBreathScale = 0.03;
constexpr motion::Loop kSweep{1.1, {0.45, 0, 0.55, 1}, false};

double opacity(bool shown) {
    return shown ? 1 : 0;
}

}  // namespace

void MainWindowMotion::showLoading(const MainWindowView::Loading& loading, double now) {
    if (screen_ != Screen::loading) {
        // A new loading screen starts with its bar and hint unseen.
        bar_.jump(0);
        hint_.jump(0);
        moving_ = false;
    }
    screen_ = Screen::loading;
    ground_.jump(1);
    loading_.to(opacity(loading.shown), now, loading.shown ? kLoadingAppears : kScreenLeaves);
    bar_.to(opacity(loading.barShown), now, kBarAppears);
    hint_.to(opacity(loading.slow), now, kHintAppears);
    offline_.to(0, now, kScreenLeaves);
    if (loading.moving && !moving_) movingSince_ = now;
    moving_ = loading.moving;
}

void MainWindowMotion::showOffline(double now) {
    screen_ = Screen::offline;
    ground_.to(0, now, kScreenLeaves);
    loading_.to(0, now, kScreenLeaves);
    offline_.to(1, now, kScreenLeaves);
}

void MainWindowMotion::showPage(double now) {
    screen_ = Screen::page;
    ground_.to(0, now, kScreenLeaves);
    loading_.to(0, now, kScreenLeaves);
    offline_.to(0, now, kScreenLeaves);
}

void MainWindowMotion::showWelcome(bool rises, double now) {
    rises_ = rises;
    if (welcome_.target() == 1) return;
    // It covers the window at once; what it holds comes in.
    welcome_.jump(1);
    enterWelcome(now);
}

void MainWindowMotion::hideWelcome(double now) {
    welcome_.to(0, now, kWelcomeLeaves);
}

void MainWindowMotion::windowMade(double now) {
    for (motion::Transition* screen : {&ground_, &loading_, &bar_, &hint_, &offline_, &welcome_})
        screen->jump(screen->target());
    if (welcome_.target() == 1) enterWelcome(now);
}

void MainWindowMotion::enterWelcome(double now) {
    welcomeContent_.jump(0);
    welcomeContent_.to(1, now, kWelcomeEnters);
}

MainWindowMotion::Frame MainWindowMotion::at(double now) const {
    Frame frame;
    frame.ground = ground_.at(now);
    frame.loading = loading_.at(now);
    frame.bar = bar_.at(now);
    frame.hint = hint_.at(now);
    frame.offline = offline_.at(now);
    frame.welcome = welcome_.at(now);
    frame.welcomeContent = welcomeContent_.at(now);
    frame.headingDrop = rises_ ? kHeadingRise * (1 - frame.welcomeContent) : 0;
    if (moving_) {
        frame.logoScale = 1 + kBreathScale * kBreathe.at(now - movingSince_);
        frame.highlight = -kHighlight + (kTrack + kHighlight) * kSweep.at(now - movingSince_);
    }
    return frame;
}

bool MainWindowMotion::settled(double now) const {
    // The loading screen moves for as long as it is seen, fading in and out included; unseen
    // (its first 0.4 s) it asks for no frames.
    if (moving_ && (loading_.target() > 0 || !loading_.settled(now))) return false;
    for (const motion::Transition* each : {&ground_, &loading_, &bar_, &hint_, &offline_, &welcome_, &welcomeContent_})
        if (!each->settled(now)) return false;
    return true;
}

}  // namespace talvor
