/*
 * Puts one assignment into words from the JSON record and the planner data passed in; nothing is
 * kept between calls. The series half finds the id an assignment belongs to, gathers the members
 * stored under it and sorts them by due time to get a position, a count or an end date. The type
 * half turns a stored type into a plural, which the headings and the time note then build their
 * sentences on. The time note joins that plural with the class name and the figures from
 * Estimates, choosing its wording by what is known about the assignment.
 */
#include "Morvane/Logic/AssignmentsLogic/SeriesLabels.h"

#include <array>
#include <cmath>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSStableSort.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/DurationText.h"
#include "Morvane/Logic/Estimates.h"
#include "Morvane/Logic/Mutations/SeriesRecords.h"
#include "Morvane/Model/Assignment.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::AssignmentsLogic {
namespace {

constexpr std::array<std::string_view, 7> kDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> kDayLetters = {"S", "M", "T", "W", "Th", "F", "Sa"};

// The label and the tag dereference "customDOW" as an array without a further test, so they depend
// on this having returned true. A "custom" recurrence with an empty or missing day list fails here
// and is worded by its plain recurrence text.
bool isCustomWithDays(const JSONValue& value) {
    const auto recurrence = value["recurrence"];
    const auto days = value["customDOW"];
    return recurrence && *recurrence == JSONValue("custom") && days && days->arrayValue() &&
           !days->arrayValue()->empty();
}

// "2024-05-08T09:00" gives "2024-05-08". Without a "T", find returns npos and substr keeps the
// whole text, so a bare date passes through unchanged.
std::string dayPart(std::string_view text) {
    return std::string(text.substr(0, text.find('T')));
}

// The class that "classId" names by its text form; none when it is missing or null.
std::optional<PlannerClass> classOf(const JSONValue& assignment, const PlannerData& data) {
    const auto classId = assignment["classId"];
    // Tested before the conversion, because the text form of a missing or null value is a word
    // that would then be looked up like a class id.
    if (!classId || classId->isNull()) return std::nullopt;
    return data.planClass(JS::toString(classId));
}

}  // namespace

std::optional<std::string> seriesId(const JSONValue& assignment) {
    return Assignment::seriesId(assignment);
}

JSONValue::Array seriesMembers(std::string_view id, const PlannerData& data) {
    JSONValue::Array members;
    for (const JSONValue& entry : record::elements(data["assignments"])) {
        if (PlannerMutations::isSeriesMember(entry, id)) members.push_back(entry);
    }
    return members;
}

std::optional<SeriesInfo> seriesInfo(const JSONValue& assignment, const PlannerData& data, const JSDate& dates) {
    const auto found = Assignment::seriesId(assignment);
    if (!found) return std::nullopt;
    const std::string& id = *found;
    // The sort is stable, so members due at the same moment keep their stored order and their
    // positions do not jump between calls.
    const JSONValue::Array members =
        jsStableSorted(seriesMembers(id, data), [&dates](const JSONValue& a, const JSONValue& b) {
            return dates.timeOf(a["dueDate"]) - dates.timeOf(b["dueDate"]);
        });
    std::int64_t position = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
        // Strict equality compares without conversion, so 5 and "5" are different ids. The break
        // takes the first of several members with the same id.
        if (JS::strictEquals(members[i]["id"], assignment["id"])) {
            position = static_cast<std::int64_t>(i) + 1;
            break;
        }
    }
    return SeriesInfo{repeatLabel(assignment), position, static_cast<std::int64_t>(members.size()), id};
}

std::string repeatLabel(const JSONValue& assignment) {
    // An assignment outside a series gets this text too; seriesInfo asks for the label only after
    // it has found a series id.
    if (!Assignment::isSeriesRoot(assignment)) return "Part of a repeating series";
    if (isCustomWithDays(assignment)) {
        std::string label = "Repeats on ";
        bool first = true;
        for (const JSONValue& day : *assignment["customDOW"]->arrayValue()) {
            if (!first) label += ", ";
            first = false;
            // Days are read through their text form and kept in stored order, repeats included:
            // [3, 1] reads "Wed, Mon". The bound keeps the lookup inside the seven names.
            const auto index = JSONObject::arrayIndex(JS::toString(day));
            if (index && *index < 7) label += kDayNames[*index];
        }
        return label;
    }
    return "Repeats " + JS::toString(assignment["recurrence"]);
}

std::optional<std::string> recurTag(const JSONValue& assignment) {
    if (!assignment.isObject()) return std::nullopt;
    if (Assignment::isSeriesRoot(assignment)) {
        std::string tag = "\u21BB ";
        if (!isCustomWithDays(assignment)) return tag + JS::toString(assignment["recurrence"]);
        const JSONValue::Array& days = *assignment["customDOW"]->arrayValue();
        bool first = true;
        // Walking the weekdays instead of the stored list is what gives week order and drops
        // repeats: [5, 1, 1] becomes "M F". A day stored as text fails the kind test, although
        // repeatLabel would name it.
        for (std::size_t weekday = 0; weekday < kDayLetters.size(); ++weekday) {
            const bool listed = std::any_of(days.begin(), days.end(), [weekday](const JSONValue& day) {
                return day.kind() == JSONValue::Kind::number && JS::toNumber(day) == static_cast<double>(weekday);
            });
            if (!listed) continue;
            if (!first) tag += ' ';
            first = false;
            tag += kDayLetters[weekday];
        }
        return tag;
    }
    if (JS::truthy(assignment["parentId"])) return "\u21BB recurring";
    return std::nullopt;
}

std::string seriesEndValue(const JSONValue& rootOrSelf, std::string_view id, const PlannerData& data,
                           const JSDate& dates) {
    // An end date that is empty or not text is passed over, and the members decide instead.
    if (const auto end = rootOrSelf["recurrenceEndDate"]) {
        if (const auto text = end->stringValue(); text && !text->empty()) return dayPart(*text);
    }
    const JSONValue::Array members =
        jsStableSorted(seriesMembers(id, data), [&dates](const JSONValue& a, const JSONValue& b) {
            // The operands are swapped against seriesInfo to sort latest first, so the front
            // member holds the end: dues of 2024-05-01 and 2024-05-08T09:00 give "2024-05-08".
            return dates.timeOf(b["dueDate"]) - dates.timeOf(a["dueDate"]);
        });
    if (!members.empty()) {
        if (const auto due = members.front()["dueDate"]) {
            if (const auto text = due->stringValue()) return dayPart(*text);
        }
    }
    return "";
}

std::string typePlural(JS::Operand type) {
    // A missing, null or empty type counts as "assignment", so the result is never a lone "s".
    const std::string name = JS::truthy(type) ? JS::toString(type) : "assignment";
    if (name == "quiz") return "quizzes";
    if (name == "homework") return "homework";
    if (name == "other") return "this type";
    return name + "s";
}

bool typeSingular(JS::Operand assignment) {
    // A missing assignment is passed on as a missing type, which makes the answer false.
    const std::string plural =
        typePlural(assignment.get() ? (*assignment.get())["type"] : OptionalRef<const JSONValue>());
    return plural == "homework" || plural == "this type";
}

std::string typeLabel(JS::Operand assignment, const PlannerData& data) {
    const JSONValue* value = assignment.get();
    const std::string plural = typePlural(value ? (*value)["type"] : OptionalRef<const JSONValue>());
    const std::u16string units = text::toUTF16(plural);
    // The first UTF-16 unit upper-cased, as charAt(0).toUpperCase() does.
    std::string label = units.empty()
                            ? std::string()
                            : text::toUpper(text::fromUTF16(units.substr(0, 1))) + text::fromUTF16(units.substr(1));
    if (value) {
        if (const auto planClass = classOf(*value, data)) label += " in " + esc(planClass->name());
    }
    return label;
}

std::string esc(std::string_view text) {
    return text::escapeHTML(text);
}

std::string fmtDur(double minutes) {
    const double m = JS::round(minutes);
    // NaN survives the rounding, so it is replaced by 0 before durationText sees it. 89.6 rounds
    // to 90 and reads "1h 30m".
    return durationText(std::isnan(m) ? 0 : m, NaNRemainder::writtenOut);
}

// The cases are tried in order of certainty: a reported time, then an estimate set by hand, then
// the automatic one. The first two return at once; the last builds a base sentence and may add a
// second one about preparation.
std::string timeNote(const JSONValue& assignment, const PlannerData& data) {
    const double estimate = Estimates::minutes(assignment, data);
    if (const auto actual = assignment["actualMinutes"]) {
        // An actual time that is zero, negative or not a number counts as not reported.
        if (const auto minutes = actual->numberValue(); minutes && *minutes > 0) {
            const double difference = *minutes - estimate;
            // With an estimate of 60, an actual 64 is "about as long", while 65 gives "Took 5m
            // longer than the 1h estimate."
            if (std::fabs(difference) < 5) return "Took about as long as estimated.";
            return "Took " + fmtDur(std::fabs(difference)) + " " + (difference > 0 ? "longer" : "less") + " than the " +
                   fmtDur(estimate) + " estimate.";
        }
    }
    if (!Estimates::isAuto(assignment)) return "You set this estimate.";

    const auto type = assignment["type"];
    const std::string plural = typePlural(type);
    const auto planClass = classOf(assignment, data);
    const std::string classPart = planClass ? " in " + planClass->name() : "";
    std::string note;
    if (const auto average = Estimates::averageInfo(assignment, data)) {
        // A single report needs no "about" and no word on recent ones. Three reports averaging 40
        // with a prior of 30 give "From the 3 times you reported for quizzes (about 40m, recent
        // ones counting most), blended with the starting guess of 30m until there are more." From
        // eight reports on, the closing words are dropped.
        const bool once = average->n == 1;
        note = "From the " + (once ? std::string("time") : std::to_string(average->n) + " times") +
               " you reported for " + plural + classPart + " (" +
               (once ? fmtDur(average->avg) : "about " + fmtDur(average->avg) + ", recent ones counting most") +
               "), blended with the starting guess of " + fmtDur(average->prior) +
               (average->n < 8 ? " until there are more" : "") + ".";
    } else {
        const std::string article = type && *type == JSONValue("homework") ? "homework"
                                    : JS::truthy(type)                     ? "a " + JS::toString(type)
                                                                           : "a assignment";
        // The added "s" makes the verb agree with the noun: "how long homework takes" but "how
        // long quizzes take".
        note = "A starting guess for " + article + ". Once you report how long " + plural + classPart + " take" +
               (plural == "homework" || plural == "this type" ? "s" : "") + ", it becomes the average of those times.";
    }
    const double factor = Estimates::prepFactor(assignment, data).factor;
    // A change under 5% is not mentioned. A factor of 1.2 adds "Then 20% more", and 0.85 adds
    // "Then 15% less".
    if (std::fabs(factor - 1) >= 0.05) {
        note += " Then " + jsNumberString(JS::round(std::fabs(factor - 1) * 100)) + "% " +
                (factor > 1 ? "more" : "less") + " because you said recent " +
                (planClass ? planClass->name() + " " : "") + plural + " " +
                (factor > 1 ? "needed more prep" : "had more prep than they needed") + ".";
    }
    return note;
}

}  // namespace morvane::AssignmentsLogic
