#include "Morvane/Logic/StudyPlans/Explanations.h"

#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/Estimates.h"
#include "Morvane/Logic/StudyPlans/Durations.h"
#include "Morvane/Logic/StudyPlans/StudySessions.h"

namespace morvane::StudyPlans {
namespace {

std::string countedNoun(JS::Operand parent, std::int64_t count) {
    return std::to_string(count) + " " + stepNoun(parent, count);
}

std::string estimate(JS::Operand parent, const PlannerData& data) {
    return fmtDur(parent.get() ? Estimates::minutes(*parent.get(), data) : Estimates::minutes(JSONValue(), data));
}

std::string escapedTitle(JS::Operand parent) {
    return esc(parent.get() ? (*parent.get())["title"] : OptionalRef<const JSONValue>());
}

}  // namespace

Explanation addedExplanation(JS::Operand parent, std::int64_t count, const PlannerData& data) {
    return {countedNoun(parent, count) + " added", "Estimated " + estimate(parent, data) + " for " +
                                                       escapedTitle(parent) +
                                                       ", split across the days before it's due."};
}

Explanation scheduledExplanation(JS::Operand parent, std::int64_t count, std::int64_t placed, std::string_view dueShort,
                                 const PlannerData& data) {
    return {countedNoun(parent, count) + " added and scheduled",
            escapedTitle(parent) + " is due " + std::string(dueShort) + ". Its estimated " + estimate(parent, data) +
                " was split across the days before then, and " + std::to_string(placed) +
                " of those sittings were placed into your free time around school, commitments, anything on your "
                "calendars and the rest of your plan, which didn't move."};
}

std::string esc(JS::Operand value) {
    if (!value.get() || value.get()->isNull()) return "";
    return text::escapeHTML(JS::toString(value));
}

}  // namespace morvane::StudyPlans
