/*
 * Works out the local dates of today and tomorrow once, then names each due instant by comparing
 * its own local date with them, so the hour plays no part.
 */
#include "App/Services/DueText.h"

#include "Platform/Clock.h"
#include "Shared/TimeTexts.h"

namespace talvor {

// Only a reference to the clock is kept, so it must outlive this object.
DueTexts::DueTexts(const DueClock& clock)
    : clock_(clock),
      today_(LocalDays::date(since1970::seconds(clock.now), clock.zone)),
      tomorrow_(LocalDays::date(LocalDays::addingDays(since1970::seconds(clock.now), 1, clock.zone), clock.zone)) {}

DueTexts::~DueTexts() = default;

std::string DueTexts::text(const std::optional<SnapshotFacts::Due>& due) {
    if (!due) return "";
    const LocalDays::Date day = LocalDays::date(since1970::seconds(due->at), clock_.zone);
    if (day == today_) return "Today";
    if (day == tomorrow_) return "Tomorrow";
    return TimeTexts::skeleton(since1970::milliseconds(due->at), "EEEMMMd", clock_.locale, clock_.zone);
}

}  // namespace talvor
