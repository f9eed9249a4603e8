#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "App/Features/Notifications/NotificationCycle.h"
#include "App/Services/PlannerSnapshot.h"
#include "App/Web/PageBridge.h"
#include "Platform/Clock.h"
#include "Platform/Defaults.h"
#include "Platform/Notifications.h"

namespace talvor {

// Reminds the student ahead of each due date: at most 26 "due-" requests in the "DUE"
// category, planned from the newest snapshot's items and the settings, replaced as a whole
// when the plan changes. Pending remind-later copies ("later-") go with their assignment.
class DueNotifications final : public SnapshotConsumer {
public:
    using Instant = std::chrono::system_clock::time_point;

    struct Planned {
        std::string id, title, classId;
        Instant due;
        bool hasTime = false;
        Instant fire;
        friend bool operator==(const Planned&, const Planned&) = default;
    };

    static constexpr std::size_t kLimit = 26;

    DueNotifications(Notifications& centre, const Defaults& defaults, const Clock& clock);

    void update(const SnapshotFacts& facts) override;
    // Starts a cycle when the plan's key changed; returns at once.
    void reschedule();

    // The untimed items' two candidates found so far, by due instant, for one lead, minute and
    // zone, kept from one plan to the next: the items mostly keep their due dates, and each
    // candidate costs passes of ICU's calendar.
    struct UntimedCandidates {
        std::int64_t lead = 0, untimedMinute = 0;
        std::shared_ptr<const icu::TimeZone> zone;
        std::unordered_map<Instant::rep, std::pair<std::optional<Instant>, std::optional<Instant>>> found;
    };

    // Timed items: due − lead, due − 60 min, due; untimed (23:59) ones: the untimed minute of
    // the day lead ÷ 1440 days before, then of the due day. The first candidate after `now`.
    // The items' due dates are the facts', and their days are counted in the facts' zone.
    [[nodiscard]] static std::vector<Planned> plan(const std::vector<PlannerSnapshot::Item>& items,
                                                   const SnapshotFacts& facts, std::int64_t lead,
                                                   std::int64_t untimedMinute, Instant now,
                                                   UntimedCandidates* kept = nullptr);
    // "Due today at 9:00 AM · Biology"; the day words count from the day of `fire`, in `zone`.
    [[nodiscard]] static std::string body(const Planned& planned, const std::optional<std::string>& className,
                                          const icu::TimeZone& zone);

private:
    Notifications& centre_;
    const Defaults& defaults_;
    const Clock& clock_;
    NotificationCycle cycle_;
    // The last telling's, which hold its snapshot; its items count while it is `usable_`.
    std::optional<SnapshotFacts> facts_;
    bool usable_ = false;
    UntimedCandidates untimed_;
};

}  // namespace talvor
