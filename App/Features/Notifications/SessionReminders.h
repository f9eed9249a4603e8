#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "App/Features/Notifications/NotificationCycle.h"
#include "App/Services/PlannerSnapshot.h"
#include "App/Web/PageBridge.h"
#include "Platform/Clock.h"
#include "Platform/Notifications.h"

namespace talvor {

// The page's study-session reminders as "session-" requests in the "SESSION" category, each
// in the local minute of its reminder: at most the 20 next, replaced as a whole when the
// list changes.
class SessionReminders final : public SnapshotConsumer {
public:
    using Instant = std::chrono::system_clock::time_point;

    static constexpr std::size_t kLimit = 20;

    SessionReminders(Notifications& centre, const Clock& clock);

    void update(const SnapshotFacts& facts) override;

    // The reminders after `now`, soonest first (ties in the page's order), at most 20.
    [[nodiscard]] static std::vector<PlannerSnapshot::SessionReminder> plan(
        const std::vector<PlannerSnapshot::SessionReminder>& reminders, Instant now);
    // The session a reminder names: its id up to the last "@" ("a@b@c" -> "a@b"), or all of it.
    [[nodiscard]] static std::string sessionId(const std::string& reminderId);

private:
    const Clock& clock_;
    NotificationCycle cycle_;
};

}  // namespace talvor
