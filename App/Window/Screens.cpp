/*
 * Computes what the window's band and screens show and runs their timed parts as coroutines.
 * reveal only changes flags on a shared model and leaves the drawing to its observer, while retry
 * drives the web controller itself.
 */
#include "App/Window/Screens.h"

#include <cmath>

#include "Morvane/Logic/WebURL/WebURL.h"
#include "Morvane/Runtime/Sleep.h"

namespace talvor {

namespace {

constexpr Color rgb(double red, double green, double blue) {
    return {red / 255, green / 255, blue / 255, 1};
}

using Duration = morvane::MainLoop::Duration;

}  // namespace

std::vector<TitleBand::Fill> TitleBand::fills(const Chrome& chrome, double width) {
    std::vector<Fill> out{{0, width, chrome.mainBg}};
    // As the smaller of two numbers is taken where the band was first drawn: a NaN sidebar
    // width loses to the band's width.
    const double sidebar = chrome.sidebarWidth < width ? chrome.sidebarWidth : width;
    // Written as a negation so that NaN, from a NaN band width, also stops here, as do zero and
    // negative widths. With width 800 and sidebar 240, the fills cover 0 to 800, 0 to 240 and 239
    // to 240.
    if (!(sidebar > 0)) return out;
    out.push_back({0, sidebar, chrome.sidebarBg});
    out.push_back({sidebar - 1, 1, chrome.sidebarBorder});
    return out;
}

LoadingScreen::Colors LoadingScreen::colors(bool dark) {
    if (dark) return {rgb(10, 10, 13), rgb(40, 40, 47), rgb(139, 134, 255)};
    return {rgb(250, 250, 251), rgb(236, 236, 240), rgb(79, 70, 229)};
}

morvane::Task<void> LoadingScreen::reveal(std::shared_ptr<Observed<Flags>> flags, bool reduceMotion) {
    auto set = [&flags](auto change) {
        Flags now = flags->get();
        change(now);
        flags->set(now);
    };
    if (!reduceMotion) set([](Flags& f) { f.breathe = f.slide = true; });
    co_await morvane::sleep(Duration(400));
    set([](Flags& f) { f.shown = true; });
    co_await morvane::sleep(Duration(200));
    set([](Flags& f) { f.barShown = true; });
    co_await morvane::sleep(Duration(5400));
    set([](Flags& f) { f.slow = true; });
}

std::string OfflineScreen::sentence(std::string_view siteURL) {
    const auto site = morvane::WebURL::parse(siteURL);
    // An address that does not parse, or has no host, is shown whole.
    const std::string host = site && !site->hostname().empty() ? site->hostname() : std::string(siteURL);
    return "Talvor Planner opens as soon as this computer can reach " + host + ".";
}

morvane::Task<void> OfflineScreen::retry(WebController& web) {
    for (;;) {
        const bool slept = co_await morvane::sleep(Duration(10'000));
        // Checked after the wait, since the page may have loaded or begun loading meanwhile.
        if (web.state.get().kind != LoadState::Kind::offline) co_return;
        web.load();
        // Later sleeps of a cancelled task would end at once too, so looping on would load without
        // pause.
        if (!slept) co_return;
    }
}

}  // namespace talvor
