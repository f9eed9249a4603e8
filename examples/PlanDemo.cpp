/*
 * Walks the study planner through one scenario on its own copy of a document. It first writes
 * study windows, commitments and a calendar event into the copy, then reads free time, generates a
 * plan and stores it, since the calls that list sessions take the document and not the plan. The
 * booking and the catch-up follow on that same copy, and each is undone through the function its
 * outcome carries. Dates are derived from the context's clock, so the scenario moves with the day
 * it is run.
 */
#include "examples/PlanDemo.h"

#include <iostream>
#include <optional>
#include <string>
#include <variant>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/Planner/Availability/PlanAvailability.h"
#include "Morvane/Logic/Planner/Live/PlanLive.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanFormat.h"
#include "Morvane/Logic/Planner/Scheduler/PlanScheduler.h"

using namespace morvane;

namespace demo {
namespace {

// A notice as the student reads it.
std::string noticeText(const std::optional<PlanNotice>& notice) {
    if (!notice) return "(nothing to say)";
    if (const auto* toast = std::get_if<PlanToast>(&*notice)) return toast->message;
    if (const auto* explain = std::get_if<PlanExplain>(&*notice)) {
        return explain->title + (explain->reason ? "\n    " + *explain->reason : "");
    }
    // std::get throws for an alternative not tested above, so a new kind of notice needs its own
    // branch before this line.
    const auto& action = std::get<PlanToastAction>(*notice);
    return action.message + "  [" + action.label + "]";
}

}  // namespace

// On a copy with study windows, a commitment past midnight and a weekly feed event: today's
// free time and the week's, the generated plan day by day with what did not fit, then a
// booking and a catch-up on the next day, each undone.
void showPlan(PlannerData data, const PlannerContext& context) {
    const JSDate& dates = context.dates;
    // The event starts two weeks back and its excluded date lies one week back, both on today's
    // weekday at 18:00. Run on a Thursday, the start and the exclusion are both Thursdays, which
    // BYDAY=TU,TH includes.
    const std::string start = dates.dayKey(dates.addDays(context.now(), -14)) + "T18:00";
    const std::string exdate = dates.dayKey(dates.addDays(context.now(), -7)) + "T18:00";
    // The settings are copied, given the new windows and stored whole, so the document's other
    // settings keys survive.
    JSONValue settings = data.settings();
    settings.mutableObject()->set(
        "studyWindows", JSONParser::parse(R"([[{"start":"10:00","end":"14:00"}],[{"start":"15:30","end":"21:00"}],
            [{"start":"15:30","end":"21:00"}],[{"start":"15:30","end":"21:00"}],[{"start":"15:30","end":"21:00"}],
            [{"start":"15:30","end":"20:00"}],[{"start":"09:00","end":"13:00"}]])"));
    data.set("settings", settings);
    data.set("commitments",
             JSONParser::parse(R"([{"name":"Night shift","days":[5],"start":"22:00","end":"02:00","cat":"work"},
                                                  {"name":"Soccer","days":[1,3],"start":"16:00","end":"17:30","cat":"sport"}])"));
    // The first ten characters of start are its date, so the event ends at 19:30 on the day it
    // begins.
    data.set(
        "calEvents",
        JSONParser::parse(R"([{"title":"Orchestra","start":")" + start + R"(","end":")" + start.substr(0, 10) +
                          R"(T19:30","rrule":"FREQ=WEEKLY;BYDAY=TU,TH;COUNT=12","exdates":[")" + exdate + R"("]}])"));

    std::cout << "\nFree time today:";
    for (const PlanBlock& b : PlanAvailability::freeIntervalsFor(context.now(), true, data, context)) {
        std::cout << "  " << PlanFormat::timeRange(b.s, b.e);
    }
    std::cout << "\nFree this week: " << PlanFormat::dur(PlanAvailability::readout(data, context).total()) << "\n";

    const JSONObject plan = PlanScheduler::generate({}, data, context);
    // Has to come before the PlanLive calls below, which are handed only the document. The
    // separate plan object stays in use for the unplaced and crammed lists.
    data.set("plan", JSONValue(plan));
    const auto parts = PlanScheduler::partLabels(PlanLive::live(data));
    std::cout << "Study plan:\n";
    for (const auto& day : PlanLive::daysGrouped(data, context)) {
        for (const JSONValue& s : day.sessions) {
            // A session whose class is not found, or which has no part label, prints an empty
            // column.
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
    // The start is in minutes after midnight: 17 * 60 = 1020 is 17:00.
    const PlanOutcome booked = PlanLive::bookSession("a5", tomorrow, 17 * 60, 45, data, context);
    std::cout << "Booking: " << noticeText(booked.notice) << "\n";
    // Undone at once, so that the catch-up does not start from a document that still holds the
    // booking. An outcome without an undo function is left alone.
    if (booked.undo) booked.undo(data, context);
    PlannerContext later = context;
    const double nextDay = dates.addDays(context.now(), 1);
    // The copied context gets a clock fixed one day ahead, with the time captured by value. The
    // caller's context keeps its own clock.
    later.now = [nextDay] { return nextDay; };
    const PlanOutcome caught = PlanLive::catchUp(data, later);
    std::cout << "Catching up tomorrow: " << noticeText(caught.notice) << "\n";
    if (caught.undo) caught.undo(data, later);
}

}  // namespace demo
