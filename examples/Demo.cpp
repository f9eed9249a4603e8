// Loads a planner document, from the file named on the command line or from the built-in
// sample, and prints today's view as a student reads it: the assignments the planner lists,
// in due-time order, with their class, when they are due and whether they are overdue, due
// today or due tomorrow. Then, on a copy, it adds an assignment and a weekly series, deletes
// one occurrence, restores it from the trash and says what each step did. Local days are
// those of the system's time zone (TZ). A malformed document is reported with the byte where
// reading stopped, and exit status 1.
#include <algorithm>
// one occurrence, restores it from the trash and says what each step did; it stores a small
// calendar feed and writes the export files. Local days are those of the system's time zone
// (TZ). A malformed document is reported with the byte where reading stopped, and exit status 1.
// one occurrence, restores it from the trash and says what each step did; it stores a small
// calendar feed, writes the export files and prints the week's schedule and the month's grid.
// Local days are those of the system's time zone (TZ). A malformed document is reported with the
// byte where reading stopped, and exit status 1.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <unicode/timezone.h>

#include "Morvane/Cloud/AuthError.h"
#include "Morvane/Cloud/CloudError.h"
#include "Morvane/Cloud/FirebaseAuthREST.h"
#include "Morvane/Cloud/FirestoreREST.h"
#include "Morvane/Cloud/FirestoreValue.h"
#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/AssignmentsLogic/DueMoves.h"
#include "Morvane/Logic/CalendarLogic/CalendarLogic.h"
#include <filesystem>
#include <sys/stat.h>
#include "Morvane/Crypto/CryptoRecord.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Logic/Estimates.h"
#include "Morvane/Logic/Exports/Exports.h"
#include "Morvane/Logic/FocusLog.h"
#include "Morvane/Logic/ICS/ICS.h"
#include "Morvane/Logic/Mutations/PlannerMutations.h"
#include "Morvane/Logic/Planner/Availability/PlanAvailability.h"
#include "Morvane/Logic/Planner/Live/PlanLive.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanFormat.h"
#include "Morvane/Logic/Planner/Scheduler/PlanScheduler.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Logic/PlannerLogic.h"
#include "Morvane/Logic/StudyPlans/StudyPlans.h"
#include "Morvane/Logic/Timer/StudyTimer/HostTimers.h"
#include "Morvane/Logic/Timer/StudyTimer/StudyTimer.h"
#include "Morvane/Logic/Timer/TimerSounds/TimerSounds.h"
#include "Morvane/Logic/ToolsLogic/ToolsOverdue.h"
#include "Morvane/Logic/ToolsLogic/ToolsSearch.h"
#include "Morvane/Logic/Urgency.h"
#include "Morvane/Model/PlannerData.h"
#include "Morvane/Model/RecordReading.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Sync/LocalStore.h"
#include "Morvane/Sync/SyncMerge/SyncMerge.h"
#include "examples/SyncDemo.h"
#include "examples/ViewsDemo.h"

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

    std::cout << "  trash: " << AssignmentsLogic::trashDetail(data.trash().back(), data, context) << "\n";
    const auto result = PlannerMutations::trashRestore(deleted->trashId, data);
    if (const auto* restored = std::get_if<PlannerMutations::RestoreResult::Restored>(&result.value)) {
        std::cout << "  restored \"" << restored->title << "\": the series has "
                  << PlannerMutations::idsForSeries(series, data).size() << " records again, the trash "
                  << data.trash().size() << " entries\n";
    }
}

// A study-timer host of the demo: the document in memory, storage in a map, timers on a
// virtual-clock main loop that starts at the real time, toasts printed.
class DemoTimerHost : public StudyTimerHost {
public:
    DemoTimerHost(PlannerData data, const icu::TimeZone& zone, MainLoop& loop, double start)
        : document_(std::move(data)), loop_(loop), timers_(loop),
          context_{JSDate(zone), [this, start] { return start + double(loop_.now().count()); },
                   [this] { return "demo" + std::to_string(++ids_); }} {}

    PlannerData data() const override { return document_; }
    void mutate(const std::function<void(PlannerData&)>& change) override { change(document_); }
    const PlannerContext& context() const override { return context_; }
    std::optional<std::string> userId() const override { return user; }
    bool sharingBlocked() const override { return false; }
    std::optional<std::string> storageGet(std::string_view key) override {
        const auto found = storage_.find(std::string(key));
        return found == storage_.end() ? std::nullopt : std::optional(found->second);
    }
    void storageSet(std::string_view key, std::string_view value) override { storage_[std::string(key)] = value; }
    TimerHandle setTimeout(Action action, double delay) override { return timers_.setTimeout(std::move(action), delay); }
    TimerHandle setInterval(Action action, double period) override { return timers_.setInterval(std::move(action), period); }
    void clearTimer(std::optional<TimerHandle> handle) override { timers_.clearTimer(handle); }
    void runLater(Action action) override { timers_.runLater(std::move(action)); }
    // A fixed walk through [0, 1), so the demo prints the same identifiers on every run.
    double random() override { return std::fmod(++draws_ * 0.6180339887498949, 1.0); }
    bool showsPushHint() const override { return false; }
    void openTimerDialog() override {}
    void closeTimerDialog() override {}
    void toast(std::string_view message, std::string_view kind) override {
        std::cout << "  toast (" << kind << "): " << message << "\n";
    }
    void toastAction(std::string_view message, std::string_view label, Action) override {
        std::cout << "  toast: " << message << " [" << label << "]\n";
    }
    void writeCloudFields(FieldWrites, std::function<void(bool)>) override {}
    void perform(const StudyTimerEffect& effect) override {
        if (const auto* end = std::get_if<StudyTimerEffects::NotifyEnd>(&effect)) {
            std::cout << "  notification: " << end->title << " - " << end->body << "\n";
        }
    }
    const PlannerData& document() const { return document_; }
    PlannerData& document() { return document_; }
    std::optional<std::string> user;
    // Starts the random walk elsewhere, so that two devices make different identifiers.
    void skipRandom(int draws) { draws_ += draws; }
    std::string stored(const std::string& key) const { return storage_.count(key) ? storage_.at(key) : ""; }

private:
    PlannerData document_;
    MainLoop& loop_;
    HostTimers timers_;
    int ids_ = 0;
    int draws_ = 0;
    PlannerContext context_;
    std::map<std::string, std::string> storage_;
};

// A 25-minute Biology run on the study timer, on a virtual clock: the pill at the start,
// halfway and at the end, what the student is told, today's focus minutes and the saved state.
void runStudyTimer(const PlannerData& data, const icu::TimeZone& zone, double now) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    DemoTimerHost host(data, zone, loop, now);
    StudyTimer timer(host);
    timer.restore();
    const std::vector<PlannerClass> classes = data.classes();
    const auto biology =
        std::find_if(classes.begin(), classes.end(), [](const PlannerClass& c) { return c.name() == "Biology"; });
    timer.pickClass(biology != classes.end() ? biology->id() : "");
    timer.toggle();
    timer.closeModalButton();
    const auto pill = [&](const char* when) {
        std::cout << "  " << when << ": pill " << (timer.pill() ? timer.pill()->icon : "(none)") << " "
                  << StudyTimer::fmt(timer.secs()) << "\n";
    };
    std::cout << "\nA 25-minute Biology run on the study timer:\n";
    pill("start");
    loop.advance(std::chrono::minutes(12) + std::chrono::seconds(30));
    pill("halfway");
    loop.advance(std::chrono::minutes(12) + std::chrono::seconds(31));
    pill("end");
    const PlannerContext& context = host.context();
    const std::string tomorrow = context.dates.dayKey(context.dates.addDays(context.now(), 1));
    std::cout << "  focus today: " << PlannerLogic::focusMinutes(host.document(), context.todayKey(), tomorrow)
              << " min\n  saved state: " << host.stored(std::string(StudyTimer::stateKey)) << "\n";
}

// Adds a study session to the first quiz of a copy, lists its sessions and previews 45
// minutes already done against its estimate.
void showStudyPlan(PlannerData data, const PlannerContext& context) {
    for (const Assignment& quiz : data.assignments()) {
        if (quiz.type() != "quiz") continue;
        const std::string day = context.dates.dayKey(context.dates.addDays(context.now(), 1));
        (void)StudyPlans::addSession(quiz.id(), day, "Review notes", "40", data, context);
        std::cout << "\n" << StudyPlans::planNoun(JSONValue(quiz.raw())) << " for \"" << quiz.title() << "\":\n";
        for (const JSONValue& session : StudyPlans::sessionsOf(quiz.id(), data, context.dates)) {
            std::cout << "  " << JS::toString(session["dueDate"]) << "  " << JS::toString(session["title"]) << ", "
                      << StudyPlans::fmtDur(session["estMinutes"]) << "\n";
        }
        const auto runs = StudyPlans::priorPreview(Estimates::minutes(JSONValue(quiz.raw()), data), "45 min").runs();
        std::cout << "  45 min done: " << (runs.bold ? "**" + *runs.bold + "**" : "") << runs.text << "\n";
        return;
    }
}

// Searches the document for "bio" as the tools panel does, then lists the overdue work.
void showTools(const PlannerData& data, const PlannerContext& context) {
    std::cout << "\nSearching for \"bio\":\n";
    for (const ToolsSearch::Section& section : ToolsSearch::results("bio", data, context).sections) {
        std::cout << "  " << section.title << ":";
        for (const ToolsSearch::Item& item : section.items) {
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
        std::cout << "  " << JS::toString(record["title"]) << ", " << ToolsOverdue::daysOver(record, context)
                  << " day(s) over\n";
    }
}

// Two devices of one student on one loop: A starts a run, B takes it over and pauses it, A
// takes the pause over. The document travels between them as a sync would carry it.
void runSharedTimer(const PlannerData& data, const icu::TimeZone& zone, double now) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    DemoTimerHost hostA(data, zone, loop, now), hostB(data, zone, loop, now);
    hostA.user = hostB.user = "student";
    hostB.skipRandom(100);
    StudyTimer a(hostA), b(hostB);
    a.restore();
    b.restore();
    const auto carry = [](DemoTimerHost& from, DemoTimerHost& to, StudyTimer& receiver) {
        to.document().set("settings", from.document().settings());
        return receiver.adoptShared(false);
    };
    const auto show = [&](const char* step) {
        const auto pill = [](const StudyTimer& t) {
            std::string text = t.pill() ? t.pill()->icon : "no pill";
            text += " " + StudyTimer::fmt(t.secs());
            text += " (" + t.uiState() + ")";
            return text;
        };
        const JSONValue settings = hostA.document().settings();
        const auto live = (*settings.objectValue())["liveTimer"];
        std::cout << "  " << step << "\n    A: " << pill(a) << "\n    B: " << pill(b)
                  << "\n    liveTimer: " << (live ? JS::toString(live) : "(none)") << "\n";
    };
    std::cout << "\nOne run on two devices:\n";
    a.toggle();
    a.showPill();
    show("A starts");
    loop.advance(std::chrono::minutes(5));
    carry(hostA, hostB, b);
    show("B takes the run over");
    b.toggle();
    carry(hostB, hostA, a);
    show("B pauses; A takes the pause over");
}

// The study plan the planner offers for the sample's project, accepted on a copy with its
// explanation, then undone.
void showSuggestions(PlannerData data, const PlannerContext& context) {
    for (const Assignment& project : data.assignments()) {
        if (project.type() != "project") continue;
        const JSONValue parent(project.raw());
        std::cout << "\nSuggested for \"" << project.title() << "\":\n";
        for (const StudyPlans::Suggestion& s : StudyPlans::suggestStudySessions(parent, data, context)) {
            std::cout << "  " << s.date << "  " << s.title << ", " << StudyPlans::fmtDur(s.minutes) << "\n";
        }
        const auto outcome = StudyPlans::acceptSuggested(project.id(), data, context);
        const auto* accepted = std::get_if<StudyPlans::Accepted>(&outcome.value);
        if (!accepted) return;
        const auto explanation = StudyPlans::addedExplanation(parent, std::ssize(accepted->madeIds), data);
        std::cout << "  " << explanation.title << ": " << explanation.reason << "\n";
        StudyPlans::undoAccepted(accepted->madeIds, data);
        std::cout << "  undone: " << StudyPlans::sessionCount(project.id(), data, context.dates) << " "
                  << StudyPlans::stepNoun(parent, 0) << " left\n";
        return;
    }
}

// The study timer's sounds at 48 kHz: length, RMS and peak of each focus loop and of the
// settled alarm cycle.
void printTimerSounds() {
    const auto describe = [](const std::string& name, const std::vector<float>& samples) {
        double squares = 0, peak = 0;
        for (const float s : samples) {
            squares += double(s) * s;
            peak = std::max(peak, double(std::fabs(s)));
        }
        std::printf("  %-6s %7zu samples  RMS %.4f  peak %.4f\n", name.c_str(), samples.size(),
                    std::sqrt(squares / double(samples.size())), peak);
    };
    std::mt19937_64 engine(2026);
    const auto random = [&] { return double(engine() >> 11) * 0x1.0p-53; };
    std::printf("\nTimer sounds at 48 kHz:\n");
    for (const char* sound : {"rain", "waves", "brown"}) describe(sound, TimerSounds::focusLoop(sound, 48000, random));
    describe("alarm", TimerSounds::alarmCycles(48000).loop);
}

// This week's schedule (all-day labels, then each block with its lane) and this month as a
// seven-column grid, heavy days marked with "!".
void printCalendar(const PlannerData& data, const PlannerContext& context) {
    const CalendarLogic::Schedule week = CalendarLogic::schedule(0, data, context);
    std::cout << "\nThis week (" << CalendarLogic::hourLabel(week.lo) << " to " << CalendarLogic::hourLabel(week.hi)
              << ", " << week.studyCount << " study blocks, " << CalendarLogic::fmtDur(week.studyMinutes) << "):\n";
    for (const CalendarLogic::ScheduleDay& day : week.days) {
        std::cout << "  " << day.name << " " << day.dayNumber << (day.isToday ? " (today)" : "");
        for (const std::string& label : day.labels) std::cout << " [" << label << "]";
        for (const CalendarLogic::Block& block : day.blocks) {
            std::cout << "; " << CalendarLogic::hourLabel(block.s) << " " << block.title << ", lane " << block.lane + 1
                      << " of " << block.lanes;
        }
        std::cout << "\n";
    }
    std::cout << "\nThis month:\n ";
    for (const std::string& name : CalendarLogic::weekdayNames(data)) std::cout << " " << name;
    const auto days = CalendarLogic::monthDays(context.now(), data, context.dates);
    for (std::size_t i = 0; i < days.size(); ++i) {
        if (i % 7 == 0) std::cout << "\n ";
        const auto cell = CalendarLogic::cell(days[i].date, days[i].other, std::nullopt, false, data, context);
        char text[8];
        std::snprintf(text, sizeof text, " %2lld%s", static_cast<long long>(cell.dayNumber),
                      cell.other ? " " : cell.heavy > 0 ? "!" : cell.isToday ? "*" : " ");
        std::cout << text;
    }
    std::cout << "\n";
}

// Subscribes a copy to a small built-in feed (a weekly lab with next week's meeting cancelled,
// an all-day trip tomorrow), prints the events it stores, then writes each export file.
void showFeedAndExports(PlannerData data, const PlannerContext& context) {
    const JSDate& dates = context.dates;
    const auto day = [&](int n) {
        const auto f = dates.fields(dates.addDays(context.now(), n));
        char text[16];
        std::snprintf(text, sizeof text, "%04lld%02lld%02lld", static_cast<long long>(f ? f->year : 0),
                      static_cast<long long>(f ? f->month : 0), static_cast<long long>(f ? f->day : 0));
        return std::string(text);
    };
    const std::string feed = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:lab@demo\r\nSUMMARY:AP Chem lab\r\nDTSTART:" +
                             day(-7) + "T090000\r\nDURATION:PT50M\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR;UNTIL=" + day(60) +
                             "\r\nEND:VEVENT\r\n" +
                             "BEGIN:VEVENT\r\nUID:lab@demo\r\nRECURRENCE-ID:" + day(7) + "T090000\r\nDTSTART:" + day(7) +
                             "T090000\r\nSTATUS:CANCELLED\r\nEND:VEVENT\r\n" +
                             "BEGIN:VEVENT\r\nSUMMARY:Field trip\r\nDTSTART;VALUE=DATE:" + day(1) +
                             "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    JSONValue::Array feeds = record::elements(data["calFeeds"]);
    feeds.push_back(JSONObject{{"id", "demo-feed"}, {"url", ICS::httpUrl(" webcal://example.edu/lab.ics")}});
    data.set("calFeeds", JSONValue(std::move(feeds)));
    std::cout << "\nCalendar feed: stored " << ICS::storeFeedEvents("demo-feed", feed, data, context) << " events\n";
    for (const JSONValue& event : record::elements(data["calEvents"])) {
        const double start = dates.timeOf(event["start"]);
        std::cout << "  " << JS::toString(event["title"]) << ", "
                  << (JS::truthy(event["allDay"]) ? dates.dayKey(start) + " all day" : dates.localStamp(start));
        if (const auto rule = record::text(event["rrule"]))
            std::cout << ", " << *rule << " except " << record::elements(event["exdates"]).size() << " date(s)";
        std::cout << "\n";
    }

    std::cout << "\nExports:\n";
    const auto show = [](const Exports::Outcome& outcome, const std::optional<Exports::Toast>& toast) {
        if (const auto* file = std::get_if<Exports::File>(&outcome))
            std::cout << "  " << file->name << ", " << file->data.size() << " bytes";
        else
            std::cout << "  no file";
        std::cout << ": " << (toast ? toast->text : "(no message)") << "\n";
    };
    const Exports::Outcome ical = Exports::ical(data, context);
    show(ical, Exports::icalToast(ical));
    const Exports::Outcome csv = Exports::csv(data, context, true);
    show(csv, Exports::csvToast(csv, true));
    show(Exports::json(data, context), Exports::jsonToast);
    printCalendar(data, context);
}

Task<void> documentRoundTrip(FirebaseAuthREST auth, AuthSession session, PlannerData data) {
    auto tokens = std::make_shared<TokenProvider>(auth, std::nullopt, session);
    FirestoreREST document(auth.config(), session.uid, tokens);
    FieldWrites writes;
    for (const auto& [key, value] : data.values) writes.emplace(key, FieldWrite::value(value));
    co_await document.commit(writes, RemoteDocument::missing());
    const RemoteDocument stored = co_await document.get();
    std::cout << "the cloud document holds " << stored.fields.size() << " fields, updated "
              << stored.updateTime.value_or("(never)") << "\n";
    try {
        co_await document.commit(writes, RemoteDocument::missing());
    } catch (const CloudError& error) {
        std::cout << "a write on a stale base is refused: " << error.what() << "\n";
    }
    co_await document.deleteDocument();
}

Task<void> accountRoundTrip(FirebaseAuthREST auth, PlannerData data, bool withDocument, MainLoop& loop) {
    const std::string email = "demo-" + std::to_string(static_cast<long long>(auth.now())) + "@example.com";
    try {
        const AuthSession created = co_await auth.signUp(email, "demo-secret", std::string(" Demo Student "));
        std::cout << "signed up " << *created.email << " as \"" << created.displayName.value_or("") << "\"\n";
        const AuthSession signedIn = co_await auth.signIn(email, "demo-secret");
        const AuthSession refreshed = co_await auth.refresh(signedIn);
        std::cout << "signed in and refreshed; the token lasts "
                  << static_cast<long long>((refreshed.expiresAt - auth.now()) / 60000) << " more minutes\n";
        try {
            co_await auth.signIn(email, "not-the-password");
        } catch (const AuthError& error) {
            std::cout << "a wrong password says: " << error.message << "\n";
        }
        if (withDocument) co_await documentRoundTrip(auth, refreshed, std::move(data));
        co_await auth.deleteAccount(refreshed.idToken);
    } catch (const std::exception& error) {
        std::cout << "the identity emulator refused: " << error.what() << "\n";
    }
    loop.stop();
}

void showAccount(const PlannerData& data) {
    const char* emulator = std::getenv("TALVOR_AUTH_EMULATOR");
    const char* documents = std::getenv("TALVOR_FIRESTORE_EMULATOR");
    if (documents == nullptr) {
        const JSONValue sample = JSONParser::parse(R"({"done":false,"minutes":45,"share":0.5,"tags":["exam"]})");
        std::cout << "typed for the cloud: " << FirestoreValue::wireText(FirestoreValue::encode(sample)) << "\n";
    }
    if (emulator == nullptr) {
        for (const char* refusal : {"EMAIL_EXISTS", "INVALID_PASSWORD", "WEAK_PASSWORD : Password should be at least 6 characters"}) {
            const AuthError error = AuthError::from(refusal);
            std::cout << error.code << " -> " << error.message << "\n";
        }
        return;
    }
    const std::string address(emulator);
    FirebaseConfig config = FirebaseConfig::emulator(address.substr(0, address.rfind(':')), "demo-talvor");
    config.authEmulatorPort = std::stoll(address.substr(address.rfind(':') + 1));
    if (documents != nullptr) {
        const std::string documentAddress(documents);
        config.firestoreEmulatorPort = std::stoll(documentAddress.substr(documentAddress.rfind(':') + 1));
    }
    MainLoop loop(MainLoop::Clock::real);
    spawn(accountRoundTrip(FirebaseAuthREST(config), data, documents != nullptr, loop));
    loop.run();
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

// A notice as the student reads it.
std::string noticeText(const std::optional<PlanNotice>& notice) {
    if (!notice) return "(nothing to say)";
    if (const auto* toast = std::get_if<PlanToast>(&*notice)) return toast->message;
    if (const auto* explain = std::get_if<PlanExplain>(&*notice)) {
        return explain->title + (explain->reason ? "\n    " + *explain->reason : "");
    }
    const auto& action = std::get<PlanToastAction>(*notice);
    return action.message + "  [" + action.label + "]";
}

// On a copy with study windows, a commitment past midnight and a weekly feed event: today's
// free time and the week's, the generated plan day by day with what did not fit, then a
// booking and a catch-up on the next day, each undone.
void showPlan(PlannerData data, const PlannerContext& context) {
    const JSDate& dates = context.dates;
    const std::string start = dates.dayKey(dates.addDays(context.now(), -14)) + "T18:00";
    const std::string exdate = dates.dayKey(dates.addDays(context.now(), -7)) + "T18:00";
    JSONValue settings = data.settings();
    settings.mutableObject()->set(
        "studyWindows", JSONParser::parse(R"([[{"start":"10:00","end":"14:00"}],[{"start":"15:30","end":"21:00"}],
            [{"start":"15:30","end":"21:00"}],[{"start":"15:30","end":"21:00"}],[{"start":"15:30","end":"21:00"}],
            [{"start":"15:30","end":"20:00"}],[{"start":"09:00","end":"13:00"}]])"));
    data.set("settings", settings);
    data.set("commitments", JSONParser::parse(R"([{"name":"Night shift","days":[5],"start":"22:00","end":"02:00","cat":"work"},
                                                  {"name":"Soccer","days":[1,3],"start":"16:00","end":"17:30","cat":"sport"}])"));
    data.set("calEvents", JSONParser::parse(R"([{"title":"Orchestra","start":")" + start + R"(","end":")" + start.substr(0, 10) +
                                            R"(T19:30","rrule":"FREQ=WEEKLY;BYDAY=TU,TH;COUNT=12","exdates":[")" + exdate + R"("]}])"));

    std::cout << "\nFree time today:";
    for (const PlanBlock& b : PlanAvailability::freeIntervalsFor(context.now(), true, data, context)) {
        std::cout << "  " << PlanFormat::timeRange(b.s, b.e);
    }
    std::cout << "\nFree this week: " << PlanFormat::dur(PlanAvailability::readout(data, context).total()) << "\n";

    const JSONObject plan = PlanScheduler::generate({}, data, context);
    data.set("plan", JSONValue(plan));
    const auto parts = PlanScheduler::partLabels(PlanLive::live(data));
    std::cout << "Study plan:\n";
    for (const auto& day : PlanLive::daysGrouped(data, context)) {
        for (const JSONValue& s : day.sessions) {
            const auto cls = data.planClass(JS::toString(s["classId"]));
            const auto part = parts.find(JS::toString(s["id"]));
            std::cout << "  " << PlanFormat::date(day.date, PlanFormat::Style::weekdayShort, dates) << "  "
                      << PlanFormat::timeRange(JS::toNumber(s["start"]), JS::toNumber(s["end"])) << "  "
                      << JS::toString(s["title"]) << "  " << (cls ? cls->name() : "") << "  "
                      << (part != parts.end() ? part->second : "") << "\n";
        }
    }
    for (const JSONValue& entry : *plan["unplaced"]->arrayValue()) {
        std::cout << "  Not placed: " << JS::toString((*entry["assignment"])["title"]) << ", because "
                  << PlanScheduler::unplacedReason(entry, data) << "\n";
    }
    for (const JSONValue& a : PlanScheduler::crammedItems(plan, data)) {
        std::cout << "  Crammed: " << JS::toString(a["title"]) << "\n";
    }

    const std::string tomorrow = dates.dayKey(dates.addDays(context.now(), 1));
    const PlanOutcome booked = PlanLive::bookSession("a5", tomorrow, 17 * 60, 45, data, context);
    std::cout << "Booking: " << noticeText(booked.notice) << "\n";
    if (booked.undo) booked.undo(data, context);
    PlannerContext later = context;
    const double nextDay = dates.addDays(context.now(), 1);
    later.now = [nextDay] { return nextDay; };
    const PlanOutcome caught = PlanLive::catchUp(data, later);
    std::cout << "Catching up tomorrow: " << noticeText(caught.notice) << "\n";
    if (caught.undo) caught.undo(data, later);
}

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
    demo::runSync(data, *zone, context.now(), [&](const PlannerData& synced) { printToday(synced, context); });
    return 0;
}
