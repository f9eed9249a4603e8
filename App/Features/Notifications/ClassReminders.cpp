/*
 * Plans reminders for the coming class periods and hands them to the notification cycle as one
 * set. Each snapshot replaces the kept days and zone, and rescheduling works from those kept
 * copies, so it can also be called by itself, for instance after a changed lead. The planning step
 * depends on its arguments alone.
 */
#include "App/Features/Notifications/ClassReminders.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "App/Services/MacSettings.h"
#include "Platform/LocalDays.h"
#include "Shared/TimeTexts.h"

namespace talvor {

ClassReminders::ClassReminders(Notifications& centre, const Defaults& defaults, const Clock& clock)
    : defaults_(defaults), clock_(clock), cycle_(centre) {}

void ClassReminders::update(const SnapshotFacts& facts) {
    const std::optional<PlannerSnapshot>& snapshot = facts.snapshot();
    const bool usable = snapshot && snapshot->signedIn && !snapshot->locked && snapshot->notificationsOn;
    // An unusable snapshot empties the days instead of keeping the old ones, so the plan becomes
    // empty as well.
    days_ = usable ? snapshot->schedule : std::vector<PlannerSnapshot::ScheduleDay>{};
    zone_ = facts.sharedZone();
    reschedule();
}

void ClassReminders::reschedule() {
    const std::int64_t lead = MacSettings::classReminderMinutes(defaults_);
    // Before the first telling, which brings the zone, there are no days to plan.
    const std::vector<Planned> planned = zone_ ? plan(days_, lead, clock_.now(), *zone_) : std::vector<Planned>{};
    // The lead is part of the key because each request's text names it; an empty plan with a lead
    // of 10 gives "10|".
    std::string key = std::to_string(lead) + "|";
    std::vector<Notifications::Request> requests;
    for (std::size_t i = 0; i < planned.size(); ++i) {
        const Planned& entry = planned[i];
        key += (i == 0 ? "" : "\n") + entry.key + "|" + entry.title;
        requests.push_back(
            {"class-" + entry.key,
             {entry.title,
              "",
              "Starts at " +
                  TimeTexts::shortTime(since1970::milliseconds(entry.start), icu::Locale::getDefault(), *zone_) +
                  " (in " + std::to_string(lead) + " min).",
              true,
              "CLASS",
              {}},
             Notifications::CalendarTrigger::minuteOf(entry.fire, *zone_)});
    }
    // The test knows this class's requests by their prefix, so the identifiers built above must
    // keep it.
    cycle_.run(
        std::move(key), [](const std::string& identifier) { return identifier.starts_with("class-"); },
        std::move(requests));
}

std::vector<ClassReminders::Planned> ClassReminders::plan(const std::vector<PlannerSnapshot::ScheduleDay>& days,
                                                          std::int64_t lead, Instant now, const icu::TimeZone& zone) {
    std::vector<Planned> planned;
    if (lead <= 0) return planned;
    for (const PlannerSnapshot::ScheduleDay& day : days) {
        const auto date = PlannerSnapshot::parseDue(day.date, zone);
        if (!date) continue;
        for (const PlannerSnapshot::ScheduleDay::Block& block : day.items) {
            if (std::string_view(block.kind) != "period" || block.classId.empty() || block.s >= 1440) continue;
            // The start minute is split into hour and minute: 545 becomes 9:05, and with a lead of
            // 10 the reminder fires at 8:55.
            const auto start = since1970::instantAtSeconds(
                LocalDays::atWallTime(since1970::seconds(*date), block.s / 60, block.s % 60, zone));
            if (!start) continue;
            const auto fire = since1970::minutesBefore(*start, lead);
            // A reminder whose moment is now or past is dropped, even if the class itself has yet
            // to begin.
            if (!fire || *fire <= now) continue;
            planned.push_back({std::string(day.date) + "-" + std::to_string(block.s) + "-" + std::string(block.classId),
                               block.title, *start, *fire});
        }
    }
    // Sorting comes before the cut, so the soonest reminders are the ones kept.
    std::stable_sort(planned.begin(), planned.end(),
                     [](const Planned& a, const Planned& b) { return a.fire < b.fire; });
    if (planned.size() > kLimit) planned.resize(kLimit);
    return planned;
}

}  // namespace talvor
