/*
 * Decides whether a study plan is offered, proposes its sessions and picks a day for one more.
 * Days are handled as millisecond values and become day keys only at the end. An unreadable due
 * date travels through the arithmetic as NaN, so the direction of a comparison decides what it
 * leads to, and turning one round can change the result.
 */
#include "Morvane/Logic/StudyPlans/Suggestions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Morvane/Logic/Dates/GregorianDays.h"
#include "Morvane/Logic/Estimates.h"
#include "Morvane/Logic/PlannerSettings.h"
#include "Morvane/Logic/StudyPlans/JSNumberFunctions.h"
#include "Morvane/Logic/StudyPlans/StudySessions.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::StudyPlans {
namespace {

// One suggested session per this many minutes of work.
constexpr double kMinutesPerSession = 45;
constexpr double kMinSessions = 2;
constexpr double kMaxSessions = 5;
constexpr double kShortest = 15;
constexpr double kRounding = 5;
// A first session goes this many days before the due day.
constexpr double kLeadDays = 4;

OptionalRef<const JSONValue> member(JS::Operand value, std::string_view key) {
    return value.get() ? (*value.get())[key] : OptionalRef<const JSONValue>();
}

double dueDay(JS::Operand record, const JSDate& dates) {
    return dates.startOfDay(dates.timeOf(member(record, "dueDate")));
}

double dayCount(double from, double to) {
    return (to - from) / gregorian::kMsPerDayDouble;
}

// The later of two days; `b` when either is NaN, as JavaScript's a > b ? a : b gives.
double laterOf(double a, double b) {
    return a > b ? a : b;
}

}  // namespace

bool shouldOffer(JS::Operand assignment, const PlannerData& data, const PlannerContext& context) {
    if (!PlannerSettings::feat(data, "autoStudyPlan")) return false;
    // Comes before the dereference below: an absent assignment is falsy and ends here.
    if (!JS::truthy(assignment)) return false;
    if (JS::truthy(member(assignment, "studyFor"))) return false;
    const std::optional<JSONValue> record(*assignment.get());
    if (Estimates::isInClass(record)) return false;
    const auto type = member(assignment, "type");
    const auto typeText = type ? type->stringValue() : OptionalRef<const std::string>();
    if (!typeText || std::ranges::none_of(chainTypes, [&](std::string_view t) { return text::equal(*typeText, t); })) {
        return false;
    }
    if (Estimates::hasStudyPlan(record, data)) return false;
    const double today = context.dates.startOfDay(context.now());
    // Written as a negated less-than because NaN compares false: ">= 2" would refuse an unreadable
    // due date instead of letting it through.
    return !(std::floor(dayCount(today, dueDay(assignment, context.dates))) < 2);
}

std::vector<Suggestion> suggestStudySessions(JS::Operand parent, const PlannerData& data,
                                             const PlannerContext& context) {
    if (!JS::truthy(parent)) return {};
    const std::optional<JSONValue> record(*parent.get());
    if (Estimates::isInClass(record)) return {};
    const JSDate& dates = context.dates;
    const double today = dates.startOfDay(context.now());
    const double dayBefore = dates.addDays(dueDay(parent, dates), -1);
    // An overdue or same-day assignment gets today as its last day. An unreadable due day comes
    // out as NaN, since it is the second argument, and ends at the finite test below.
    const double last = laterOf(today, dayBefore);
    const double span = std::floor(dayCount(today, last)) + 1;
    if (span < 1) return {};
    const double remaining =
        Estimates::minutes(*record, data) - (Estimates::sessionDone(record, data) + Estimates::done(record));
    if (!(remaining > 0)) return {};
    // With 100 minutes left over 10 days, 100 / 45 rounds up to 3 sessions, 3 days apart, of 35,
    // 35 and 30 minutes. The minimum is applied last, so a span of 1 still gives 2 sessions.
    const double count = jsMax({kMinSessions, jsMin({kMaxSessions, span, std::ceil(remaining / kMinutesPerSession)})});
    if (!(std::isfinite(count) && count > 0)) return {};
    const double each = jsMax({kShortest, JS::round(remaining / count / kRounding) * kRounding});
    const Labels& labels = studyLabels();
    const auto found = labels.find(JS::toString(member(parent, "type")));
    const std::vector<std::string>& titles = found != labels.end() ? found->second : labels.at("test");
    const double gap = jsMax({1, std::floor(span / count)});
    // The shortest length holds here too, so the sum can exceed the work left: 20 minutes become
    // two sessions of 15.
    const double lastLength = jsMax({kShortest, remaining - (count - 1) * each});

    // count is 2 to 5 here, and gap at most span, which a valid due day keeps within the date range.
    const auto sessions = static_cast<std::int64_t>(count);
    std::vector<Suggestion> suggestions;
    for (std::int64_t i = 0; i < sessions; ++i) {
        const double offset = static_cast<double>(sessions - 1 - i) * gap;
        // On a span of 1 that ends today, the first of two sessions would land on yesterday; this
        // moves it to today.
        const double day = laterOf(today, dates.addDays(last, -static_cast<std::int64_t>(offset)));
        // Sessions beyond the titles repeat the last one: 5 for a quiz end with "Final review"
        // three times.
        const std::size_t title = std::min<std::size_t>(static_cast<std::size_t>(i), titles.size() - 1);
        suggestions.push_back({dates.dayKey(day), titles[title], i == sessions - 1 ? lastLength : each});
    }
    return suggestions;
}

std::string suggestSessionDate(JS::Operand parent, const PlannerData& data, const PlannerContext& context) {
    const JSDate& dates = context.dates;
    const double today = dates.startOfDay(context.now());
    const double due = dueDay(parent, dates);
    const JSONValue::Array existing = sessionsOf(JS::toString(member(parent, "id")), data, dates);
    double candidate = today;
    if (existing.empty()) {
        // Rounded, not floored, so an hour lost or gained to a clock change doesn't shift the
        // count.
        const double days = JS::round(dayCount(today, due));
        if (days > kLeadDays && std::isfinite(days)) {
            candidate = dates.addDays(today, static_cast<std::int64_t>(std::max(days - kLeadDays, 1.0)));
        }
    } else {
        candidate = dates.addDays(dueDay(existing.back(), dates), 1);
    }
    // The cap at the due day comes first and today wins over it, so an overdue assignment gives
    // today. A NaN due day leaves the candidate alone.
    const double capped = due < candidate ? due : candidate;
    return dates.dayKey(today > capped ? today : capped);
}

}  // namespace morvane::StudyPlans
