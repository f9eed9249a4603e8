/*
 * Prints a planner document's assignments to standard output and tries out edits on them. The
 * listing and the estimates read the document through a const reference, while the two functions
 * that change it take it by value, so their ticks, additions and deletions end with the call. The
 * logic classes decide what is due, urgent or part of a series; the code here picks records, calls
 * them in turn and lays out the text. The functions share no state, so none relies on another
 * having run first.
 */
#include "examples/TodayDemo.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <unicode/timezone.h>

#include "Morvane/JSON/JS.h"
#include "Morvane/Logic/AssignmentsLogic/DueMoves.h"
#include "Morvane/Logic/Estimates.h"
#include "Morvane/Logic/Mutations/PlannerMutations.h"
#include "Morvane/Logic/PlannerLogic.h"
#include "Morvane/Logic/Urgency.h"
#include "examples/DemoText.h"

using namespace morvane;

namespace demo {
namespace {

// " (repeats weekly)" for a member of a series whose root is still there.
std::string seriesText(const Assignment& assignment, const PlannerData& data) {
    const auto series = assignment.seriesId();
    // An assignment outside a series adds nothing to its title. The rule is named only if the root
    // record is found and still is a series root; otherwise the plain " (repeats)" stands in for
    // it.
    if (!series) return "";
    const auto root = data.assignment(*series);
    return root && root->isSeriesRoot() ? " (repeats " + root->recurrence() + ")" : " (repeats)";
}

// The first match wins, so the order matters: a finished assignment reads "done" even if its due
// time has passed, and one that counts both as overdue and as due today reads "OVERDUE". The
// longest mark, "tomorrow", has 8 characters and fits the 9-wide column in printToday.
std::string markOf(const JSONValue& record, const Assignment& assignment, const PlannerContext& context) {
    if (assignment.completed()) return "done";
    if (PlannerLogic::isOverdue(record, context)) return "OVERDUE";
    if (PlannerLogic::isDueToday(record, context)) return "today";
    if (PlannerLogic::isDueTomorrow(record, context)) return "tomorrow";
    return "";
}

}  // namespace

void printToday(const PlannerData& data, const PlannerContext& context) {
    const JSDate& dates = context.dates;
    icu::UnicodeString zoneName;
    std::string zone;
    dates.timeZone().getID(zoneName).toUTF8String(zone);
    std::cout << "Today is " << dayText(context.now(), dates).value_or("an unknown day") << " (" << zone << ")\n\n";

    // A missing "assignments" value or one that is not an array becomes an empty list, so the
    // function goes on to print "Nothing to do." instead of reading through a null pointer.
    const auto* list = data["assignments"].get();
    const JSONValue::Array all = list && list->isArray() ? *list->arrayValue() : JSONValue::Array();
    const JSONValue::Array shown = PlannerLogic::sortedByDueTime(PlannerLogic::visible(all, dates), dates);
    if (shown.empty()) std::cout << "Nothing to do.\n";
    for (const JSONValue& record : shown) {
        const auto assignment = Assignment::from(record);
        // A record that can't be read as an assignment is left out, and the rest of the list still
        // prints.
        if (!assignment) continue;
        const auto planClass = data.planClass(assignment->classId());
        // Built as one string: a title of any length, or holding a NUL, prints whole on its line.
        const std::string title = printable(assignment->title()) + seriesText(*assignment, data);
        std::cout << "  " + padded(markOf(record, *assignment, context), 9) + " " + padded(title, 44) + " " +
                         padded(planClass ? printable(planClass->name()) : "", 10) + " " + dueText(*assignment, dates) +
                         "\n";
    }
}

// The open assignments, most urgent first, with the minutes each needs and has left.
void printEstimates(const PlannerData& data, const JSDate& dates) {
    // Gathers the open ones first, so that the sort below ranks just these.
    std::vector<Assignment> open;
    for (const Assignment& assignment : data.assignments()) {
        if (!assignment.completed()) open.push_back(assignment);
    }
    std::cout << "\nTime needed, most urgent first:\n";
    // The reports are indexed once for the whole list, not rescanned per assignment.
    const Estimates::Index estimates(data);
    for (const Assignment& assignment : Urgency::sorted(open, dates)) {
        const JSONValue record(assignment.raw());
        // Only the two numbers go through the fixed buffer, and snprintf is held to its size. The
        // title, which can be of any length, is joined on as a string. With 90 and 30 the text
        // reads 90 min estimated, 30 min left, each number right-aligned in five places.
        char minutes[96];
        std::snprintf(minutes, sizeof minutes, " %5.0f min estimated, %5.0f min left\n", estimates.minutes(record),
                      estimates.remaining(record));
        std::cout << "  " + padded(printable(assignment.title()), 44) + minutes;
    }
}

// Ticks done the first open assignment due today, after a 25-minute focus run on it as the
// study timer logs one, and prints the streak and today's focus minutes. Works on a copy.
void tickOneDone(PlannerData data, const PlannerContext& context) {
    for (const Assignment& assignment : data.assignments()) {
        // The due check takes a JSON record, so the raw fields are wrapped again for it.
        if (assignment.completed() || !PlannerLogic::isDueToday(JSONValue(assignment.raw()), context)) continue;
        PlannerLogic::logFocusMinutes(25, assignment.classId(), std::nullopt, data, context);
        PlannerMutations::setCompleted(assignment.id(), true, data, context, false);
        const std::string tomorrow = context.dates.dayKey(context.dates.addDays(context.now(), 1));
        // Read after both changes, so the figures printed are those of the altered copy. The
        // document must hold a "focus" value by now, as it is dereferenced here; a missing streak
        // is passed on as nullopt.
        const auto streak = (*data["focus"])["streak"];
        std::cout << "\nTicked \"" << assignment.title()
                  << "\" done.\n  streak: " << JS::toString(streak ? (*streak)["count"] : std::nullopt)
                  << " day(s)\n  focus today: " << PlannerLogic::focusMinutes(data, context.todayKey(), tomorrow)
                  << " min\n";
        // Stops at the first match, so the loop takes no further step after the document it walks
        // has been changed. With no match nothing is printed.
        return;
    }
}

// Adds, deletes and restores on the caller's copy, printing each step.
void showEdits(PlannerData data, const PlannerContext& context) {
    const JSDate& dates = context.dates;
    const auto daysFromToday = [&](int n) { return dates.fields(dates.addDays(context.now(), n)); };
    const auto first = daysFromToday(1);
    // Days 1 and 22 lie 21 days apart, exactly three weeks, so the end date falls on the weekly
    // beat itself: days 1, 8, 15 and 22.
    const auto last = daysFromToday(22);
    if (!first || !last) return;
    const auto classes = data.classes();
    // Without a class in the document, the id "demo" is used for both new assignments.
    const std::string classId = classes.empty() ? "demo" : classes.front().id();

    std::cout << "\nEditing a copy:\n";
    PlannerMutations::NewAssignment journal("Lab journal", classId, first->year, first->month, first->day);
    journal.dueHour = 16;
    journal.recurrence = "weekly";
    journal.recurrenceEnd = PlannerMutations::Day{last->year, last->month, last->day};
    journal.reminderDays = {1};
    PlannerMutations::NewAssignment poster("Poster draft", classId, first->year, first->month, first->day);
    // Declared outside the try block because the steps below look the series up by this id.
    std::string series;
    try {
        (void)PlannerMutations::addAssignment(poster, data, context);
        series = PlannerMutations::addAssignment(journal, data, context);
    } catch (const PlannerMutations::AddError& error) {
        std::cout << "  could not add: " << error.what() << "\n";
        return;
    }
    // The record count covers the new series, but the reminder count is the size of the document's
    // whole array, including reminders it held before.
    std::cout << "  added \"Poster draft\" and \"Lab journal\" weekly, "
              << PlannerMutations::idsForSeries(series, data).size() << " records with "
              << data["reminders"]->arrayValue()->size() << " reminders\n";

    // Holds a copy of the record, since its due date is printed after the deletion. Matching on
    // parentId finds a record that hangs from the series id, and the first one in document order
    // is taken.
    std::optional<Assignment> occurrence;
    for (const Assignment& assignment : data.assignments()) {
        if (assignment.parentId() == series) occurrence = assignment;
        if (occurrence) break;
    }
    if (!occurrence) return;
    const auto deleted = PlannerMutations::deleteAssignments(
        PlannerMutations::idsForDelete(occurrence->id(), data, dates), data, context);
    if (!deleted) return;
    std::cout << "  deleted the one due " << dueText(*occurrence, dates) << ": the series has "
              << PlannerMutations::idsForSeries(series, data).size() << " records, the trash holds \""
              << PlannerMutations::trashTitle(data.trash().back()) << "\"\n";

    std::cout << "  trash: " << AssignmentsLogic::trashDetail(data.trash().back(), data, context) << "\n";
    // Restores by the id that the deletion returned, not by position in the trash. Any outcome
    // other than Restored prints nothing.
    const auto result = PlannerMutations::trashRestore(deleted->trashId, data);
    if (const auto* restored = std::get_if<PlannerMutations::RestoreResult::Restored>(&result.value)) {
        std::cout << "  restored \"" << restored->title << "\": the series has "
                  << PlannerMutations::idsForSeries(series, data).size() << " records again, the trash "
                  << data.trash().size() << " entries\n";
    }
}

}  // namespace demo
