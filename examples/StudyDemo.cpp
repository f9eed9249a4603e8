/*
 * Shows study sessions, search, overdue work and suggested plans on the console. The two functions
 * that change a document take it by value, so their edits end with the call, while showTools only
 * reads. Each of the two picks the first assignment of the type it needs and prints nothing when
 * there is none. In showSuggestions the order matters: list, accept, explain, then undo with the
 * ids that accepting returned.
 */
#include "examples/StudyDemo.h"

#include <iostream>
#include <string>
#include <variant>

#include "Morvane/JSON/JS.h"
#include "Morvane/Logic/Estimates.h"
#include "Morvane/Logic/StudyPlans/StudyPlans.h"
#include "Morvane/Logic/ToolsLogic/ToolsOverdue.h"
#include "Morvane/Logic/ToolsLogic/ToolsSearch.h"

using namespace morvane;

namespace demo {

// Adds a study session to the first quiz of a copy, lists its sessions and previews 45
// minutes already done against its estimate.
void showStudyPlan(PlannerData data, const PlannerContext& context) {
    for (const Assignment& quiz : data.assignments()) {
        if (quiz.type() != "quiz") continue;
        // Tomorrow by the context's clock, so the new session lies ahead whenever the demo runs.
        const std::string day = context.dates.dayKey(context.dates.addDays(context.now(), 1));
        (void)StudyPlans::addSession(quiz.id(), day, "Review notes", "40", data, context);
        std::cout << "\n" << StudyPlans::planNoun(JSONValue(quiz.raw())) << " for \"" << quiz.title() << "\":\n";
        for (const JSONValue& session : StudyPlans::sessionsOf(quiz.id(), data, context.dates)) {
            std::cout << "  " << JS::toString(session["dueDate"]) << "  " << JS::toString(session["title"]) << ", "
                      << StudyPlans::fmtDur(session["estMinutes"]) << "\n";
        }
        // The estimate comes from the quiz and the document, and the time done is passed as text,
        // the way a student would type it.
        const auto runs = StudyPlans::priorPreview(Estimates::minutes(JSONValue(quiz.raw()), data), "45 min").runs();
        // The preview is an optional bold run followed by plain text. The console has no bold
        // here, so asterisks mark that run.
        std::cout << "  45 min done: " << (runs.bold ? "**" + *runs.bold + "**" : "") << runs.text << "\n";
        // Ends after the first quiz, so later ones get no session.
        return;
    }
}

// Searches the document for "bio" as the tools panel does, then lists the overdue work.
void showTools(const PlannerData& data, const PlannerContext& context) {
    std::cout << "\nSearching for \"bio\":\n";
    for (const ToolsSearch::Section& section : ToolsSearch::results("bio", data, context).sections) {
        std::cout << "  " << section.title << ":";
        for (const ToolsSearch::Item& item : section.items) {
            // An item holds one of several kinds, and each kind keeps its label in a different
            // place. A kind without a branch here would print nothing, so a new one needs its own.
            if (const auto* command = std::get_if<ToolsSearch::Item::Command>(&item.value)) {
                std::cout << " [" << command->command.label << "]";
            } else if (const auto* cls = std::get_if<ToolsSearch::Item::Cls>(&item.value)) {
                std::cout << " [" << JS::toString(cls->cls["name"]) << "]";
            } else if (const auto* note = std::get_if<ToolsSearch::Item::Note>(&item.value)) {
                std::cout << " [" << JS::toString(note->cls["name"]) << ": " << note->snippet << "]";
            } else if (const auto* record = std::get_if<ToolsSearch::Item::Assignment>(&item.value)) {
                std::cout << " [" << JS::toString(record->assignment["title"]) << "]";
            }
        }
        std::cout << "\n";
    }
    std::cout << "Overdue:\n";
    for (const JSONValue& record : ToolsOverdue::list(data, context)) {
        // Days are counted against the context's clock, the same one the list was drawn up with.
        std::cout << "  " << JS::toString(record["title"]) << ", " << ToolsOverdue::daysOver(record, context)
                  << " day(s) over\n";
    }
}

// The study plan the planner offers for the sample's project, accepted on a copy with its
// explanation, then undone.
void showSuggestions(PlannerData data, const PlannerContext& context) {
    for (const Assignment& project : data.assignments()) {
        if (project.type() != "project") continue;
        // Made before acceptSuggested gets the document to change, and used for the suggestions,
        // the explanation and the noun alike.
        const JSONValue parent(project.raw());
        std::cout << "\nSuggested for \"" << project.title() << "\":\n";
        for (const StudyPlans::Suggestion& s : StudyPlans::suggestStudySessions(parent, data, context)) {
            std::cout << "  " << s.date << "  " << s.title << ", " << StudyPlans::fmtDur(s.minutes) << "\n";
        }
        const auto outcome = StudyPlans::acceptSuggested(project.id(), data, context);
        const auto* accepted = std::get_if<StudyPlans::Accepted>(&outcome.value);
        // Any other outcome ends the demo with just the suggestions printed: there are no ids to
        // explain or undo.
        if (!accepted) return;
        // Asked for while the accepted sessions are still in the document. The count is the number
        // of sessions made, which need not be the number suggested above.
        const auto explanation = StudyPlans::addedExplanation(parent, std::ssize(accepted->madeIds), data);
        std::cout << "  " << explanation.title << ": " << explanation.reason << "\n";
        StudyPlans::undoAccepted(accepted->madeIds, data);
        // Counted again from the document after the undo, so the line shows its effect. A project
        // that had no sessions before gives 0, the count the noun is asked for.
        std::cout << "  undone: " << StudyPlans::sessionCount(project.id(), data, context.dates) << " "
                  << StudyPlans::stepNoun(parent, 0) << " left\n";
        return;
    }
}

}  // namespace demo
