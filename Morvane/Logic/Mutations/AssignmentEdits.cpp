/*
 * Rewrites assignment records that already exist, either one record through update or a whole
 * series at once. The single edit runs as a callback on one record and sets just the properties
 * the edit carries. The series edit works on local copies of the "assignments" and "reminders"
 * arrays in a fixed order: edit the members or mark them as gone, drop the marked ones, extend the
 * series from its root, retitle the reminders. Each step sees the result of the one before, while
 * the document keeps its old lists until both arrays are stored at the end.
 */
#include "Morvane/Logic/Mutations/AssignmentEdits.h"

#include <cmath>
#include <cstddef>
#include <unordered_set>
#include <vector>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSNumber.h"
#include "Morvane/Logic/Mutations/AssignmentUpdate.h"
#include "Morvane/Logic/PlannerQueries.h"
#include "Morvane/Model/Assignment.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::PlannerMutations {
namespace {

JSONValue minutesOf(const std::optional<std::int64_t>& minutes) {
    return minutes && *minutes > 0 ? JSONValue(*minutes) : JSONValue();
}

// A member of a series as it belongs to a JavaScript Set: by value, or, for an id that is an
// array or object, as that element's own reference (its position in the list).
JS::Key idKey(const JSONValue::Array& list, std::size_t position) {
    return JS::Key(list[position]["id"], static_cast<std::int64_t>(position));
}

// A reminder's "assignmentId" as a Set member: an array or object there is a reference of
// its own, which no assignment id shares.
JS::Key assignmentKey(const JSONValue::Array& reminders, std::size_t position) {
    // The -1 offset keeps these references below zero (position 0 gives -1, position 3 gives -4),
    // while idKey counts from 0 upwards, so the two kinds cannot meet in one set.
    return JS::Key(reminders[position]["assignmentId"], -1 - static_cast<std::int64_t>(position));
}

}  // namespace

void saveAssignment(std::string_view id, const AssignmentEdit& edit, bool detachFromSeries, PlannerData& data) {
    update(id, data, [&](JSONObject& assignment) {
        // A record that is not recurring keeps these three properties even when detaching is asked
        // for.
        if (detachFromSeries && Assignment(assignment).isRecurring()) {
            assignment.set("parentId", nullptr);
            assignment.set("recurrence", "none");
            assignment.set("customDOW", JSONValue::Array());
        }
        if (edit.title) assignment.set("title", JS::trim(*edit.title));
        if (edit.classId) assignment.set("classId", *edit.classId);
        if (edit.type) assignment.set("type", *edit.type);
        if (edit.priority) assignment.set("priority", *edit.priority);
        if (edit.estMinutes) assignment.set("estMinutes", minutesOf(*edit.estMinutes));
        if (edit.doneMinutes) assignment.set("doneMinutes", minutesOf(*edit.doneMinutes));
        if (edit.dueStamp) assignment.set("dueDate", *edit.dueStamp);
        if (edit.inClass) assignment.set("inClass", *edit.inClass);
        if (edit.description) assignment.set("description", JS::trim(*edit.description));
        if (edit.attachments) {
            const JSONValue wanted = *edit.attachments;
            // An empty list given for a record without the property therefore does not add one.
            if (!(assignment["attachments"].value_or(JSONValue::Array()) == wanted)) {
                assignment.set("attachments", wanted);
            }
        }
    });
}

std::int64_t saveSeries(std::string_view seriesId, const SeriesEdit& edit, PlannerData& data,
                        const PlannerContext& context) {
    const JSDate& dates = context.dates;
    const std::string title = JS::trim(edit.title);
    const std::string description = JS::trim(edit.description);
    const std::optional<Day>& newEnd = edit.newEnd;
    // The last day counts up to 23:59:00 local time, so a member due at 23:59:30 is already past
    // it. Without a new end the value is NaN, and the code below tests newEnd before it compares.
    const double endTime = newEnd ? dates.local(newEnd->year, newEnd->month, newEnd->day, 23, 59, 0, 0) : kNaN;

    JSONValue::Array assignments = record::elements(data["assignments"]);
    std::unordered_set<JS::Key> goneIds;
    for (std::size_t i = 0; i < assignments.size(); ++i) {
        if (!isSeriesMember(assignments[i], seriesId)) continue;
        // A comparison with NaN is false, so a member whose time came out as NaN would be kept and
        // edited.
        if (newEnd && dates.timeOf(assignments[i]["dueDate"]) > endTime) {
            goneIds.insert(idKey(assignments, i));
            continue;
        }
        JSONObject* member = assignments[i].mutableObject();
        member->set("title", title);
        member->set("classId", edit.classId);
        member->set("type", edit.type);
        member->set("priority", edit.priority);
        member->set("description", description);
        member->set("inClass", edit.inClass);
    }

    JSONValue::Array reminders = record::elements(data["reminders"]);
    if (!goneIds.empty()) {
        // Removed as a JavaScript Set removes them: by id value, so another record sharing a
        // departing member's id goes with it.
        JSONValue::Array keptAssignments;
        // Keys can depend on the position, so this pass reads the same unshifted list that the
        // marking loop used and builds a new one instead of erasing in place.
        for (std::size_t i = 0; i < assignments.size(); ++i) {
            if (!goneIds.contains(idKey(assignments, i))) keptAssignments.push_back(std::move(assignments[i]));
        }
        assignments = std::move(keptAssignments);
        JSONValue::Array keptReminders;
        for (std::size_t i = 0; i < reminders.size(); ++i) {
            if (!goneIds.contains(assignmentKey(reminders, i))) keptReminders.push_back(std::move(reminders[i]));
        }
        reminders = std::move(keptReminders);
    }

    // Searched only after the removal, which shifts positions and may have taken the root itself.
    // Without a root no end is recorded and the series does not grow.
    if (const auto rootPosition = newEnd ? PlannerLogic::indexOfId(seriesId, assignments) : std::nullopt) {
        JSONObject* rootRecord = assignments[*rootPosition].mutableObject();
        rootRecord->set("recurrenceEndDate", dayText(newEnd->year, newEnd->month, newEnd->day) + "T23:59:00");
        // A copy, because appending occurrences below can reallocate the array and leave
        // rootRecord dangling. It is taken after the edits, so it already holds the new fields and
        // the new end.
        const JSONObject root = *rootRecord;
        if (const auto step = recurrenceStep(JS::toString(root["recurrence"]))) {
            JSONValue::Array members;
            for (const JSONValue& assignment : assignments) {
                if (isSeriesMember(assignment, seriesId)) members.push_back(assignment);
            }
            // Growth starts from the latest member still in the list, not from the root. The root
            // found above is a member itself, so there is a last element to take.
            const double latest = dates.timeOf(PlannerLogic::sortedByDueTime(members, dates).back()["dueDate"]);
            const auto fields = dates.fields(latest);
            // For a daily series whose latest member is due 10 March at 08:00, a new end of 12
            // March gives occurrences on 11 and 12 March at 08:00. An end at or before the latest
            // member adds nothing.
            if (endTime > latest && fields) {
                const auto planClass = data.planClass(JS::toString(root["classId"]));
                std::vector<double> reminderDays;
                for (const JSONValue& days : record::elements(root["reminderDays"])) {
                    if (auto number = days.numberValue()) reminderDays.push_back(*number);
                }
                const Day from{fields->year, fields->month, fields->day};
                for (SeriesDate& date : steppedDates(dates, from, fields->hour, fields->minute, *step, endTime)) {
                    const JSONObject occurrence =
                        occurrenceOf(root, context.newId(), std::move(date.dueText), seriesId);
                    assignments.push_back(occurrence);
                    // The occurrence stays in the list either way; only its reminders need the
                    // class, whose name is part of the target.
                    if (!planClass) continue;
                    const ReminderTarget target{*occurrence["id"], root["classId"].value_or(nullptr), title,
                                                planClass->name(), *occurrence["dueDate"]};
                    appendReminders(reminders, target, date.time, reminderDays, context);
                }
            }
        }
    }

    // Collected anew from the final list, so that added occurrences are included and departed
    // members are not. Two members with the same id value take one place in the set and in the
    // returned count.
    std::unordered_set<JS::Key> memberIds;
    for (std::size_t i = 0; i < assignments.size(); ++i) {
        if (isSeriesMember(assignments[i], seriesId)) memberIds.insert(idKey(assignments, i));
    }
    for (std::size_t i = 0; i < reminders.size(); ++i) {
        if (!memberIds.contains(assignmentKey(reminders, i))) continue;
        if (JSONObject* reminder = reminders[i].mutableObject()) reminder->set("title", title);
    }

    data.set("assignments", std::move(assignments));
    data.set("reminders", std::move(reminders));
    return static_cast<std::int64_t>(memberIds.size());
}

}  // namespace morvane::PlannerMutations
