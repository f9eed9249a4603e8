/*
 * Prints a planner's calendar as text: the week's blocks, a month grid, the events stored from an
 * iCalendar feed, and the outcome of three exports. The feed part works on its own copy of the
 * document: it registers a feed, stores the feed's events in that copy, and only then lists and
 * exports them. It ends by printing the calendar again from the copy, so the caller's document
 * stays as it was.
 */
#include "examples/CalendarDemo.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <variant>

#include "Morvane/JSON/JS.h"
#include "Morvane/Logic/CalendarLogic/CalendarLogic.h"
#include "Morvane/Logic/Exports/Exports.h"
#include "Morvane/Logic/ICS/ICS.h"
#include "Morvane/Model/RecordReading.h"

using namespace morvane;

namespace demo {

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
            // Lanes count from 0 in the block, so the first of two prints as "lane 1 of 2".
            std::cout << "; " << CalendarLogic::hourLabel(block.s) << " " << block.title << ", lane " << block.lane + 1
                      << " of " << block.lanes;
        }
        std::cout << "\n";
    }
    std::cout << "\nThis month:\n ";
    for (const std::string& name : CalendarLogic::weekdayNames(data)) std::cout << " " << name;
    const auto cells = CalendarLogic::monthCells(context.now(), std::nullopt, false, data, context);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Every seventh cell opens a new row; the first one also ends the line of weekday names.
        if (i % 7 == 0) std::cout << "\n ";
        const CalendarLogic::MonthCell& cell = cells[i];
        char text[8];
        // The first match wins: a cell flagged other gets no mark even when heavy, and a heavy
        // today shows "!" instead of "*". A cell such as " 12!" takes four characters and the
        // closing null, which fits the buffer.
        std::snprintf(text, sizeof text, " %2lld%s", static_cast<long long>(cell.dayNumber),
                      cell.other       ? " "
                      : cell.heavy > 0 ? "!"
                      : cell.isToday   ? "*"
                                       : " ");
        std::cout << text;
    }
    std::cout << "\n";
}

// Subscribes a copy to a small built-in feed (a weekly lab with next week's meeting cancelled,
// an all-day trip tomorrow), prints the events it stores, then writes each export file.
void showFeedAndExports(PlannerData data, const PlannerContext& context) {
    const JSDate& dates = context.dates;
    // Writes the day n days from now as the eight digits iCalendar uses for a date, so 5 March
    // 2031 becomes "20310305". Without calendar fields it gives "00000000".
    const auto day = [&](int n) {
        const auto f = dates.fields(dates.addDays(context.now(), n));
        char text[16];
        std::snprintf(text, sizeof text, "%04lld%02lld%02lld", static_cast<long long>(f ? f->year : 0),
                      static_cast<long long>(f ? f->month : 0), static_cast<long long>(f ? f->day : 0));
        return std::string(text);
    };
    // The second event repeats the lab's UID and adds a RECURRENCE-ID, which is how iCalendar
    // names one meeting of a series. It lies 14 days after the series' start, so on the same
    // weekday and hour. The trip's date carries no time, which makes it all-day.
    const std::string feed =
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:lab@demo\r\nSUMMARY:AP Chem lab\r\nDTSTART:" + day(-7) +
        "T090000\r\nDURATION:PT50M\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR;UNTIL=" + day(60) + "\r\nEND:VEVENT\r\n" +
        "BEGIN:VEVENT\r\nUID:lab@demo\r\nRECURRENCE-ID:" + day(7) + "T090000\r\nDTSTART:" + day(7) +
        "T090000\r\nSTATUS:CANCELLED\r\nEND:VEVENT\r\n" +
        "BEGIN:VEVENT\r\nSUMMARY:Field trip\r\nDTSTART;VALUE=DATE:" + day(1) + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    // The new feed joins those already there, and the whole array is set back. Its id is the one
    // given to storeFeedEvents below.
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
    // An outcome that holds no file, or a missing toast, still prints a line.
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
    // The same flag goes to the export and to its message; change both together.
    show(csv, Exports::csvToast(csv, true));
    show(Exports::json(data, context), Exports::jsonToast);
    printCalendar(data, context);
}

}  // namespace demo
