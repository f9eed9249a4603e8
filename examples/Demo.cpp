// The demo program. With no file it tours the planner on its built-in sample document: today's
// view as a student reads it, then each subsystem on a copy (see the examples/*Demo files).
// With a file it shows that document as it stands and changes nothing. Local days are those of
// the system's time zone (TZ).
#include "examples/Demo.h"

#include <iostream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <unicode/timezone.h>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"
#include "examples/CalendarDemo.h"
#include "examples/CloudDemo.h"
#include "examples/DemoDocument.h"
#include "examples/PlanDemo.h"
#include "examples/QuickAddDemo.h"
#include "examples/StudyDemo.h"
#include "examples/SyncDemo.h"
#include "examples/TimerDemo.h"
#include "examples/TodayDemo.h"
#include "examples/ViewsDemo.h"

using namespace morvane;

namespace demo {
namespace {

// Due dates are written "{{n}}" for the day n days from today, so the sample always has
// something overdue, due today and due tomorrow.
constexpr const char* kSampleDocument = R"({
  "classes": [
    {"id": "c1", "name": "Biology", "color": "#22C55E", "icon": "flask"},
    {"id": "c2", "name": "History", "color": "#F97316"},
    {"id": "c3", "name": "English"}
  ],
  "assignments": [
    {"id": "a1", "title": "Lab report: enzyme activity", "classId": "c1", "type": "homework",
     "priority": "high", "dueDate": "{{-1}}T23:59", "estMinutes": 90, "recurrence": "none"},
    {"id": "a2", "title": "Chapter 5 quiz", "classId": "c1", "type": "quiz", "priority": "medium",
     "dueDate": "{{0}}T09:00", "recurrence": "none"},
    {"id": "a3", "title": "Essay outline", "classId": "c2", "dueDate": "{{1}}T23:59"},
    {"id": "a4", "title": "Read chapter 3", "classId": "c2", "completed": true,
     "completedAt": "{{-2}}T18:00:00.000Z", "dueDate": "{{-2}}T23:59"},
    {"id": "r1", "title": "Reading log", "classId": "c3", "recurrence": "weekly",
     "dueDate": "{{-6}}T15:00", "completed": true},
    {"id": "r1-2", "title": "Reading log", "classId": "c3", "recurrence": "none", "parentId": "r1",
     "dueDate": "{{8}}T15:00"},
    {"id": "r1-1", "title": "Reading log", "classId": "c3", "recurrence": "none", "parentId": "r1",
     "dueDate": "{{1}}T15:00"},
    {"id": "a5", "title": "Final project proposal", "classId": "c2", "type": "project",
     "dueDate": "{{9}}T17:00"},
    {"id": "a6", "title": "Pick a book for the book report", "classId": "c3"}
  ],
  "grades": {"c1": {"overall": 93.4, "courseType": "honors"}, "c2": {"overall": 88.7},
             "c3": {"overall": "79.5", "courseType": "ap"}},
  "settings": {"theme": "dark", "weekStart": 1},
  "plan": null
})";

// The sample with each "{{n}}" replaced by the day key of today plus n days.
std::string sampleFor(const PlannerContext& context) {
    std::string text = kSampleDocument;
    for (std::size_t open; (open = text.find("{{")) != std::string::npos;) {
        const std::size_t close = text.find("}}", open);
        const int offset = std::stoi(text.substr(open + 2, close - open - 2));
        text.replace(open, close + 2 - open, context.dates.dayKey(context.dates.addDays(context.now(), offset)));
    }
    return text;
}

constexpr const char* kUsage =
    "usage: talvor-demo [FILE]\n"
    "  With no FILE: a tour of the planner on its built-in sample document.\n"
    "  With FILE: that planner document (a JSON object) as it stands: today's list, its classes,\n"
    "  the time still needed, its grades, the coming week and this month. The file is only read.\n";

// Each subsystem in turn, on the built-in sample: edits, timers, plans and sync work on copies.
void runTour(const PlannerContext& context, const icu::TimeZone& zone) {
    const JSONValue sample = JSONParser::parse(sampleFor(context));
    PlannerData data;
    for (const auto& [key, value] : *sample.objectValue()) data.applyLoaded(key, value);
    const std::string name = "the built-in sample";
    std::cout << "A tour on " << name << " (talvor-demo FILE shows a document of your own)\n\n";
    printToday(data, context);
    printEstimates(data, context.dates);
    printViews(data, context, name);
    showImports(context);
    tickOneDone(data, context);
    showEdits(data, context);
    runStudyTimer(data, zone, context.now());
    showStudyPlan(data, context);
    showTools(data, context);
    runSharedTimer(data, zone, context.now());
    showSuggestions(data, context);
    printTimerSounds();
    showFeedAndExports(data, context);
    showPlan(data, context);
    showAccount(data);
    showSealing(data);
    showMerge(data, context);
    showQuickAdd(zone, context.now());
    runSync(data, zone, context.now(), [&](const PlannerData& synced) { printToday(synced, context); });
    runEncryptedSync(data, zone, context.now(), [&](const PlannerData& synced) { printToday(synced, context); });
}

}  // namespace

int runDemo(const std::vector<std::string>& args) {
    if (args.size() > 1 && (args[1] == "--help" || args[1] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (args.size() > 2 || (args.size() == 2 && args[1].starts_with('-'))) {
        std::cerr << "talvor-demo: " << (args.size() > 2 ? "one document at a time" : "unknown option " + args[1])
                  << " (talvor-demo --help)\n";
        return 1;
    }
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    const PlannerContext context = PlannerContext::live(*zone);
    if (args.size() < 2) {
        runTour(context, *zone);
        return 0;
    }
    const auto loaded = loadDocument(args[1]);
    if (const auto* refusal = std::get_if<Refusal>(&loaded)) {
        std::cerr << refusal->line << "\n";
        return 1;
    }
    showDocument(std::get<PlannerData>(loaded), args[1], context);
    return 0;
}

}  // namespace demo
