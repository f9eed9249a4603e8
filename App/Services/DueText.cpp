#include "App/Services/DueText.h"

#include "Platform/Clock.h"
#include "Shared/TimeTexts.h"

namespace talvor {

namespace {

double millis(PlannerSnapshot::Instant instant) {
    return since1970::milliseconds(instant);
}

}  // namespace

DueTexts::DueTexts(const DueClock& clock) : clock_(clock) {
    UErrorCode status = U_ZERO_ERROR;
    calendar_.reset(icu::Calendar::createInstance(clock.zone.clone(), status));
    if (U_FAILURE(status)) calendar_.reset();
    today_ = localDay(millis(clock.now), 0);
    tomorrow_ = localDay(millis(clock.now), 1);
}

DueTexts::~DueTexts() = default;

std::string DueTexts::text(std::string_view dueDate) {
    const std::optional<PlannerSnapshot::Instant> due = PlannerSnapshot::parseDue(dueDate, clock_.zone);
    if (!due) return "";
    const std::optional<Day> day = localDay(millis(*due), 0);
    if (!day) return "";
    if (day == today_) return "Today";
    if (day == tomorrow_) return "Tomorrow";
    return TimeTexts::skeleton(millis(*due), "EEEMMMd", clock_.locale, clock_.zone);
}

std::optional<DueTexts::Day> DueTexts::localDay(double at, int plusDays) {
    if (!calendar_) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(at, status);
    if (plusDays) calendar_->add(UCAL_DATE, plusDays, status);
    const Day day{calendar_->get(UCAL_YEAR, status), calendar_->get(UCAL_MONTH, status),
                  calendar_->get(UCAL_DATE, status)};
    if (U_FAILURE(status)) return std::nullopt;
    return day;
}

std::string dueText(std::string_view dueDate, const DueClock& clock) {
    return DueTexts(clock).text(dueDate);
}

}  // namespace talvor
