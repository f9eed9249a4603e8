/*
 * Turns the snapshot's study-session reminders into scheduled notifications. Each `update` filters
 * and orders them with `plan`, builds a key from the result and hands both key and requests to the
 * cycle, which does nothing while the key is unchanged.
 */
#include "App/Features/Notifications/SessionReminders.h"

#include <algorithm>
#include <utility>

#include "Morvane/JSON/JSNumber.h"

namespace talvor {

SessionReminders::SessionReminders(Notifications& centre, const Clock& clock) : clock_(clock), cycle_(centre) {}

void SessionReminders::update(const SnapshotFacts& facts) {
    const std::optional<PlannerSnapshot>& snapshot = facts.snapshot();
    const bool usable = snapshot && snapshot->signedIn && !snapshot->locked && snapshot->notificationsOn;
    // An unusable snapshot plans an empty list rather than returning early, so reminders already
    // scheduled are removed after signing out, locking or turning notifications off.
    const std::vector<PlannerSnapshot::SessionReminder> planned =
        plan(usable ? snapshot->sessionReminders : std::vector<PlannerSnapshot::SessionReminder>{}, clock_.now());
    std::string key;
    std::vector<Notifications::Request> requests;
    for (std::size_t i = 0; i < planned.size(); ++i) {
        const PlannerSnapshot::SessionReminder& reminder = planned[i];
        // The key holds all that the student would see or that moves the time, so an edited title
        // alone reschedules. A reminder that has passed drops out of the plan, which changes the
        // key as well.
        key += (i == 0 ? "" : "\n") + reminder.id + "|" + morvane::jsNumberString(reminder.at) + "|" + reminder.title +
               "|" + reminder.body;
        // A moment past any calendar (say 1e300) has no minute to fire in.
        const auto at = since1970::instantAt(reminder.at);
        // Such a reminder stays in the key but gets no request.
        if (!at) continue;
        requests.push_back(
            {"session-" + reminder.id,
             {reminder.title, "", reminder.body, true, "SESSION", {{"sessionId", sessionId(reminder.id)}}},
             Notifications::CalendarTrigger::minuteOf(*at, facts.zone())});
    }
    cycle_.run(
        std::move(key), [](const std::string& identifier) { return identifier.starts_with("session-"); },
        std::move(requests));
}

std::vector<PlannerSnapshot::SessionReminder> SessionReminders::plan(
    const std::vector<PlannerSnapshot::SessionReminder>& reminders, Instant now) {
    const double nowMs =
        static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
    std::vector<PlannerSnapshot::SessionReminder> planned;
    // `at` counts milliseconds since 1970. The comparison is strict, so a reminder due exactly now
    // is dropped; a NaN is dropped too, which keeps the sort's ordering valid.
    std::copy_if(reminders.begin(), reminders.end(), std::back_inserter(planned),
                 [&](const PlannerSnapshot::SessionReminder& r) { return r.at > nowMs; });
    std::stable_sort(planned.begin(), planned.end(),
                     [](const PlannerSnapshot::SessionReminder& a, const PlannerSnapshot::SessionReminder& b) {
                         return a.at < b.at;
                     });
    // Cutting comes after sorting, so the soonest stay: of 23 reminders, the 3 latest go. They can
    // enter a later plan once earlier ones have passed.
    if (planned.size() > kLimit) planned.resize(kLimit);
    return planned;
}

std::string SessionReminders::sessionId(const std::string& reminderId) {
    // The last "@" is the one that counts, as a session's id may hold others.
    const auto at = reminderId.rfind('@');
    return at == std::string::npos ? reminderId : reminderId.substr(0, at);
}

}  // namespace talvor
