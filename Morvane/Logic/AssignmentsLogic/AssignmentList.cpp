/*
 * Selects, searches, sorts and counts assignment entries, and picks the text for an empty list. A
 * list is built by narrowing in stages: series are collapsed first when the filter calls for it,
 * then each entry must pass the filter and, if there is one, the search, and the survivors are
 * sorted. Counting works on the raw entries instead, so its numbers can be larger than the lists
 * the same filters give. All of it reads the planner data through const references and returns new
 * values.
 */
#include "Morvane/Logic/AssignmentsLogic/AssignmentList.h"

#include <algorithm>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSStableSort.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/PlannerLogic.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::AssignmentsLogic {
namespace {

bool isCompleted(const JSONValue& entry) {
    return JS::truthy(entry["completed"]);
}

// Filter names are compared exactly, so "Pending" or an unknown name reaches the last line and
// lets every entry through, just as "all" does.
bool passesFilter(const JSONValue& entry, std::string_view filter, const PlannerContext& context) {
    if (filter == "pending") return !isCompleted(entry);
    if (filter == "completed") return isCompleted(entry);
    if (filter == "overdue") return PlannerLogic::isOverdue(entry, context);
    if (filter == "today") return PlannerLogic::isDueToday(entry, context);
    if (filter == "tomorrow") return PlannerLogic::isDueTomorrow(entry, context);
    return true;
}

// Must stay in step with the names in passesFilter: a filter left out here lists every occurrence
// of a series.
bool listsOnePerSeries(std::string_view filter) {
    return filter == "pending" || filter == "overdue" || filter == "today" || filter == "tomorrow";
}

// `classes` finds a class by the text of an id, the first of equal ids, as PlannerData::planClass does.
bool matchesSearch(const JSONValue& entry, const std::string& query, const PlannerData& data,
                   const record::IdIndex& classes) {
    // `query` must already be lower-cased, because only the entry's text is lowered here. An
    // absent field becomes an empty text, which a non-empty query never matches.
    const auto found = [&query](const std::string& text) { return jsIncludes(text::toLower(text), query); };
    const auto title = entry["title"];
    if (found(title ? JS::toString(title) : std::string())) return true;
    const auto classId = entry["classId"];
    if (classId && !classId->isNull()) {
        // The id is turned into text before the lookup, so a numeric 7 and the text "7" look for
        // the same class.
        if (const JSONValue* record = classes.find(JSONValue(JS::toString(classId)))) {
            if (const auto planClass = PlannerClass::from(*record); planClass && found(planClass->name())) return true;
        }
    }
    const auto description = entry["description"];
    if (found(JS::truthy(description) ? JS::toString(description) : std::string())) return true;
    const auto notes = data["notes"];
    // Notes are keyed by the text of the class id, so a hit in one class's notes selects every
    // assignment of that class.
    if (notes && notes->isObject()) {
        const auto classNotes = (*notes)[JS::toString(classId)];
        if (found(JS::truthy(classNotes) ? JS::toString(classNotes) : std::string())) return true;
    }
    return false;
}

}  // namespace

JSONValue::Array filtered(const PlannerData& data, std::string_view filter, std::string_view search,
                          const PlannerContext& context) {
    const JSONValue::Array& all = record::elements(data["assignments"]);
    // Collapsing runs before the filter, so passesFilter sees the entries that `visible` returns
    // and not the occurrences it left out.
    const JSONValue::Array base = listsOnePerSeries(filter) ? PlannerLogic::visible(all, context.dates) : all;
    JSONValue::Array list;
    const std::string query = text::toLower(search);
    // The index is built once for the whole pass, and only when there is a search, since
    // matchesSearch is its only reader.
    const record::IdIndex classes =
        search.empty() ? record::IdIndex() : record::IdIndex(record::elements(data["classes"]));
    for (const JSONValue& entry : base) {
        if (!passesFilter(entry, filter, context)) continue;
        if (!search.empty() && !matchesSearch(entry, query, data, classes)) continue;
        list.push_back(entry);
    }
    const JSDate& dates = context.dates;
    // A positive result puts `a` after `b`: a completed `a` against an open `b` gives 1 and sinks.
    // Due time decides only between entries of equal completion.
    return jsStableSorted(list, [&dates](const JSONValue& a, const JSONValue& b) -> double {
        const bool doneA = isCompleted(a);
        const bool doneB = isCompleted(b);
        if (doneA != doneB) return doneA ? 1 : -1;
        return PlannerLogic::dueTimeOrder(a, b, dates);
    });
}

Counts counts(const PlannerData& data, const PlannerContext& context) {
    Counts result;
    for (const JSONValue& entry : record::elements(data["assignments"])) {
        ++result.total;
        if (isCompleted(entry)) {
            ++result.completed;
        } else {
            ++result.pending;
        }
        // These three tests are independent of each other and of the branch above, so one entry
        // can add to several counts.
        if (PlannerLogic::isOverdue(entry, context)) ++result.overdue;
        if (PlannerLogic::isDueToday(entry, context)) ++result.today;
        if (PlannerLogic::isDueTomorrow(entry, context)) ++result.tomorrow;
    }
    return result;
}

EmptyState emptyState(const PlannerData& data, std::string_view search) {
    // The search is tested first, so a search over an empty planner still gets the search message
    // and no action.
    if (!search.empty()) return {"No assignments found", "Try a different search term.", EmptyAction::none};
    if (record::elements(data["assignments"]).empty()) {
        if (record::elements(data["classes"]).empty()) {
            return {"No assignments yet", "Add a class first; assignments live under it.", EmptyAction::addClass};
        }
        return {"No assignments yet", "Add one here, or let your school sync bring them in.",
                EmptyAction::newAssignment};
    }
    return {"Nothing in this view", "Try another filter above.", EmptyAction::none};
}

bool jsIncludes(std::string_view text, std::string_view search) {
    if (search.empty()) return true;
    // Well-formed UTF-8 holds a run of whole scalars exactly where its UTF-16 form does.
    if (text::isWellFormedUTF8(text) && text::isWellFormedUTF8(search)) return text.find(search) != text.npos;
    // For ill-formed text the byte search is not equivalent: UTF-16 units can match one half of a
    // surrogate pair, which a run of UTF-8 bytes cannot express.
    const std::u16string haystack = text::toUTF16(text);
    const std::u16string needle = text::toUTF16(search);
    return haystack.find(needle) != std::u16string::npos;
}

}  // namespace morvane::AssignmentsLogic
