// Loads a planner document, from the file named on the command line or from the built-in
// sample, and prints today's view as a student reads it: the assignments the planner lists,
// in due-time order, with their class, when they are due and whether they are overdue, due
// today or due tomorrow. Then, on a copy, it adds an assignment and a weekly series, deletes
// one occurrence, restores it from the trash and says what each step did. Local days are
// those of the system's time zone (TZ). A malformed document is reported with the byte where
// reading stopped, and exit status 1.
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <unicode/timezone.h>

#include <filesystem>

#include <sys/stat.h>

#include "Morvane/Crypto/CryptoRecord.h"
#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Logic/Estimates.h"
#include "Morvane/Logic/FocusLog.h"
#include "Morvane/Logic/Mutations/PlannerMutations.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Logic/PlannerLogic.h"
#include "Morvane/Logic/Urgency.h"
#include "Morvane/Model/PlannerData.h"
#include "Morvane/Sync/LocalStore.h"
#include "Morvane/Sync/SyncMerge/SyncMerge.h"

using namespace morvane;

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

constexpr std::array<const char*, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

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

// "Thu 5 Mar"; no value for an invalid time.
std::optional<std::string> dayText(double t, const JSDate& dates) {
    const auto local = dates.fields(t);
    if (!local) return std::nullopt;
    char text[64];
    std::snprintf(text, sizeof text, "%s %d %s", kWeekdays[local->weekday], static_cast<int>(local->day),
                  kMonths[local->month - 1]);
    return text;
}

// "Thu 5 Mar", with the time when the due date carries one: "Thu 5 Mar 09:00".
std::string dueText(const Assignment& assignment, const JSDate& dates) {
    const double due = assignment.dueTime(dates);
    const auto day = dayText(due, dates);
    if (!day) return "no due date";
    if (!assignment.hasSpecificTime(dates)) return *day;
    const auto local = dates.fields(due);
    char time[16];
    std::snprintf(time, sizeof time, " %02d:%02d", static_cast<int>(local->hour), static_cast<int>(local->minute));
    return *day + time;
}

// " (repeats weekly)" for a member of a series whose root is still there.
std::string seriesText(const Assignment& assignment, const PlannerData& data) {
    const auto series = assignment.seriesId();
    if (!series) return "";
    const auto root = data.assignment(*series);
    return root && root->isSeriesRoot() ? " (repeats " + root->recurrence() + ")" : " (repeats)";
}

std::string markOf(const JSONValue& record, const Assignment& assignment, const PlannerContext& context) {
    if (assignment.completed()) return "done";
    if (PlannerLogic::isOverdue(record, context)) return "OVERDUE";
    if (PlannerLogic::isDueToday(record, context)) return "today";
    if (PlannerLogic::isDueTomorrow(record, context)) return "tomorrow";
    return "";
}

void printToday(const PlannerData& data, const PlannerContext& context) {
    const JSDate& dates = context.dates;
    icu::UnicodeString zoneName;
    std::string zone;
    dates.timeZone().getID(zoneName).toUTF8String(zone);
    std::cout << "Today is " << dayText(context.now(), dates).value_or("an unknown day") << " (" << zone << ")\n\n";

    const auto* list = data["assignments"].get();
    const JSONValue::Array all = list && list->isArray() ? *list->arrayValue() : JSONValue::Array();
    const JSONValue::Array shown = PlannerLogic::sortedByDueTime(PlannerLogic::visible(all, dates), dates);
    if (shown.empty()) std::cout << "Nothing to do.\n";
    for (const JSONValue& record : shown) {
        const auto assignment = Assignment::from(record);
        if (!assignment) continue;
        const auto planClass = data.planClass(assignment->classId());
        const std::string title = assignment->title() + seriesText(*assignment, data);
        char line[512];
        std::snprintf(line, sizeof line, "  %-9s %-44s %-10s %s\n", markOf(record, *assignment, context).c_str(),
                      title.c_str(), planClass ? planClass->name().c_str() : "", dueText(*assignment, dates).c_str());
        std::cout << line;
    }
}

// The open assignments, most urgent first, with the minutes each needs and has left.
void printEstimates(const PlannerData& data, const JSDate& dates) {
    std::vector<Assignment> open;
    for (const Assignment& assignment : data.assignments()) {
        if (!assignment.completed()) open.push_back(assignment);
    }
    std::cout << "\nTime needed, most urgent first:\n";
    for (const Assignment& assignment : Urgency::sorted(open, dates)) {
        const JSONValue record(assignment.raw());
        char line[512];
        std::snprintf(line, sizeof line, "  %-44s %5.0f min estimated, %5.0f min left\n", assignment.title().c_str(),
                      Estimates::minutes(record, data), Estimates::remaining(record, data));
        std::cout << line;
    }
}

// Ticks done the first open assignment due today, after a 25-minute focus run on it as the
// study timer logs one, and prints the streak and today's focus minutes. Works on a copy.
void tickOneDone(PlannerData data, const PlannerContext& context) {
    for (const Assignment& assignment : data.assignments()) {
        if (assignment.completed() || !PlannerLogic::isDueToday(JSONValue(assignment.raw()), context)) continue;
        PlannerLogic::logFocusMinutes(25, assignment.classId(), std::nullopt, data, context);
        PlannerMutations::setCompleted(assignment.id(), true, data, context, false);
        const std::string tomorrow = context.dates.dayKey(context.dates.addDays(context.now(), 1));
        const auto streak = (*data["focus"])["streak"];
        std::cout << "\nTicked \"" << assignment.title()
                  << "\" done.\n  streak: " << JS::toString(streak ? (*streak)["count"] : std::nullopt)
                  << " day(s)\n  focus today: " << PlannerLogic::focusMinutes(data, context.todayKey(), tomorrow)
                  << " min\n";
        return;
    }
}

// Adds, deletes and restores on the caller's copy, printing each step.
void showEdits(PlannerData data, const PlannerContext& context) {
    const JSDate& dates = context.dates;
    const auto daysFromToday = [&](int n) { return dates.fields(dates.addDays(context.now(), n)); };
    const auto first = daysFromToday(1);
    const auto last = daysFromToday(22);
    if (!first || !last) return;
    const auto classes = data.classes();
    const std::string classId = classes.empty() ? "demo" : classes.front().id();

    std::cout << "\nEditing a copy:\n";
    PlannerMutations::NewAssignment journal("Lab journal", classId, first->year, first->month, first->day);
    journal.dueHour = 16;
    journal.recurrence = "weekly";
    journal.recurrenceEnd = PlannerMutations::Day{last->year, last->month, last->day};
    journal.reminderDays = {1};
    PlannerMutations::NewAssignment poster("Poster draft", classId, first->year, first->month, first->day);
    std::string series;
    try {
        (void)PlannerMutations::addAssignment(poster, data, context);
        series = PlannerMutations::addAssignment(journal, data, context);
    } catch (const PlannerMutations::AddError& error) {
        std::cout << "  could not add: " << error.what() << "\n";
        return;
    }
    std::cout << "  added \"Poster draft\" and \"Lab journal\" weekly, "
              << PlannerMutations::idsForSeries(series, data).size() << " records with "
              << data["reminders"]->arrayValue()->size() << " reminders\n";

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

    const auto result = PlannerMutations::trashRestore(deleted->trashId, data);
    if (const auto* restored = std::get_if<PlannerMutations::RestoreResult::Restored>(&result.value)) {
        std::cout << "  restored \"" << restored->title << "\": the series has "
                  << PlannerMutations::idsForSeries(series, data).size() << " records again, the trash "
                  << data.trash().size() << " entries\n";
    }
}

// Turns encryption on for a made-up passphrase (few rounds, so it is quick), seals the
// "notes" field, opens it again with the recovery code, and saves the document to a store
// in a temporary folder, listing its files and their permissions.
void showSealing(const PlannerData& data) {
    const auto created = CryptoRecord::create("demo passphrase", 1000);
    std::string notes;
    JSONWriter::write(data["notes"].value_or(JSONValue(JSONObject())), notes);
    const std::string sealed = PlannerCrypto::encryptField(notes, created.masterKey);
    const auto key = created.record.unlock(created.recoveryCode, CryptoRecord::Which::recovery);
    std::cout << "\nEncryption on. Recovery code: " << created.recoveryCode
              << "\n  notes sealed: " << sealed.substr(0, 40)
              << "...\n  opened with the code: " << (key ? PlannerCrypto::decryptField(sealed, *key) : "(no)") << "\n";
    std::string root = (std::filesystem::temp_directory_path() / "talvor-demo-XXXXXX").string();
    if (!::mkdtemp(root.data())) return;
    {
        LocalStore store(root, "demo-user");
        store.saveCache(data);
        store.setPending(true);
        store.saveDeviceKey(created.masterKey);
        for (const auto& entry : std::filesystem::directory_iterator(store.directory())) {
            struct stat info {};
            ::stat(entry.path().c_str(), &info);
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
            std::cout << "  " << mode << " " << entry.path().filename().string() << "\n";
        }
    }
    std::filesystem::remove_all(root);
}

// Two devices edit copies of the document before syncing: one ticks "Chapter 5 quiz" done
// after 25 focus minutes, the other renames "Biology" after 20. The merge keeps both.
void showMerge(const PlannerData& data, const PlannerContext& context) {
    PlannerData first = data;
    PlannerData second = data;
    PlannerLogic::logFocusMinutes(25, "c1", std::nullopt, first, context);
    PlannerMutations::setCompleted("a2", true, first, context, false);
    PlannerLogic::logFocusMinutes(20, "c1", std::nullopt, second, context);
    JSONValue* classes = second.mutableValue("classes");
    if (classes && classes->mutableElement(0)) classes->mutableElement(0)->mutableObject()->set("name", "Biology II");
    PlannerData merged = data;
    std::cout << "\nTwo devices merged:\n";
    for (std::string_view key : PlannerData::keys) {
        const auto value = SyncMerge::merge(key, data[key], first[key], second[key]);
        merged.set(key, value);
        const std::optional<JSONValue> before = data[key];
        const bool fromFirst = std::optional<JSONValue>(first[key]) != before;
        const bool fromSecond = std::optional<JSONValue>(second[key]) != before;
        if (fromFirst || fromSecond) {
            std::cout << "  " << key << ": "
                      << (fromFirst && fromSecond ? "both devices"
                          : fromFirst             ? "first"
                                                  : "second")
                      << "\n";
        }
    }
    const auto quiz = merged.assignment("a2");
    const std::string tomorrow = context.dates.dayKey(context.dates.addDays(context.now(), 1));
    std::cout << "  \"Chapter 5 quiz\" done: " << (quiz && quiz->completed() ? "yes" : "no")
              << "; first class: " << merged.classes().front().name()
              << "; focus today: " << PlannerLogic::focusMinutes(merged, context.todayKey(), tomorrow) << " min\n";
}

}  // namespace

int main(int argc, char** argv) {
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    const PlannerContext context = PlannerContext::live(*zone);
    std::string text = sampleFor(context);
    if (argc > 1) {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::cerr << "cannot read " << argv[1] << "\n";
            return 1;
        }
        std::ostringstream contents;
        contents << in.rdbuf();
        text = contents.str();
    }
    PlannerData data;
    try {
        const JSONValue document = JSONParser::parse(text);
        if (auto members = document.objectValue()) {
            for (const auto& [key, value] : *members) data.applyLoaded(key, value);
        }
    } catch (const JSONParseError& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    printToday(data, context);
    printEstimates(data, context.dates);
    tickOneDone(data, context);
    showEdits(data, context);
    showSealing(data);
    showMerge(data, context);
    return 0;
}
