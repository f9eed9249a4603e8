/*
 * Turns a planner snapshot into the widgets' feed and decides which widget kinds to reload. An
 * update first compares the snapshot with the one the last feed was made from, and only then
 * builds a feed and compares the results, so an unchanged planner causes neither a write nor a
 * reload. Building starts with the timer part, which also settles whether there is a signed-in
 * planner to show, and goes on to items, schedule and streak. What the two comparisons need is
 * kept from one update to the next.
 */
#include "App/Features/Mirrors/WidgetFeed.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "Platform/Clock.h"
#include "Platform/LocalDays.h"
#include "Platform/ShortQuote.h"
#include "Widget/PlannerWidgets.h"

namespace talvor {

namespace {

// What the feed keeps of a title or a name: what a notification keeps, so that no runaway text
// makes a feed the widgets refuse.
decoding::Text shown(const std::string& text) {
    return shortQuote(text, kLongestShownText);
}

double seconds(PlannerSnapshot::Instant instant) {
    return since1970::seconds(instant);
}

// The result points into the snapshot's own list, so it must not outlive the snapshot; it is null
// for an id that no class has.
const PlannerSnapshot::Class* classOf(const PlannerSnapshot& snapshot, const decoding::Text& id) {
    const auto found = std::find_if(snapshot.classes.begin(), snapshot.classes.end(),
                                    [&](const PlannerSnapshot::Class& c) { return c.id == id; });
    return found == snapshot.classes.end() ? nullptr : &*found;
}

// A block's minute count on its day: from 1440 on the next day's start, else that wall time
// (a skipped one moves on, a repeated one is its first); the day itself for a time no clock has.
double blockMoment(double day, std::int64_t minutes, const icu::TimeZone& zone) {
    if (minutes >= 1440) return LocalDays::addingDays(day, 1, zone);
    if (minutes < 0) return day;
    // The tests above leave 0 to 1439, so the hour stays within 0 to 23: 570 minutes gives 9 and
    // 30.
    return LocalDays::atWallTime(day, static_cast<int>(minutes / 60), static_cast<int>(minutes % 60), zone);
}

WidgetData::Timer timerOf(const PlannerSnapshot& snapshot) {
    const PlannerSnapshot::Timer& timer = snapshot.timer;
    const PlannerSnapshot::Class* timerClass = classOf(snapshot, timer.classId);
    // A running timer is described by its end and gets 0 for the seconds left, so the passing
    // seconds alone do not change the feed; a timer that is not running keeps its seconds.
    WidgetData::Timer out{timer.state,
                          timer.ringing,
                          timer.total,
                          timer.running ? 0 : timer.secs,
                          std::nullopt,
                          std::string_view(timer.kind) == "break",
                          timerClass ? shown(timerClass->name) : "",
                          timerClass ? timerClass->color : "",
                          shown(timer.sessionTitle),
                          {}};
    // The feed counts in seconds, so an end of 1700000000000 becomes 1700000000. An end of 0
    // leaves the field empty.
    if (timer.running && timer.endAt > 0) out.endAt = timer.endAt / 1000;
    for (const auto& preset : snapshot.presets) out.presets.push_back(preset.mins);
    return out;
}

// Equal but for "updated".
bool sameContent(const WidgetData& last, WidgetData& data) {
    // Lends the new feed the old stamp so the two can be compared whole, then puts its own stamp
    // back, so the caller's feed comes out as it went in.
    const double updated = std::exchange(data.updated, last.updated);
    const bool same = last == data;
    data.updated = updated;
    return same;
}

}  // namespace

WidgetData WidgetFeed::makeTimer(const std::optional<PlannerSnapshot>& snapshot, double now) {
    WidgetData data;
    data.updated = now;
    if (!snapshot || !snapshot->signedIn || snapshot->locked) return data;
    data.signedIn = true;
    data.timer = timerOf(*snapshot);
    return data;
}

WidgetData WidgetFeed::make(const std::optional<PlannerSnapshot>& snapshot, const SnapshotFacts& facts, double now) {
    const icu::TimeZone& zone = facts.zone();
    WidgetData data = makeTimer(snapshot, now);
    // The flag is set only past the tests in makeTimer, so from here on the snapshot exists and
    // can be dereferenced.
    if (!data.signedIn) return data;
    const double tomorrow = LocalDays::startOfDayAfter(now, 1, zone);

    // The items by due time, ties in the page's order; only those the feed keeps are copied.
    struct Due {
        double seconds;
        bool hasTime;
        const PlannerSnapshot::Item* item;
    };
    std::vector<Due> dues;
    dues.reserve(snapshot->items.size());
    // Due dates are looked up by the item's position, so the facts must belong to this same
    // snapshot. An item without a due date in the facts is left out.
    for (std::size_t at = 0; at < snapshot->items.size(); ++at)
        if (const auto& due = facts.due(at)) dues.push_back({seconds(due->at), due->hasTime, &snapshot->items[at]});
    std::stable_sort(dues.begin(), dues.end(), [](const Due& a, const Due& b) { return a.seconds < b.seconds; });
    for (const Due& due : dues) {
        const bool today = due.seconds < tomorrow;
        // The list is sorted, so once one item is past today all later ones are too, and the loop
        // can stop at the tenth. Today's list has no such limit.
        if (!today && data.upcoming.size() == 10) break;
        const PlannerSnapshot::Item& item = *due.item;
        const PlannerSnapshot::Class* itemClass = classOf(*snapshot, item.classId);
        (today ? data.today : data.upcoming)
            .push_back({item.id, shown(item.title), itemClass ? shown(itemClass->name) : "",
                        itemClass ? itemClass->color : "", due.seconds, due.hasTime});
    }

    // Set even when no day can be read, which tells an empty schedule from the timer-only feed
    // that has none.
    data.schedule.emplace();
    const DueReader dates(zone);
    for (const PlannerSnapshot::ScheduleDay& day : snapshot->schedule) {
        const auto parsed = dates.parse(day.date);
        if (!parsed) continue;
        WidgetData::ScheduleDay out{seconds(*parsed), day.labels, {}};
        for (const auto& block : day.items)
            out.blocks.push_back({block.kind, blockMoment(out.day, block.s, zone), blockMoment(out.day, block.e, zone),
                                  shown(block.title), block.color, block.done, block.assignmentId, block.classId});
        data.schedule->push_back(std::move(out));
    }
    data.streak = snapshot->streak;
    return data;
}

// Compares the day first, then whether both snapshots show anything, then the parts a feed is
// built from. A further snapshot part used by make or timerOf must be added here too, or a change
// in it alone would not reach the widgets.
bool WidgetFeed::Source::makes(const std::optional<PlannerSnapshot>& snapshot, double tomorrowNow) const {
    const auto shown = [](const std::optional<PlannerSnapshot>& s) { return s && s->signedIn && !s->locked; };
    const std::optional<PlannerSnapshot>& made = facts.snapshot();
    if (tomorrowNow != tomorrow || shown(snapshot) != shown(made)) return false;
    // Two snapshots that show nothing give the same signed-out feed, whatever else differs between
    // them.
    if (!shown(snapshot)) return true;
    return made->timer == snapshot->timer && made->presets == snapshot->presets && made->streak == snapshot->streak &&
           made->classes == snapshot->classes && made->schedule == snapshot->schedule && made->items == snapshot->items;
}

void WidgetFeed::update(const SnapshotFacts& facts) {
    const std::optional<PlannerSnapshot>& snapshot = facts.snapshot();
    const double now = since1970::seconds(services_.clock.now());
    const double tomorrow = LocalDays::startOfDayAfter(now, 1, facts.zone());
    // The feed it would make differs from the last only in its time stamp.
    if (last_ && source_ && source_->makes(snapshot, tomorrow)) return;
    // Stored before the feeds are compared, so that a source which led to the same feed is
    // recognised at once the next time.
    source_.emplace(Source{facts, tomorrow});
    WidgetData data = make(snapshot, facts, now);
    // A changed source can still give an equal feed, for example when only the seconds of a
    // running timer differ.
    if (last_ && sameContent(*last_, data)) return;
    // Without a last feed this is true, and the tests below then stop before they read the empty
    // last_. A sign-in or sign-out counts as a change of each part.
    const bool signedInChanged = !last_ || last_->signedIn != data.signedIn;
    const bool listsChanged = signedInChanged || last_->today != data.today || last_->upcoming != data.upcoming ||
                              last_->schedule != data.schedule;
    const bool streakChanged = signedInChanged || last_->streak != data.streak;
    const bool timerChanged = signedInChanged || last_->timer != data.timer;
    // A feed that cannot be written waits for the next change of content; nothing to tell.
    (void)data.save(services_.support);
    last_ = std::move(data);

    using namespace PlannerWidgets;
    WidgetCenter& widgets = services_.widgets;
    // The reloads follow the save, so a widget that reads the file straight away finds the new
    // feed.
    if (listsChanged) widgets.reloadTimelines({kDueToday, kSchedule});
    if (streakChanged) widgets.reloadTimelines({kStreak});
    if (timerChanged) {
        widgets.reloadTimelines({kStudyTimer});
        if (widgets.offersControls()) widgets.reloadControls(kStudyTimerControl);
    }
}

}  // namespace talvor
