#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Services/PlannerSnapshot.h"
#include "Morvane/Logic/Dates/ICUTimeZone.h"

namespace talvor {

// What the consumers derive from a snapshot, made once for each telling in the program's zone
// and handed to each, so that every consumer reads a due date and a class name alike. Copies
// share one reading; a reading never changes once made. Read from a snapshot, it holds that
// snapshot too: a consumer that keeps the facts keeps what it was told without a copy of its own.
class SnapshotFacts {
public:
    using Instant = PlannerSnapshot::Instant;

    struct Due {
        Instant at;
        bool hasTime = false;  // false at 23:59 local time
        friend bool operator==(const Due&, const Due&) = default;
    };

    // The facts of no snapshot, in `zone`.
    explicit SnapshotFacts(std::shared_ptr<const icu::TimeZone> zone);
    SnapshotFacts(const std::optional<PlannerSnapshot>& snapshot, std::shared_ptr<const icu::TimeZone> zone);
    // The facts of `snapshot` in the zone of `before`, whose due dates of the same text it takes
    // from `before` instead of reading them again: the snapshots that follow one another mostly
    // keep their items' due dates.
    SnapshotFacts(const std::optional<PlannerSnapshot>& snapshot, const SnapshotFacts& before);
    // The facts of a snapshot with these items and classes, which they do not hold.
    SnapshotFacts(const std::vector<PlannerSnapshot::Item>& items, const std::vector<PlannerSnapshot::Class>& classes,
                  std::shared_ptr<const icu::TimeZone> zone);

    // The zone the facts were read in, for the consumers' own day arithmetic.
    [[nodiscard]] const icu::TimeZone& zone() const { return *zone_; }
    [[nodiscard]] const std::shared_ptr<const icu::TimeZone>& sharedZone() const { return zone_; }
    // The snapshot they were read from; none for facts of no snapshot or of lists.
    [[nodiscard]] const std::optional<PlannerSnapshot>& snapshot() const;
    // The due date of the snapshot's item at `index` (of `items`), none where it does not read.
    [[nodiscard]] const std::optional<Due>& due(std::size_t index) const;
    // The same of the item at `index` of the snapshot's `next`; none for facts of lists.
    [[nodiscard]] const std::optional<Due>& nextDue(std::size_t index) const;
    // The name of the first class of `classId`, ids compared as `PlannerSnapshot::className`
    // compares them; null for none.
    [[nodiscard]] const std::string* className(std::string_view classId) const;

private:
    struct Reading;
    void read(Reading& reading, const std::vector<PlannerSnapshot::Item>& items,
              const std::vector<PlannerSnapshot::Class>& classes, const std::vector<PlannerSnapshot::Item>& next,
              const Reading* before = nullptr) const;
    std::shared_ptr<const icu::TimeZone> zone_;
    std::shared_ptr<const Reading> reading_;
};

}  // namespace talvor
