/*
 * Turns the latest snapshot facts into a badge count and a list of menu rows for the dock tile.
 * The tile pulls the menu through a callback set at construction, while update pushes the badge
 * and announces that the menu has changed. Both start from the same stored facts, and both treat a
 * missing, signed-out or locked snapshot as nothing to show. Rows carry their own actions, which
 * run page scripts or call the services after the menu has been built.
 */
#include "App/Features/Dock/DockFeatures.h"

#include "App/Services/MacSettings.h"
#include "App/Timer/StudyTimer.h"
#include "App/Timer/TimerScripts.h"
#include "Platform/Clock.h"
#include "Platform/LocalDays.h"
#include "Shared/TimeTexts.h"

namespace talvor {

namespace {

using MenuItem = DockFeatures::MenuItem;

MenuItem separator() {
    return MenuItem{"", true, true, nullptr};
}

// The gate for badge and menu alike: a locked planner counts as unusable here even while signed
// in.
bool usable(const std::optional<PlannerSnapshot>& snapshot) {
    return snapshot && snapshot->signedIn && !snapshot->locked;
}

}  // namespace

DockFeatures::DockFeatures(Services services) : services_(std::move(services)) {
    // The callback holds this object's address, so the tile must not ask for a menu after the
    // object is gone. The parameter has been moved from by now, hence services_.
    services_.tile.setMenuSource([this] { return menu(); });
}

void DockFeatures::update(const SnapshotFacts& facts) {
    // Stored first, since applyBadge and any menu request that menuChanged brings on read facts_.
    facts_ = facts;
    applyBadge();
    services_.tile.menuChanged();
}

const std::optional<PlannerSnapshot>& DockFeatures::snapshot() const {
    // A lasting empty value, so that a reference can be returned before the first update.
    static const std::optional<PlannerSnapshot> none;
    return facts_ ? facts_->snapshot() : none;
}

void DockFeatures::applyBadge() {
    // An unusable snapshot counts as 0, which leaves the label empty and so clears an earlier
    // badge.
    const std::int64_t count = usable(snapshot()) ? snapshot()->dueToday : 0;
    std::optional<std::string> label;
    if (MacSettings::dockBadge(services_.defaults) && count >= 1) label = std::to_string(count);
    services_.tile.setBadgeLabel(std::move(label));
}

std::string DockFeatures::nextSessionTitle(const PlannerSnapshot::NextSession& session, Instant now,
                                           const icu::TimeZone& zone) {
    std::string title = "Start Next Session: " + std::string(session.title);
    // The start is in minutes from midnight: 870 gives 14 and 30. Division rounds toward zero, so
    // -30 gives hour 0 and minute -30, which is why the minute is tested too.
    const std::int64_t hour = session.start / 60, minute = session.start % 60;
    // Like setting the hour and minute of today: a time outside the day forms none.
    if (hour < 0 || hour > 23 || minute < 0) return title;
    const double start = LocalDays::atWallTime(since1970::seconds(now), hour, minute, zone);
    // The start is in seconds while shortTime is given milliseconds.
    if (since1970::instantAtSeconds(start))
        title += " (" + TimeTexts::shortTime(start * 1000, icu::Locale::getDefault(), zone) + ")";
    return title;
}

std::vector<MenuItem> DockFeatures::menu() const {
    std::vector<MenuItem> items;
    const Services& services = services_;
    WebController& web = services.web;
    if (!usable(snapshot())) {
        items.push_back({"Open Planner", true, false, services.showMainWindow});
        return items;
    }
    // These references last only for this call, because the next update replaces facts_. Actions
    // therefore copy the ids and scripts they need.
    const PlannerSnapshot& s = *snapshot();
    const PlannerSnapshot::Timer& timer = s.timer;
    auto call = [&web](std::string script) { return [&web, script] { web.callIfReady(script); }; };

    if (timer.ringing) {
        items.push_back({"Stop Alarm", true, false, call(TimerScripts::kStopAlarm)});
        if (timer.canMore) items.push_back({"Five More Minutes", true, false, call(TimerScripts::kMore)});
    }
    const std::string_view state = timer.state;
    if (state == "running") {
        const std::string left = StudyTimer::clockText(s.secondsLeft(services.clock.now()));
        items.push_back({"Pause Timer (" + left + " left)", true, false, call(TimerScripts::kToggle)});
        items.push_back({"End Timer", true, false, call(TimerScripts::kEnd)});
    } else if (state == "paused") {
        items.push_back({"Resume Timer", true, false, call(TimerScripts::kToggle)});
        items.push_back({"End Timer", true, false, call(TimerScripts::kEnd)});
    } else {
        // While the alarm rings the next session is held back, but the presets below are still
        // offered.
        if (!timer.ringing && s.nextSession) {
            items.push_back({nextSessionTitle(*s.nextSession, services.clock.now(), facts_->zone()), true, false,
                             [start = services.startNextSession] {
                                 if (start) morvane::spawn(start());
                             }});
            items.push_back(separator());
        }
        for (const PlannerSnapshot::Preset& preset : s.presets)
            items.push_back({"Start " + std::to_string(preset.mins) + "-Minute Timer", true, false,
                             call(StudyTimer::presetScript(preset.mins, s.presets))});
        if (s.presets.empty()) items.push_back({"Start Timer", true, false, call(TimerScripts::kToggle)});
    }

    items.push_back(separator());
    items.push_back({"Quick Add\u2026", true, false, services.quickAdd});
    // The title is fixed when the menu is built, but the action asks again when chosen, so it acts
    // on the panel's state at that moment.
    items.push_back({services.floatingTimerVisible() ? "Hide Floating Timer" : "Show Floating Timer", true, false,
                     [visible = services.floatingTimerVisible, hide = services.hideFloatingTimer,
                      show = services.showFloatingTimer] {
                         if (visible()) {
                             hide();
                         } else {
                             show();
                         }
                     }});
    if (s.dueToday <= 0) return items;
    items.push_back(separator());
    items.push_back(
        {s.dueToday == 1 ? "1 due today" : std::to_string(s.dueToday) + " due today", false, false, nullptr});
    // Today's bounds in the facts' zone, once for every due date: the list may be long.
    const double now = since1970::seconds(services.clock.now());
    // Due moments count from the start of today up to, but not including, the start of tomorrow.
    const double today = LocalDays::startOfDay(now, facts_->zone());
    const double tomorrow = LocalDays::startOfDayAfter(now, 1, facts_->zone());
    int listed = 0;
    // The index pairs each item with its due date, so both must keep the same order. At most five
    // rows are listed, so 8 due today still gives five.
    for (std::size_t at = 0; at < s.items.size() && listed < 5; ++at) {
        const std::optional<SnapshotFacts::Due>& due = facts_->due(at);
        if (!due || since1970::seconds(due->at) < today || since1970::seconds(due->at) >= tomorrow) continue;
        const PlannerSnapshot::Item& item = s.items[at];
        items.push_back({item.title, true, false, [show = services.showMainWindow, &web, id = std::string(item.id)] {
                             if (show) show();
                             web.openAssignment(id);
                         }});
        ++listed;
    }
    return items;
}

}  // namespace talvor
