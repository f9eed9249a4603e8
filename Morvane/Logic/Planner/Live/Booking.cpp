/*
 * Books an assignment into the plan by hand. bookableFor lists what can go on a day,
 * bookSuggestMins proposes a length, and bookSession stores the session. That last step makes its
 * checks before it touches the data, then creates a plan if there is none, looks for overlaps,
 * adds the session and sorts the plan again. Its outcome carries the message to show and, on
 * success, a function that takes the booking back.
 */
#include <cmath>

#include "Morvane/JSON/JSStableSort.h"
#include "Morvane/Logic/Estimates.h"
#include "Morvane/Logic/Planner/Availability/PlanAvailability.h"
#include "Morvane/Logic/Planner/Live/PlanLive.h"
#include "Morvane/Logic/Planner/Live/internal/LiveSupport.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanConfig.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanData.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanFormat.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanJS.h"
#include "Morvane/Logic/Planner/Scheduler/PlanScheduler.h"
#include "Morvane/Logic/PlannerLogic.h"
#include "Morvane/Logic/SessionPushes.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::PlanLive {
namespace {

constexpr double kMinutesPerDay = 1440;
// A start may lie this far in the past and still be booked.
constexpr double kPastGraceMs = 900000;

// Goes back to local midnight first, so `day` may be any time within the day.
double startTime(double day, double start, const JSDate& dates) {
    return dateAt(dates.startOfDay(day), start, dates);
}

// Carries no undo, because bookSession refuses before it has changed anything.
PlanOutcome refusal(std::string text) {
    return {false, PlanToast{std::move(text), "warn"}, {}, false};
}

}  // namespace

JSONValue::Array bookableFor(std::string_view dayKey, const PlannerData& data, const PlannerContext& context) {
    const JSDate& dates = context.dates;
    const double day = dates.keyToDate(dayKey);
    JSONValue::Array open;
    for (const JSONValue& a : assignmentList(data)) {
        if (a.isObject() && !JS::truthy(a["completed"]) && !JS::truthy(a["inClass"]) && JS::truthy(a["dueDate"])) {
            open.push_back(a);
        }
    }
    JSONValue::Array bookable;
    for (const JSONValue& a : PlannerLogic::visible(open, dates)) {
        // Compared by whole days, so work due early on the chosen day can still be booked on it.
        if (dates.startOfDay(dates.timeOf(a["dueDate"])) >= day) bookable.push_back(a);
    }
    // Soonest due first; equal due times keep the order they came in.
    return jsStableSorted(bookable, [&](const JSONValue& a, const JSONValue& b) {
        return dates.timeOf(a["dueDate"]) - dates.timeOf(b["dueDate"]);
    });
}

double bookSuggestMins(const std::optional<JSONValue>& assignment, const PlannerData& data) {
    if (!JS::truthy(assignment)) return 45;
    double left = Estimates::minutes(*assignment, data) -
                  (Estimates::done(assignment) + Estimates::sessionDone(assignment, data));
    // The negated test turns NaN into 0 as well as a negative rest, so an unreadable estimate ends
    // in the 30 below.
    if (!(left >= 0)) left = 0;
    const double rest = left - bookedMinutes((*assignment)["id"], data);
    if (rest <= 0) return 30;
    // Rounded to 5 minutes, then held between 15 and 90. An estimate of 120 with 30 done and 23
    // booked leaves 67, which becomes 65; a rest of 4 rounds to 5 and is raised to 15.
    return PlanJS::max(15, PlanJS::min(90, JS::round(rest / 5) * 5));
}

bool bookTimePassed(double day, double start, const PlannerContext& context) {
    // The grace is 15 minutes and its edge still counts: at 10:15 exactly a 10:00 start can be
    // booked.
    return context.now() - kPastGraceMs > startTime(day, start, context.dates);
}

PlanOutcome bookSession(std::string_view assignmentId, std::string_view dayKey, double start, double minutes,
                        PlannerData& data, const PlannerContext& context) {
    const JSDate& dates = context.dates;
    const auto assignment = asgnValue(data, JSONValue(assignmentId));
    if (!assignment) return {};
    // A length or start that is not a usable number would store a session ending before it
    // starts, or null times; such a booking is treated as no booking at all.
    if (!std::isfinite(start) || !std::isfinite(minutes) || minutes <= 0 || start < 0) return {};
    const double day = dates.keyToDate(dayKey);
    // Ending at midnight itself is allowed: 1380 + 60 is 1440 and passes.
    if (start + minutes > kMinutesPerDay) return refusal("That runs past midnight");
    if (context.now() - kPastGraceMs > startTime(day, start, dates)) return refusal("That time has already passed");
    const std::string title = JS::toString((*assignment)["title"]);
    // The due time is taken back to the start of its day, so the due day itself is accepted
    // whatever the hour.
    if (const auto due = (*assignment)["dueDate"]; JS::truthy(due) && day > dates.startOfDay(dates.timeOf(due))) {
        return refusal("That\u2019s after " + title + " is due");
    }
    // The session needs a plan to go into, so an empty one is stored first, with a horizon of 7
    // days when none is set.
    if (!hasPlanArray(data)) {
        const double horizon = PlanJS::orElse(PlanConfig(data).horizonDays(), [] { return 7; });
        data.set("plan", JSONObject{{"generatedAt", JSDate::isoString(context.now())},
                                    {"horizonDays", horizon},
                                    {"sessions", JSONValue::Array{}},
                                    {"unplaced", JSONValue::Array{}},
                                    {"stats", JSONObject{{"totalMins", 0}, {"dayCount", 0}}}});
    }

    // Gathered before the session is added, or it would be found overlapping itself. An overlap
    // does not stop the booking; its names go into the session and the message.
    const std::vector<PlanBlock> blocks = overlapCandidates(day, dayKey, std::nullopt, planSessions(data), data, dates);
    const std::vector<std::string> names = overlapNames(blocks, start, start + minutes);

    const std::string id = context.newId();
    JSONObject session{{"id", id}};
    session.set("assignmentId", (*assignment)["id"]);
    for (const char* key : {"classId", "title", "type"}) session.set(key, (*assignment)[key]);
    placeByHand(session, dayKey, start, minutes, names);
    // The function moves `session` away, so it can run only once and `session` must not be read
    // afterwards.
    editPlan(data, [&](JSONObject& plan) {
        JSONValue::Array sessions = record::elements(plan["sessions"]);
        sessions.push_back(JSONValue(std::move(session)));
        plan.set("sessions", JSONValue(std::move(sessions)));
        PlanScheduler::resortOrSort(plan);
    });

    const auto f = dates.fields(day);
    std::string text = "Booked " + PlanFormat::dur(minutes) + " for " + title + ": " +
                       (f ? std::string(PlanFormat::weekdaysShort[f->weekday]) : std::string("Invalid Date")) + " " +
                       SessionPushes::fmtTime(start);
    if (!names.empty()) text += ", overlapping " + PlanFormat::twoAndMore(names);
    return {true, PlanExplain{text, std::nullopt},
            [id](PlannerData& doc, const PlannerContext&) -> std::optional<PlanNotice> {
                JSONValue::Array sessions = planSessions(doc);
                // Looked up again, since the position may have changed since the booking; a
                // session already gone leaves nothing to undo.
                const auto at = PlannerLogic::indexOfId(id, sessions);
                if (!at) return std::nullopt;
                sessions.erase(sessions.begin() + static_cast<std::ptrdiff_t>(*at));
                setPlanSessions(doc, std::move(sessions));
                editPlan(doc, [](JSONObject& plan) {
                    if (JS::truthy(plan["stats"])) PlanScheduler::resort(plan);
                });
                return std::nullopt;
            },
            true};
}

}  // namespace morvane::PlanLive
