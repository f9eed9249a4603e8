#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Features/Notifications/NotificationCycle.h"
#include "App/Services/PlannerSnapshot.h"
#include "App/Web/PageBridge.h"
#include "Platform/Clock.h"
#include "Platform/Defaults.h"
#include "Platform/Notifications.h"

namespace talvor {

// Announces the schedule's class periods "classReminderMinutes" ahead (0, the default, is
// off): at most 12 "class-" requests in the "CLASS" category, replaced as a whole when the
// plan changes.
class ClassReminders final : public SnapshotConsumer {
public:
    using Instant = std::chrono::system_clock::time_point;

    struct Planned {
        std::string key;  // date "-" start minute "-" class
        std::string title;
        Instant start;
        Instant fire;
        friend bool operator==(const Planned&, const Planned&) = default;
    };

    static constexpr std::size_t kLimit = 12;

    ClassReminders(Notifications& centre, const Defaults& defaults, const Clock& clock);

    void update(const SnapshotFacts& facts) override;
    void reschedule();

    // The schedule's days are read, and their periods placed, in `zone`.
    [[nodiscard]] static std::vector<Planned> plan(const std::vector<PlannerSnapshot::ScheduleDay>& days,
                                                   std::int64_t lead, Instant now, const icu::TimeZone& zone);

private:
    const Defaults& defaults_;
    const Clock& clock_;
    NotificationCycle cycle_;
    std::vector<PlannerSnapshot::ScheduleDay> days_;
    // The zone of the last telling's facts.
    std::shared_ptr<const icu::TimeZone> zone_;
};

}  // namespace talvor
