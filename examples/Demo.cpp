// Loads a planner document, from the file named on the command line or from the built-in
// sample, and prints today's view as a student reads it: the assignments the planner lists,
// in due-time order, with their class, when they are due and whether they are overdue, due
// today or due tomorrow. Then each subsystem shows itself on a copy (see the examples/*Demo
// files). Local days are those of the system's time zone (TZ). A malformed document is
// reported with the byte where reading stopped, and exit status 1; so are a directory, an
// unreadable file and JSON that is not an object.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include <unicode/timezone.h>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"
#include "examples/CalendarDemo.h"
#include "examples/CloudDemo.h"
#include "examples/PlanDemo.h"
#include "examples/QuickAddDemo.h"
#include "examples/StudyDemo.h"
#include "examples/SyncDemo.h"
#include "examples/TimerDemo.h"
#include "examples/TodayDemo.h"
#include "examples/ViewsDemo.h"

using namespace morvane;
using namespace demo;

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

// "an array", "a number", …: what a document holds instead of an object.
const char* kindName(const JSONValue& value) {
    switch (value.kind()) {
        case JSONValue::Kind::boolean:
            return "a boolean";
        case JSONValue::Kind::number:
            return "a number";
        case JSONValue::Kind::string:
            return "a text";
        case JSONValue::Kind::array:
            return "an array";
        case JSONValue::Kind::object:
            return "an object";
        case JSONValue::Kind::null:
            return "null";
    }
    return "something else";
}

}  // namespace

int main(int argc, char** argv) {
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    const PlannerContext context = PlannerContext::live(*zone);
    std::string text = sampleFor(context);
    if (argc > 1) {
        std::error_code error;
        if (std::filesystem::is_directory(argv[1], error)) {
            std::cerr << argv[1] << " is a directory, not a planner document\n";
            return 1;
        }
        std::ifstream in(argv[1], std::ios::binary);
        std::ostringstream contents;
        if (in) contents << in.rdbuf();
        if (!in || in.bad()) {
            std::cerr << "cannot read " << argv[1] << "\n";
            return 1;
        }
        text = contents.str();
    }
    PlannerData data;
    try {
        const JSONValue document = JSONParser::parse(text);
        const auto members = document.objectValue();
        if (!members) {
            // An array, a number or null is well-formed JSON but holds no planner keys.
            std::cerr << (argc > 1 ? argv[1] : "the document") << " is not a planner document: it holds "
                      << kindName(document) << ", not an object\n";
            return 1;
        }
        for (const auto& [key, value] : *members) data.applyLoaded(key, value);
    } catch (const JSONParseError& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    printToday(data, context);
    printEstimates(data, context.dates);
    demo::printViews(data, context);
    tickOneDone(data, context);
    showEdits(data, context);
    runStudyTimer(data, *zone, context.now());
    showStudyPlan(data, context);
    showTools(data, context);
    runSharedTimer(data, *zone, context.now());
    showSuggestions(data, context);
    printTimerSounds();
    showFeedAndExports(data, context);
    showPlan(data, context);
    showAccount(data);
    showSealing(data);
    showMerge(data, context);
    demo::showQuickAdd(*zone, context.now());
    demo::runSync(data, *zone, context.now(), [&](const PlannerData& synced) { printToday(synced, context); });
    demo::runEncryptedSync(data, *zone, context.now(), [&](const PlannerData& synced) { printToday(synced, context); });
    return 0;
}
