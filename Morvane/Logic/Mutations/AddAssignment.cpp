#include "Morvane/Logic/Mutations/AddAssignment.h"

#include <algorithm>
#include <cmath>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Model/RecordReading.h"
#include "Morvane/Model/WebConstants.h"

namespace morvane::PlannerMutations {
namespace {

// Custom series fall due at the end of the day, whatever the time of the first one.
constexpr std::int64_t kCustomHour = 23;
constexpr std::int64_t kCustomMinute = 59;

template <typename Number>
JSONValue::Array numbersOf(const std::vector<Number>& numbers) {
    return JSONValue::Array(numbers.begin(), numbers.end());
}

// The due texts of a custom series: every day after the first up to and including `end`
// whose weekday is chosen, at 23:59; at most `most` of them. Any chosen weekday comes round
// within a week, so a walk of eight weeks per wanted text that found too few has no weekday
// that can match, and the days after it would add nothing.
std::vector<std::string> customDueTexts(const NewAssignment& assignment, const JSDate& dates, double end,
                                        std::size_t most) {
    std::vector<std::string> out;
    const std::int64_t days = 8 * static_cast<std::int64_t>(most);
    for (std::int64_t k = 1; k <= days && out.size() < most; ++k) {
        std::int64_t day = 0;
        if (__builtin_add_overflow(assignment.dueDay, k, &day)) break;
        const double t = dates.local(assignment.dueYear, assignment.dueMonth, day, kCustomHour, kCustomMinute, 0, 0);
        if (std::isnan(t) || t > end) break;
        const auto fields = dates.fields(t);
        if (fields && std::ranges::find(assignment.customDOW, fields->weekday) != assignment.customDOW.end()) {
            out.push_back(dueText(fields->year, fields->month, fields->day, kCustomHour, kCustomMinute));
        }
    }
    return out;
}

}  // namespace

const std::vector<std::string>& assignmentTypes() {
    return WebConstants::assignmentTypes();
}

const std::vector<std::int64_t>& reminderDayChoices() {
    static const std::vector<std::int64_t> choices(WebConstants::reminderDays().begin(),
                                                   WebConstants::reminderDays().end());
    return choices;
}

// The planner-wide options, and "custom" days of the week, which only the form offers.
const std::vector<std::string>& recurrenceOptions() {
    static const std::vector<std::string> options = [] {
        std::vector<std::string> all = WebConstants::recurrenceOptions();
        all.emplace_back("custom");
        return all;
    }();
    return options;
}

const char* AddError::what() const noexcept {
    switch (value_) {
        case noTitle:
            return "noTitle";
        case noClass:
            return "noClass";
        case noDays:
            return "noDays";
        case seriesTooLong:
            return "seriesTooLong";
    }
    return "AddError";
}

std::string addAssignment(const NewAssignment& assignment, PlannerData& data, const PlannerContext& context) {
    const std::string title = JS::trim(assignment.title);
    if (title.empty()) throw AddError(AddError::noTitle);
    if (assignment.classId.empty()) throw AddError(AddError::noClass);  // spaces pass
    const bool custom = text::equal(assignment.recurrence, "custom");
    if (custom && assignment.customDOW.empty()) throw AddError(AddError::noDays);

    const auto planClass = data.planClass(assignment.classId);
    const std::int64_t hour = assignment.dueHour.value_or(23);
    const std::int64_t minute = assignment.dueHour ? assignment.dueMinute.value_or(0) : 59;
    const std::optional<Day>& end = assignment.recurrenceEnd;

    // The occurrences' due texts come first, so that a series too long is refused before
    // anything is drawn; one more than allowed is enough to tell.
    std::vector<std::string> occurrences;
    if (!text::equal(assignment.recurrence, "none") && end) {
        const double endTime = context.dates.local(end->year, end->month, end->day, 23, 59, 0, 0);
        if (!std::isnan(endTime)) {
            if (custom) {
                occurrences = customDueTexts(assignment, context.dates, endTime, maxSeriesOccurrences + 1);
            } else if (const auto step = recurrenceStep(assignment.recurrence)) {
                const Day first{assignment.dueYear, assignment.dueMonth, assignment.dueDay};
                for (SeriesDate& date :
                     steppedDates(context.dates, first, hour, minute, *step, endTime, maxSeriesOccurrences + 1)) {
                    occurrences.push_back(std::move(date.dueText));
                }
            }
        }
    }
    if (occurrences.size() > maxSeriesOccurrences) throw AddError(AddError::seriesTooLong);

    const JSONObject root{
        {"id", context.newId()},
        {"classId", assignment.classId},
        {"title", title},
        {"type", assignment.type},
        {"dueDate", dueText(assignment.dueYear, assignment.dueMonth, assignment.dueDay, hour, minute)},
        {"priority", assignment.priority},
        {"estMinutes",
         assignment.estMinutes && *assignment.estMinutes > 0 ? JSONValue(*assignment.estMinutes) : JSONValue()},
        {"inClass", assignment.inClass},
        {"description", JS::trim(assignment.description)},
        {"completed", false},
        {"recurrence", assignment.recurrence},
        {"recurrenceEndDate", end ? JSONValue(dayText(end->year, end->month, end->day)) : JSONValue()},
        {"customDOW", custom ? numbersOf(assignment.customDOW) : JSONValue::Array()},
        {"attachments", assignment.attachments},
        {"createdAt", context.nowISO()},
        {"reminderDays", numbersOf(assignment.reminderDays)},
    };
    const std::string rootId = JS::toString(root["id"]);

    JSONValue::Array assignments = record::elements(data["assignments"]);
    JSONValue::Array reminders = record::elements(data["reminders"]);
    const std::vector<double> reminderDays(assignment.reminderDays.begin(), assignment.reminderDays.end());

    const auto add = [&](const JSONObject& record) {
        assignments.push_back(record);
        if (!planClass || reminderDays.empty()) return;
        const ReminderTarget target{*record["id"], assignment.classId, title, planClass->name(), *record["dueDate"]};
        appendReminders(reminders, target, context.dates.timeOf(record["dueDate"]), reminderDays, context);
    };
    add(root);
    for (std::string& dueDate : occurrences) add(occurrenceOf(root, context.newId(), std::move(dueDate), rootId));

    data.set("assignments", std::move(assignments));
    data.set("reminders", std::move(reminders));
    return rootId;
}

}  // namespace morvane::PlannerMutations
