#include "Morvane/Logic/PlannerContext.h"

#include <chrono>

#include <unicode/timezone.h>

#include "Morvane/Model/PlannerIDs.h"

namespace morvane {

PlannerContext PlannerContext::live(const icu::TimeZone& timeZone) {
    return PlannerContext{
        JSDate(timeZone),
        [] { return JSDate::nowMillis(std::chrono::system_clock::now()); },
        [] { return PlannerIDs::uid(JSDate::nowMillis(std::chrono::system_clock::now())); },
    };
}

std::string PlannerContext::nowISO() const {
    return JSDate::isoString(now());
}

std::string PlannerContext::todayKey() const {
    return dates.dayKey(now());
}

}  // namespace morvane
