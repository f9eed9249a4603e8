/*
 * Prints the planner's larger views as text: the assignment list, the report card, the dashboard
 * rows, the coming week and the weekly review, and apart from these the results of two import
 * helpers. printViews passes one const document and context through four printers that keep no
 * state between them, so each section stands by itself. The figures come from the logic classes,
 * and the code here mostly formats them and supplies fallbacks for absent values. showImports
 * needs no document, as it works on the two constants below.
 */
#include "examples/ViewsDemo.h"

#include <iostream>
#include <string>
#include <vector>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/AssignmentsLogic/AssignmentList.h"
#include "Morvane/Logic/AssignmentsLogic/AttachedFiles.h"
#include "Morvane/Logic/AssignmentsLogic/PasteImport.h"
#include "Morvane/Logic/AssignmentsLogic/ResourceRows.h"
#include "Morvane/Logic/AssignmentsLogic/SeriesLabels.h"
#include "Morvane/Logic/DashLayout/DashSettings.h"
#include "Morvane/Logic/GPAEngine/GPAEngine.h"
#include "Morvane/Logic/PlannerSettings.h"
#include "Morvane/Logic/WeeklyReview/ReviewStats.h"
#include "Morvane/Logic/WeeklyReview/ReviewWeek.h"
#include "Morvane/Logic/Workload/Workload.h"
#include "Morvane/Model/RecordReading.h"

using namespace morvane;

namespace demo {
namespace {

// The rows differ on purpose of coverage: two are tab-separated and end in CR LF, while the last
// is comma-separated, has a quoted title and no line end. The dates come in three spellings, and
// the types and priorities in mixed case.
constexpr const char* kPastedTable =
    "Lab report\tBiology\tMarch 3 2025\tHomework\thigh\r\nEssay draft\tHistory\t2025-04-01\tESSAY\tMed\r\n"
    "\"Quiz on chapter 6\",Biology,4/2/2025,quiz,low";

// Covers differing shapes of a resource: two objects with a URL, one with an empty URL but a
// fileId and a size, and a bare string that has no id or name of its own.
constexpr const char* kResources = R"([
    {"id":"r1","kind":"link","name":"Rubric","url":"https://www.example.org/rubric"},
    {"id":"r2","kind":"drive","name":"Notes","url":"https://docs.google.com/document/d/1AbCdEfGhIjKl/edit"},
    {"id":"r3","kind":"pdf","name":"Handout","url":"","fileId":"f1","size":2621440},
    "https://old.example.org/link"])";

std::string title(const JSONValue& record) {
    return record::textOrConverted(record["title"]);
}

void printList(const PlannerData& data, const PlannerContext& context) {
    const AssignmentsLogic::Counts c = AssignmentsLogic::counts(data, context);
    std::cout << "\nAssignments: " << c.total << " in all, " << c.pending << " pending, " << c.overdue << " overdue, "
              << c.today << " today, " << c.tomorrow << " tomorrow, " << c.completed << " completed\n";
    // The empty search text leaves the "pending" filter as the sole condition asked for. The list
    // is kept because its first record is used again at the end.
    const JSONValue::Array pending = AssignmentsLogic::filtered(data, "pending", "", context);
    for (const JSONValue& record : pending) {
        const auto tag = AssignmentsLogic::recurTag(record);
        std::cout << "  " << title(record) << (tag ? "  " + *tag : "") << "\n";
    }
    if (pending.empty()) {
        const AssignmentsLogic::EmptyState empty = AssignmentsLogic::emptyState(data, "");
        std::cout << "  " << empty.title << ": " << empty.message << "\n";
    }
    std::cout << "  searching \"read\": " << AssignmentsLogic::filtered(data, "all", "read", context).size()
              << " found\n";
    // The check is needed because front() on an empty array is undefined behaviour.
    if (!pending.empty())
        std::cout << "  " << title(pending.front()) << ": " << AssignmentsLogic::timeNote(pending.front(), data)
                  << "\n";
}

// The document's own grades only: one without grades shows none.
void printGrades(const PlannerData& data, const std::string& name) {
    const JSONValue gradeTable = data.grades();
    const JSONValue settings = data.settings();
    const GPAEngine::Result result = GPAEngine::calculate(gradeTable, std::nullopt, std::nullopt, settings["gpa"]);
    std::cout << "\nReport card from the grades in " << name << ", " << result.profile.name() << ":\n";
    if (result.rows.empty()) std::cout << "  no grades\n";
    for (const GPAEngine::Row& row : result.rows) {
        const auto planClass = data.planClass(row.classId);
        // The percentage is wrapped as a JSON value because both the next-step and the colour
        // lookup take it in that form.
        const JSONValue pct(row.pct);
        // No step means that there is no higher letter to reach, and the line ends in "top
        // letter". Otherwise it gives the points and the label: 2.5 points short of an A would
        // print "2.5 to A".
        const auto step = GPAEngine::nextGradeStep(pct, result.profile);
        std::cout << "  " << (planClass ? planClass->name() : row.classId) << "  " << jsNumberString(row.pct) << "%  "
                  << row.points.letter << "  " << jsNumberString(row.points.weighted) << " points  "
                  << GPAEngine::gradeColor(pct, result.profile).value_or("") << "  "
                  << (step ? jsNumberString(step->pts) + " to " + step->label : std::string("top letter")) << "\n";
    }
    std::cout << "  " << (result.hasWeighted ? "weighted" : "unweighted") << " average "
              << result.headlineText().value_or("none") << " on the " << GPAEngine::scaleLabel(result.profile) << "\n";

    // Drops the "gpa" settings from a copy and lets normalizeData fill them in from the grades.
    // The report card above has been printed from the untouched settings, and the document itself
    // keeps its own.
    JSONValue copy = settings;
    if (JSONObject* object = copy.mutableObject()) object->removeValue("gpa");
    JSONValue archived = JSONValue::Array{};
    GPAEngine::normalizeData(copy, gradeTable, archived);
    // Falls back to a null value if there is still no "gpa" entry, so the lookups below have
    // something to read from. "custom" is checked before it is dereferenced for its name.
    const JSONValue carried = copy["gpa"].value_or(JSONValue());
    std::cout << "  without grade settings the grades are carried over to mode \""
              << record::textOrConverted(carried["mode"]) << "\" with \""
              << record::textOrConverted(carried["custom"] ? (*carried["custom"])["name"] : std::nullopt) << "\"\n";
}

void printDashboard(const PlannerData& data) {
    const JSONValue settings = data.settings();
    const std::vector<std::string> visible = DashLayout::order(settings);
    // The same list of keys goes to pack and then to rows, because the loop looks up the span of
    // each key it meets with at(), which expects the key to be there.
    const DashLayout::Spans spans = DashLayout::pack(visible, settings);
    std::cout << "\nDashboard:\n";
    for (const auto& row : DashLayout::rows(visible, spans)) {
        std::cout << " ";
        for (const std::string& key : row)
            std::cout << " [" << DashLayout::widget(key)->label << " " << spans.at(key) << "/6]";
        std::cout << "\n";
    }
}

void printWeek(const PlannerData& data, const PlannerContext& context) {
    const Workload::Summary summary = Workload::weekSummary(data, context);
    std::cout << "\nNext " << jsNumberString(summary.span) << " days (" << Workload::label(summary.level) << "):\n";
    for (const Workload::Day& day : summary.days) {
        // The 1 rates these minutes as the load of a single day, while the heading shows the level
        // of the summary's whole span.
        std::cout << "  " << day.key << "  " << jsNumberString(day.minutes) << " min  "
                  << Workload::label(Workload::level(day.minutes, 1)) << "\n";
    }
    if (const auto notice = Workload::overloadNotice(summary, data, context)) {
        std::cout << "  " << notice->heavy.key << " is over the daily cap";
        // The target day is read only when there is an assignment to move, so a notice that
        // carries a movable one must carry a target as well.
        if (notice->movable) std::cout << ": move \"" << title(*notice->movable) << "\" to " << notice->target->key;
        std::cout << "\n";
    }

    // One entry per weekday, indexed by the weekday number that the date fields give.
    const JSONValue::Array windows = PlannerSettings::studyWindows(data);
    const auto available = [&](double day) {
        const auto fields = context.dates.fields(day);
        // A day that has no calendar fields, or whose weekday lies past the end of the array,
        // counts as no study time.
        if (!fields || fields->weekday >= static_cast<std::int64_t>(windows.size())) return 0.0;
        double minutes = 0;
        for (const JSONValue& window :
             record::elements(OptionalRef<const JSONValue>(&windows[static_cast<std::size_t>(fields->weekday)]))) {
            // Turns a clock time into minutes since midnight: "16:30" gives 16 * 60 + 30 = 990.
            // Text without a colon gives 0.
            const auto clock = [](const std::string& text) {
                const std::size_t colon = text.find(':');
                return colon == std::string::npos ? 0.0
                                                  : JS::stringToNumber(text.substr(0, colon)) * 60 +
                                                        JS::stringToNumber(text.substr(colon + 1));
            };
            // Adds the window's length to the day's total. From "16:30" to "18:00" this is 1080 -
            // 990 = 90 minutes, and several windows on one day add up.
            minutes += clock(record::textOrConverted(window["end"])) - clock(record::textOrConverted(window["start"]));
        }
        return minutes;
    };
    // The lambda is handed over as the source of study minutes for a given day, so the review
    // itself needs no knowledge of how windows are stored.
    const WeeklyReview::Stats review = WeeklyReview::stats(data, context, available);
    std::cout << "\nWeekly review of the week from " << context.dates.dayKey(review.from) << ": "
              << review.completed.size() << " completed"
              << (review.pct ? ", " + jsNumberString(*review.pct) + "% on time" : std::string()) << ", "
              << review.slipped.size() << " slipped, " << jsNumberString(review.studied) << " min focused\n";
    for (const WeeklyReview::ClassTime& time : review.byClass) {
        // Time logged for a class that is no longer found is still listed, under the class id.
        const auto planClass = data.planClass(time.classId);
        std::cout << "  " << (planClass ? planClass->name() : time.classId) << "  " << jsNumberString(time.mins)
                  << " min\n";
    }
    for (const WeeklyReview::Mover& mover : review.movers) {
        // Only a rise needs its sign added, since a negative number brings its own: 30 prints as
        // "+30" and -15 as "-15".
        std::cout << "  " << JS::toString(mover.name) << " " << (mover.delta > 0 ? "+" : "")
                  << jsNumberString(mover.delta) << "\n";
    }
    std::cout << "  coming week: " << jsNumberString(review.nextMins) << " min of work ("
              << Workload::label(review.level) << ") against " << jsNumberString(review.capacity)
              << " min of study time\n";
    std::cout << "  the review "
              << (WeeklyReview::shouldPrompt(data, context) ? "is offered now" : "is not offered now") << "\n";
}

}  // namespace

// The name is used just for the report card's heading. The other views take the context, except
// for the dashboard, which depends on the settings alone.
void printViews(const PlannerData& data, const PlannerContext& context, const std::string& name) {
    printList(data, context);
    printGrades(data, name);
    printDashboard(data);
    printWeek(data, context);
}

void showImports(const PlannerContext& context) {
    std::cout << "\nPasted table:\n";
    std::int64_t filled = 0;
    for (const auto& cells : AssignmentsLogic::pastedRows(kPastedTable)) {
        // Rows may have fewer cells than the five columns read here. A missing cell reads as empty
        // text, so the conversions below still get a string.
        const auto cell = [&cells](std::size_t i) { return i < cells.size() ? cells[i] : std::string(); };
        // A row without a title is printed but not counted in the status line.
        if (!cell(0).empty()) ++filled;
        std::cout << "  " << cell(0) << " | " << cell(1) << " | "
                  << AssignmentsLogic::pastedDate(cell(2), context).value_or("no date") << " | "
                  << AssignmentsLogic::pastedType(cell(3)) << " | " << AssignmentsLogic::pastedPriority(cell(4))
                  << "\n";
    }
    std::cout << "  " << AssignmentsLogic::bulkStatus(filled) << "\n";

    // The counter goes up before it is used, so the ids handed out are "new1", "new2" and so on.
    // It is captured by reference and has to outlive the ensureRows call.
    int issued = 0;
    const auto rows = AssignmentsLogic::ensureRows(JSONParser::parse(kResources),
                                                   [&issued] { return "new" + std::to_string(++issued); });
    std::cout << "\nResources of one assignment:\n";
    for (const JSONValue& row : rows.rows) {
        std::cout << "  " << record::textOrConverted(row["name"]) << "  " << AssignmentsLogic::resMeta(row) << "\n";
    }
    // The callback answers whether a file id is present. It says yes to "f1" alone, the fileId of
    // the "Handout" row.
    std::cout << "  " << AssignmentsLogic::filesFooter(rows.rows, [](const std::string& id) { return id == "f1"; })
              << "\n";
}

}  // namespace demo
