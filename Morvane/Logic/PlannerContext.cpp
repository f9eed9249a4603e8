#include "Morvane/Logic/PlannerContext.h"

#include <chrono>
#include <cmath>

#include "Morvane/JSON/JSNumber.h"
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

std::string PlannerContext::relTimeISO(JS::Operand value) const {
    if (!JS::truthy(value)) return "never";
    const double seconds = JS::max(JS::round((now() - dates.timeOf(value)) / 1000), 0);
    if (std::isnan(seconds)) return "NaNd ago";
    if (seconds < 60) return "just now";
    if (seconds < 3600) return jsNumberString(std::floor(seconds / 60)) + "m ago";
    if (seconds < 86400) return jsNumberString(std::floor(seconds / 3600)) + "h ago";
    return jsNumberString(std::floor(seconds / 86400)) + "d ago";
}

}  // namespace morvane
