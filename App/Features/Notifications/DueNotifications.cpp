#include "App/Features/Notifications/DueNotifications.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <set>
#include <utility>

#include "App/Services/LocalTime.h"
#include "App/Services/MacSettings.h"
#include "Morvane/JSON/JSNumber.h"

namespace talvor {

DueNotifications::DueNotifications(Notifications& centre, const Defaults& defaults, const Clock& clock)
    : centre_(centre), defaults_(defaults), clock_(clock), cycle_(centre) {}

void DueNotifications::update(const std::optional<PlannerSnapshot>& snapshot, const SnapshotFacts& facts) {
    const bool usable = snapshot && snapshot->signedIn && !snapshot->locked && snapshot->notificationsOn;
    items_ = usable ? snapshot->items : std::vector<PlannerSnapshot::Item>{};
    facts_ = facts;
    reschedule();
}

void DueNotifications::reschedule() {
    const Instant now = clock_.now();
    std::vector<Planned> planned;
    if (MacSettings::dueNotifications(defaults_) && facts_)
        planned = plan(items_, *facts_, MacSettings::dueLeadMinutes(defaults_),
                       MacSettings::untimedMinuteOfDay(defaults_), now);
    std::set<std::string> ids;
    if (MacSettings::dueNotifications(defaults_))
        for (const PlannerSnapshot::Item& item : items_) ids.insert(item.id);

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
    if (cycle_.isLast(key)) return;

    std::vector<Notifications::Request> requests;
    for (const Planned& entry : planned) {
        const std::string* name = facts_->className(entry.classId);
        const std::optional<std::string> className = name ? std::optional<std::string>(*name) : std::nullopt;
        requests.push_back({"due-" + entry.id,
                            {entry.title, "", body(entry, className, now), true, "DUE", {{"assignmentId", entry.id}}},
                            LocalTime::minuteOf(entry.fire)});
    }
    auto stale = [ids = std::move(ids)](const std::string& identifier) {
        if (identifier.starts_with("due-")) return true;
        return identifier.starts_with("later-") && !ids.contains(identifier.substr(6));
    };
    cycle_.run(std::move(key), std::move(stale), std::move(requests));
}

std::vector<DueNotifications::Planned> DueNotifications::plan(const std::vector<PlannerSnapshot::Item>& items,
                                                              const SnapshotFacts& facts, std::int64_t lead,
                                                              std::int64_t untimedMinute, Instant now) {
    const std::int64_t dayShift = -(lead / 1440);
    const std::int64_t hour = untimedMinute / 60;
    const std::int64_t minute = untimedMinute % 60;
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
            const bool negatable = lead != std::numeric_limits<std::int64_t>::min();
            candidates = {negatable ? LocalTime::addMinutes(*due, -lead) : std::nullopt,
                          LocalTime::addMinutes(*due, -60), *due};
        } else {
            candidates = {LocalTime::dayAt(*due, dayShift, hour, minute), LocalTime::dayAt(*due, 0, hour, minute)};
        }
        const auto fire = std::find_if(candidates.begin(), candidates.end(),
                                       [&](const std::optional<Instant>& c) { return c && *c > now; });
        if (fire == candidates.end()) continue;
        planned.push_back({item.id, item.title, item.classId, *due, hasTime, **fire});
    }
    std::stable_sort(planned.begin(), planned.end(),
                     [](const Planned& a, const Planned& b) { return a.fire < b.fire; });
    if (planned.size() > kLimit) planned.resize(kLimit);
    return planned;
}

std::string DueNotifications::body(const Planned& planned, const std::optional<std::string>& className, Instant) {
    std::string text;
    if (LocalTime::sameDay(planned.due, planned.fire))
        text = "Due today";
    else if (LocalTime::sameDay(planned.due, LocalTime::addDays(planned.fire, 1)))
        text = "Due tomorrow";
    else
        text = "Due " + LocalTime::weekdayMonthDay(planned.due);
    if (planned.hasTime) text += " at " + LocalTime::shortTime(planned.due);
    if (className) text += " \xC2\xB7 " + *className;
    return text;
}

}  // namespace talvor
