/*
 * Plans a reminder for items that are still due, words it, and replaces the pending set when
 * something relevant changed. Each snapshot's facts are kept, so rescheduling can also run by
 * itself. It plans fire times, sums up the plan and the item ids in a key, and builds requests
 * only if that key is new. Candidate times of untimed items are cached between plans, as they need
 * calendar work.
 */
#include "App/Features/Notifications/DueNotifications.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "App/Services/MacSettings.h"
#include "Morvane/JSON/JSNumber.h"
#include "Platform/LocalDays.h"
#include "Shared/TimeTexts.h"

namespace talvor {

DueNotifications::DueNotifications(Notifications& centre, const Defaults& defaults, const Clock& clock)
    : centre_(centre), defaults_(defaults), clock_(clock), cycle_(centre) {}

void DueNotifications::update(const SnapshotFacts& facts) {
    const std::optional<PlannerSnapshot>& snapshot = facts.snapshot();
    usable_ = snapshot && snapshot->signedIn && !snapshot->locked && snapshot->notificationsOn;
    facts_ = facts;
    reschedule();
}

void DueNotifications::reschedule() {
    static const std::vector<PlannerSnapshot::Item> kNone;
    // Both choices are existing vectors, so this binds a reference and copies no list; kNone is
    // static to serve as the empty one.
    const std::vector<PlannerSnapshot::Item>& items =
        usable_ && facts_ && facts_->snapshot() ? facts_->snapshot()->items : kNone;
    const Instant now = clock_.now();
    std::vector<Planned> planned;
    if (MacSettings::dueNotifications(defaults_) && facts_)
        planned = plan(items, *facts_, MacSettings::dueLeadMinutes(defaults_),
                       MacSettings::untimedMinuteOfDay(defaults_), now, &untimed_);
    // Holds the ids of all the items, not just the planned ones, as a remind-later copy may stay
    // while its item is listed. With the setting off the set is empty and those copies all become
    // stale.
    std::set<std::string> ids;
    if (MacSettings::dueNotifications(defaults_))
        for (const PlannerSnapshot::Item& item : items) ids.insert(item.id);

    // The key has a line for each planned entry, then "#" and the ids: no plan and the items a and
    // b give "#a,b". Listing the ids makes a vanished item start a cycle even if the plan is the
    // same, and the set's sorted order keeps a mere reordering from doing so.
    std::string key;
    for (const Planned& entry : planned) {
        if (!key.empty()) key += '\n';
        const double seconds = since1970::seconds(entry.fire);
        key += entry.id + "|" + morvane::jsNumberString(seconds) + "|" + entry.title;
    }
    key += '#';
    bool first = true;
    for (const std::string& id : ids) {
        key += (first ? "" : ",") + id;
        first = false;
    }
    // Tested before the requests are built, which spares the calendar and formatting work of their
    // texts.
    if (cycle_.isLast(key)) return;

    std::vector<Notifications::Request> requests;
    // Entries exist only if facts_ was set when planning, so it can be dereferenced in this loop.
    for (const Planned& entry : planned) {
        const std::string* name = facts_->className(entry.classId);
        const std::optional<std::string> className = name ? std::optional<std::string>(*name) : std::nullopt;
        requests.push_back(
            {"due-" + entry.id,
             {entry.title, "", body(entry, className, facts_->zone()), true, "DUE", {{"assignmentId", entry.id}}},
             Notifications::CalendarTrigger::minuteOf(entry.fire, facts_->zone())});
    }
    // The prefix "later-" has 6 characters, so "later-42" stays while 42 is among the ids. The
    // lambda owns the set and can outlive this call.
    auto stale = [ids = std::move(ids)](const std::string& identifier) {
        if (identifier.starts_with("due-")) return true;
        return identifier.starts_with("later-") && !ids.contains(identifier.substr(6));
    };
    cycle_.run(std::move(key), std::move(stale), std::move(requests));
}

std::vector<DueNotifications::Planned> DueNotifications::plan(const std::vector<PlannerSnapshot::Item>& items,
                                                              const SnapshotFacts& facts, std::int64_t lead,
                                                              std::int64_t untimedMinute, Instant now,
                                                              UntimedCandidates* kept) {
    // Only whole days of the lead count here: 2880 gives -2, while 600 gives 0 and makes both
    // untimed candidates the same moment.
    const std::int64_t dayShift = -(lead / 1440);
    const std::int64_t hour = untimedMinute / 60;
    const std::int64_t minute = untimedMinute % 60;
    const icu::TimeZone& zone = facts.zone();
    // The untimed minute of the day `days` after the due day.
    const auto untimedAt = [&](Instant due, std::int64_t days) {
        const double day = LocalDays::startOfDayAfter(since1970::seconds(due), days, zone);
        return since1970::instantAtSeconds(LocalDays::atWallTime(day, hour, minute, zone));
    };
    UntimedCandidates none;
    // Without a caller's cache a local one serves this call. Zones are compared by pointer, so an
    // equal zone in another object merely starts the cache afresh. With 10 items it is emptied
    // once it holds more than 104 entries.
    UntimedCandidates& found = kept ? *kept : none;
    // What was found for another lead, minute or zone says nothing of these; nor, past a few
    // times the items, of due dates long gone from the planner.
    if (found.lead != lead || found.untimedMinute != untimedMinute || found.zone != facts.sharedZone() ||
        found.found.size() > 4 * items.size() + 64)
        found = UntimedCandidates{lead, untimedMinute, facts.sharedZone(), {}};
    const auto untimed = [&](Instant due) {
        // Items with the same due instant share one entry. A candidate that could not be formed is
        // kept as empty and not tried again.
        const auto [entry, fresh] = found.found.try_emplace(due.time_since_epoch().count());
        if (fresh) entry->second = {untimedAt(due, dayShift), untimedAt(due, 0)};
        return entry->second;
    };
    std::vector<Planned> planned;
    for (std::size_t at = 0; at < items.size(); ++at) {
        const PlannerSnapshot::Item& item = items[at];
        const std::optional<SnapshotFacts::Due>& read = facts.due(at);
        if (!read || read->at <= now) continue;
        const Instant* const due = &read->at;
        const bool hasTime = read->hasTime;
        std::vector<std::optional<Instant>> candidates;
        if (hasTime) {
            // An extreme lead overflows nothing: the candidate it cannot form is left out.
            candidates = {since1970::minutesBefore(*due, lead), since1970::minutesBefore(*due, 60), *due};
        } else {
            const auto [before, onTheDay] = untimed(*due);
            candidates = {before, onTheDay};
        }
        // The order of the list decides, not the earliest time. For an item due Friday at 15:00
        // with a lead of 1440, a plan made on Friday at 10:00 passes over Thursday 15:00 and takes
        // 14:00.
        const auto fire = std::find_if(candidates.begin(), candidates.end(),
                                       [&](const std::optional<Instant>& c) { return c && *c > now; });
        if (fire == candidates.end()) continue;
        planned.push_back({item.id, item.title, item.classId, *due, hasTime, **fire});
    }
    // The sort must precede the cut, so that the 26 soonest stay; equal times keep the items'
    // order.
    std::stable_sort(planned.begin(), planned.end(),
                     [](const Planned& a, const Planned& b) { return a.fire < b.fire; });
    if (planned.size() > kLimit) planned.resize(kLimit);
    return planned;
}

// A reminder that fires on Thursday for Friday at 15:00 says "Due tomorrow" with the time, while
// one for the Monday after names the day. An item without a time gets no clock time, and a missing
// class name leaves out the last part.
std::string DueNotifications::body(const Planned& planned, const std::optional<std::string>& className,
                                   const icu::TimeZone& zone) {
    const double due = since1970::seconds(planned.due), fire = since1970::seconds(planned.fire);
    const icu::Locale& locale = icu::Locale::getDefault();
    std::string text;
    if (LocalDays::sameDay(due, fire, zone))
        text = "Due today";
    else if (LocalDays::sameDay(due, LocalDays::addingDays(fire, 1, zone), zone))
        text = "Due tomorrow";
    else
        text = "Due " + TimeTexts::skeleton(since1970::milliseconds(planned.due), "EEEEMMMd", locale, zone);
    if (planned.hasTime) text += " at " + TimeTexts::shortTime(since1970::milliseconds(planned.due), locale, zone);
    if (className) text += " \xC2\xB7 " + *className;
    return text;
}

}  // namespace talvor
