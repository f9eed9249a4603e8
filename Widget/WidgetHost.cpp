/*
 * Keeps the desktop widgets current: it holds one timeline per kind shown, picks the entry that
 * fits the clock, hands its view to the draw callback and sets a timer for the next moment
 * something may change. Requests, feed events and that timer can lead to reloadKind(), which
 * remakes a timeline and notes the feed text it was made from; drawing and then schedule() follow.
 * Drawing comes before scheduling because it finds out whether a live countdown shows, which
 * decides how soon to wake. A failed button takes a shorter path that leaves the timelines alone.
 */
#include "Widget/WidgetHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ranges>

#include "Platform/LocalDays.h"
#include "Widget/DueTodayWidgetBody.h"
#include "Widget/PlannerWidgets.h"
#include "Widget/ScheduleWidgetBody.h"
#include "Widget/StreakWidgetBody.h"
#include "Widget/TimerWidgetBody.h"
#include "Widget/WidgetLayout.h"

namespace talvor {
namespace {

// The Schedule widget's header takes this much of its content's height.
constexpr double kScheduleHeader = 20;

// The last entry dated at or before now, which relies on the entries being in date order. With
// dates 10, 20 and 30, now = 25 gives the entry of 20, and now = 5 gives that of 10, since the
// first entry stands in until its date comes. Null means no timeline or an empty one. The pointer
// leads into the timeline, so it must be used before a reload replaces that.
template <class Entry>
const Entry* current(const std::optional<Timeline<Entry>>& timeline, double now) {
    if (!timeline || timeline->entries.empty()) return nullptr;
    const Entry* out = &timeline->entries.front();
    for (const Entry& entry : timeline->entries)
        if (entry.date <= now) out = &entry;
    return out;
}

template <class Entry>
std::vector<double> dates(const std::optional<Timeline<Entry>>& timeline) {
    std::vector<double> out;
    if (timeline)
        for (const Entry& entry : timeline->entries) out.push_back(entry.date);
    return out;
}

// Turns a reload policy into a moment: the policy's own date, or the date of the last entry for
// `atEnd`. An `atEnd` timeline without entries has no such date and so never comes due by itself.
template <class Entry>
std::optional<double> reloadOf(const std::optional<Timeline<Entry>>& timeline) {
    if (!timeline) return std::nullopt;
    switch (timeline->policy.kind) {
        case ReloadPolicy::Kind::after:
            return timeline->policy.date;
        case ReloadPolicy::Kind::atEnd:
            if (timeline->entries.empty()) return std::nullopt;
            return timeline->entries.back().date;
        case ReloadPolicy::Kind::never:
            break;
    }
    return std::nullopt;
}

// Looks through the whole tree, as the node that counts may sit deep inside stacks. One interval
// anywhere is enough to have the host wake every second.
bool isLive(const ViewNode& node) {
    if (node.interval) return true;
    return std::any_of(node.children.begin(), node.children.end(), isLive);
}

// What a widget shows in place of its view after one of its buttons failed.
WidgetView failureView(const std::string& words) {
    using nodes::text;
    ViewNode said = text(words, "system 13 semibold");
    said.lineLimit = 2;
    WidgetView view;
    view.root =
        nodes::stack(ViewNode::Kind::vstack, "leading", 6,
                     {std::move(said), text("Nothing was changed. Try again in a moment.", "caption", "secondary")});
    // Filling both ways gives the column the whole content area; aligned to the leading edge, its
    // words then start at the top left.
    view.root.fillsWidth = view.root.fillsHeight = true;
    return view;
}

// The gate for show(). The per-kind lookups below take whatever kind they do not test for as the
// study timer, so a foreign kind in `shown_` would be drawn as one. A new kind needs adding here
// and in view(), entryDates() and reloadDate().
bool isOurs(std::string_view kind) {
    return kind == PlannerWidgets::kDueToday || kind == PlannerWidgets::kSchedule || kind == PlannerWidgets::kStreak ||
           kind == PlannerWidgets::kStudyTimer;
}

}  // namespace

// `timelines_` is built from the member, as the parameter has been moved from by then; this needs
// `services_` to stay declared first.
WidgetHost::WidgetHost(Services services)
    : services_(std::move(services)), timelines_(services_.environment, services_.debug) {}

// Both callbacks hold `this`, so a pending one must not outlive the host. One that has run cleared
// its id first and is not cancelled here.
WidgetHost::~WidgetHost() {
    if (timer_) services_.loop.cancel(*timer_);
    if (settle_) services_.loop.cancel(*settle_);
}

void WidgetHost::show(std::vector<ShownWidget> widgets) {
    std::erase_if(widgets, [](const ShownWidget& widget) { return !isOurs(widget.kind); });
    shown_ = std::move(widgets);
    reloadAll();
}

void WidgetHost::reload(std::string_view kinds) {
    // These are views into `kinds`, good for the length of this call. Two spaces in a row give an
    // empty word, which matches no widget and drops out.
    std::vector<std::string_view> named;
    for (const auto word : std::views::split(kinds, ' ')) {
        const std::string_view kind(word.begin(), word.end());
        const bool shown =
            std::any_of(shown_.begin(), shown_.end(), [&](const ShownWidget& widget) { return widget.kind == kind; });
        if (shown && std::find(named.begin(), named.end(), kind) == named.end()) named.push_back(kind);
    }
    // Tested in this order, a request that names nothing on show does not touch the feed's file.
    if (named.empty() || feedIsDamaged()) return;
    reloadShown(named);
}

void WidgetHost::feedChanged() {
    // The first event starts the wait and later ones within it are absorbed without prolonging it:
    // events at 0, 50 and 150 ms lead to one check at 200 ms.
    if (settle_) return;
    settle_ = services_.loop.after(kFeedSettle, [this] {
        // Cleared before the work, so that an event arriving from here on can start a wait of its
        // own.
        settle_.reset();
        if (feedIsDamaged()) return;
        const FeedStamp feed = feedStamp();
        std::vector<std::string_view> stale;
        for (const ShownWidget& widget : shown_) {
            const auto read = read_.find(widget.kind);
            // A kind with no record differs from one whose record is an empty stamp: the latter
            // was read while the feed gave no text, and stays current as long as that is so.
            const bool current = read != read_.end() && read->second == feed;
            if (!current && std::find(stale.begin(), stale.end(), widget.kind) == stale.end())
                stale.push_back(widget.kind);
        }
        if (!stale.empty()) reloadShown(stale);
    });
}

void WidgetHost::reloadShown(const std::vector<std::string_view>& kinds) {
    // The stamp is taken before the timelines read the feed. Should the file change in between,
    // the older stamp is recorded and the next check reloads once too often; taken afterwards, it
    // could mark a timeline made from old text as current.
    const FeedStamp feed = feedStamp();
    for (const std::string_view kind : kinds) reloadKind(kind, feed);
    // Only those kinds changed: the others keep their drawing, and a live countdown its second.
    for (const ShownWidget& widget : shown_) {
        if (std::find(kinds.begin(), kinds.end(), widget.kind) == kinds.end()) continue;
        const WidgetView view = this->view(widget);
        // Only added to here, since a widget left out of this round may still be counting.
        // drawAll() is what clears it.
        live_ = live_ || isLive(view.root);
        if (services_.draw) services_.draw(widget, view);
    }
    schedule();
}

WidgetHost::FeedStamp WidgetHost::feedStamp() const {
    const std::optional<std::string> text = WidgetData::text(services_.environment.support);
    if (!text) return std::nullopt;
    // Comparable within one run of the program only, which is enough as `read_` lives in memory.
    return std::hash<std::string>{}(*text);
}

bool WidgetHost::feedIsDamaged() {
    const std::filesystem::path feed = WidgetData::file(services_.environment.support);
    std::error_code error;
    // Looks at the path itself without following a link, so a link that leads nowhere counts as
    // there.
    const bool there = std::filesystem::symlink_status(feed, error).type() != std::filesystem::file_type::not_found;
    // An error in looking, such as a folder that may not be searched, is not taken for a damaged
    // feed.
    const bool damaged = there && !error && !WidgetData::load(services_.environment.support);
    // `damaged_` still holds the previous answer here, so the line is written on the change from
    // readable to damaged and again after a readable spell.
    if (damaged && !damaged_ && services_.warn)
        services_.warn("widgets: " + feed.string() +
                       " is not a feed (not JSON, too large or not a plain file); the widgets keep their last drawing");
    damaged_ = damaged;
    return damaged;
}

void WidgetHost::reloadAll() {
    // Asked before anything is touched: the timelines, their stamps and the drawings then stay as
    // they were.
    if (feedIsDamaged()) return;
    std::vector<std::string> kinds;
    for (const ShownWidget& widget : shown_)
        if (std::find(kinds.begin(), kinds.end(), widget.kind) == kinds.end()) kinds.push_back(widget.kind);
    const FeedStamp feed = feedStamp();
    for (const std::string& kind : kinds) reloadKind(kind, feed);
    drawAll();
}

// Callers take the stamp before calling, and the timeline and its stamp are replaced together so
// that feedChanged() can trust the pair.
void WidgetHost::reloadKind(std::string_view kind, FeedStamp feed) {
    timelines_.reloadTimelines({kind});
    read_.insert_or_assign(std::string(kind), feed);
}

void WidgetHost::intentFailed(std::string_view kind, std::string_view intent) {
    const auto shown =
        std::find_if(shown_.begin(), shown_.end(), [&](const ShownWidget& widget) { return widget.kind == kind; });
    if (shown == shown_.end()) return;
    const std::string words = intent == "TickOffIntent"    ? "Couldn\u2019t tick that off"
                              : intent == "UndoTickIntent" ? "Couldn\u2019t undo the tick"
                                                           : "That didn\u2019t work";
    // A second failure of the same kind replaces the words and starts the time again. Failing at
    // 100 it shows until 108: view() tests `now < until` and wake() drops what has `until <= now`,
    // so at 108 exactly the usual view is back.
    failures_.insert_or_assign(std::string(kind), Failure{words, services_.environment.now() + kFailureShown});
    if (services_.draw) services_.draw(*shown, view(*shown));
    schedule();
}

WidgetView WidgetHost::view(const ShownWidget& widget) const {
    const double now = services_.environment.now();
    // A failure hides the timeline's view for its time. An expired one may still be in the map, as
    // this method removes nothing, hence the test of the time.
    if (const auto failure = failures_.find(widget.kind); failure != failures_.end() && now < failure->second.until)
        return failureView(failure->second.words);
    const icu::TimeZone& zone = *services_.environment.zone;
    const double height = familySize(widget.family).height - 2 * kWidgetMargin;
    if (widget.kind == PlannerWidgets::kDueToday) {
        // Where there is no entry to show, each kind gets one dated now that carries no data, so a
        // view can be made before the first timeline exists.
        const DueEntry* entry = current(timelines_.dueToday(), now);
        return dueTodayWidgetView(entry ? *entry : DueEntry{now, std::nullopt, std::nullopt}, widget.family, height,
                                  services_.locale, zone);
    }
    if (widget.kind == PlannerWidgets::kSchedule) {
        const ScheduleEntry* entry = current(timelines_.schedule(), now);
        return scheduleWidgetView(entry ? *entry : ScheduleEntry{now, std::nullopt},
                                  {widget.family, RenderingMode::fullColor, height - kScheduleHeader, now},
                                  services_.locale, zone);
    }
    if (widget.kind == PlannerWidgets::kStreak) {
        const StreakEntry* entry = current(timelines_.streak(), now);
        return streakWidgetView(entry ? *entry : StreakEntry{now, std::nullopt}, widget.family,
                                RenderingMode::fullColor, services_.locale, zone);
    }
    const TimerEntry* entry = current(timelines_.studyTimer(), now);
    return timerWidgetView(entry ? *entry : TimerEntry{now, std::nullopt}, widget.family);
}

std::vector<double> WidgetHost::entryDates(std::string_view kind) const {
    if (kind == PlannerWidgets::kDueToday) return dates(timelines_.dueToday());
    if (kind == PlannerWidgets::kSchedule) return dates(timelines_.schedule());
    if (kind == PlannerWidgets::kStreak) return dates(timelines_.streak());
    return dates(timelines_.studyTimer());
}

std::optional<double> WidgetHost::reloadDate(std::string_view kind) const {
    if (kind == PlannerWidgets::kDueToday) return reloadOf(timelines_.dueToday());
    if (kind == PlannerWidgets::kSchedule) return reloadOf(timelines_.schedule());
    if (kind == PlannerWidgets::kStreak) return reloadOf(timelines_.streak());
    return reloadOf(timelines_.studyTimer());
}

// The earliest of several candidates, starting from the end of the local day, so there is an
// answer whenever a widget is shown. It reads `live_`, and is therefore right only once the
// widgets have been drawn.
std::optional<double> WidgetHost::nextWake() const {
    if (shown_.empty()) return std::nullopt;
    const double now = services_.environment.now();
    // The local day's end: the views count days even where a timeline has no entry there.
    double wake = LocalDays::startOfDayAfter(now, 1, *services_.environment.zone);
    // The next whole second: 100.4 gives 101, and 101 exactly gives 102, so a wake on the second
    // does not ask for itself again.
    if (live_) wake = std::min(wake, std::floor(now) + 1);
    for (const ShownWidget& widget : shown_) {
        for (const double date : entryDates(widget.kind))
            if (date > now) wake = std::min(wake, date);
        // Entry dates gone by are skipped, as their entry already shows, but an overdue reload
        // still has to happen and is moved up to now.
        if (const std::optional<double> reload = reloadDate(widget.kind)) wake = std::min(wake, std::max(*reload, now));
    }
    for (const auto& [kind, failure] : failures_)
        if (failure.until > now) wake = std::min(wake, failure.until);
    return wake;
}

void WidgetHost::drawAll() {
    // Noted at drawing time for wake() to compare with; `live_` is rebuilt from nothing, so a
    // countdown that ended stops the wakes by the second.
    day_ = LocalDays::startOfDay(services_.environment.now(), *services_.environment.zone);
    live_ = false;
    for (const ShownWidget& widget : shown_) {
        const WidgetView view = this->view(widget);
        live_ = live_ || isLive(view.root);
        if (services_.draw) services_.draw(widget, view);
    }
    schedule();
}

void WidgetHost::schedule() {
    // One wake is pending at most. Without the cancel, each redraw would leave another timer
    // running beside the new one.
    if (timer_) services_.loop.cancel(*timer_);
    timer_.reset();
    const std::optional<double> at = nextWake();
    if (!at) return;
    // The clock is read again here and may have passed the wake already, which then means at once.
    // The cap of two days below bounds the conversion to milliseconds.
    const double seconds = std::max(0.0, *at - services_.environment.now());
    // Whole milliseconds, rounded up so that the wake lands on or after the date.
    const auto delay =
        morvane::MainLoop::Duration(static_cast<std::int64_t>(std::ceil(std::min(seconds, 86400.0 * 2) * 1000)));
    timer_ = services_.loop.after(delay, [this] {
        // Cleared first, because wake() usually ends in schedule(), which would otherwise cancel a
        // timer that has already run.
        timer_.reset();
        wake();
    });
}

void WidgetHost::wake() {
    const double now = services_.environment.now();
    std::erase_if(failures_, [&](const auto& entry) { return entry.second.until <= now; });
    // Compared for difference, so a clock set back or a new time zone counts as a new day too.
    // Every kind is then remade, not just those due.
    if (LocalDays::startOfDay(now, *services_.environment.zone) != day_) {
        reloadAll();
        return;
    }
    std::vector<std::string> due;
    for (const ShownWidget& widget : shown_) {
        const std::optional<double> reload = reloadDate(widget.kind);
        if (reload && *reload <= now && std::find(due.begin(), due.end(), widget.kind) == due.end())
            due.push_back(widget.kind);
    }
    const FeedStamp feed = feedStamp();
    for (const std::string& kind : due) reloadKind(kind, feed);
    // Drawn even when nothing was due for reload: the wake may have been for an entry's date, a
    // countdown's second or the end of a failure.
    drawAll();
}

}  // namespace talvor
