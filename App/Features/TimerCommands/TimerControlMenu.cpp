/*
 * Rebuilds the status item's timer entries from the page's snapshot. Each refresh derives the feed
 * from the snapshot and the clock, lets items turn it into entries, appends the caller's extra
 * ones and replaces the whole menu. Choosing a timer entry only opens a link; its text changes at
 * a later refresh.
 */
#include "App/Features/TimerCommands/TimerControlMenu.h"

#include <limits>
#include <string_view>

#include "App/Features/Mirrors/WidgetFeed.h"

namespace talvor {

namespace {

constexpr std::string_view kTimerURL = "talvorplanner://timer/";

}  // namespace

TimerControlMenu::TimerControlMenu(Services services) : services_(std::move(services)) {
    services_.web.snapshot.observe([this] { refresh(); });
    refresh();
}

std::vector<MenuItem> TimerControlMenu::items(const std::optional<WidgetData>& feed,
                                              const StudyTimerControl::Value& value,
                                              const std::function<void(const std::string& url)>& open) {
    // Each entry takes its own copy of open, because the reference is only good for this call
    // while the menu keeps the entries.
    auto opens = [&open](std::string command) { return [open, url = std::string(kTimerURL) + command] { open(url); }; };
    std::vector<MenuItem> items{{value.text, false, false, nullptr}};
    if (!feed || !feed->signedIn || !feed->timer) return items;
    items.push_back({value.running ? "Pause" : "Start", true, false, opens(value.running ? "off" : "on")});
    // Presets only before a run has started, less the one the ready run already has.
    const WidgetData::Timer& timer = *feed->timer;
    const std::string_view state(timer.state);
    if (timer.ringing || state == "running" || state == "paused") return items;
    for (const std::int64_t minutes : timer.presets) {
        // A preset is the page's number: one past a 64-bit count of seconds is no run's length.
        constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max() / 60;
        // The bound keeps minutes * 60 from overflowing; a preset beyond it skips the comparison
        // and is still listed. With a total of 1500 seconds, the 25 minute preset is left out.
        if (minutes <= kMost && minutes >= -kMost && minutes * 60 == wholeSeconds(timer.total)) continue;
        items.push_back(
            {std::to_string(minutes) + " min", true, false, opens("start?mins=" + std::to_string(minutes))});
    }
    return items;
}

void TimerControlMenu::refresh() {
    const double now = since1970::seconds(services_.clock.now());
    const std::optional<WidgetData> feed = WidgetFeed::makeTimer(services_.web.snapshot.get(), now);
    std::vector<MenuItem> entries =
        items(feed, StudyTimerControl::value(feed, services_.locale, services_.zone), services_.open);
    if (services_.more) {
        std::vector<MenuItem> more = services_.more();
        // No separator when there is nothing to put below it.
        if (!more.empty()) entries.push_back({"", true, true, nullptr});
        for (MenuItem& item : more) entries.push_back(std::move(item));
    }
    services_.item.setMenuItems(std::move(entries));
}

}  // namespace talvor
