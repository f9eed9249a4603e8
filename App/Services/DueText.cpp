#include "App/Services/DueText.h"

#include "Platform/Clock.h"
#include "Shared/TimeTexts.h"

namespace talvor {

DueTexts::DueTexts(const DueClock& clock)
    : clock_(clock),
      today_(LocalDays::date(since1970::seconds(clock.now), clock.zone)),
      tomorrow_(LocalDays::date(LocalDays::addingDays(since1970::seconds(clock.now), 1, clock.zone), clock.zone)) {}

DueTexts::~DueTexts() = default;

std::string DueTexts::text(std::string_view dueDate) {
    const std::optional<PlannerSnapshot::Instant> due = PlannerSnapshot::parseDue(dueDate, clock_.zone);
    if (!due) return "";
    const LocalDays::Date day = LocalDays::date(since1970::seconds(*due), clock_.zone);
    if (day == today_) return "Today";
    if (day == tomorrow_) return "Tomorrow";
    return TimeTexts::skeleton(since1970::milliseconds(*due), "EEEMMMd", clock_.locale, clock_.zone);
}

std::string dueText(std::string_view dueDate, const DueClock& clock) {
    return DueTexts(clock).text(dueDate);
}

}  // namespace talvor
