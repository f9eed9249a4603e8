/*
 * Gathers the figures of the weekly review card from the planner document. The reviewed week is
 * fixed once as a half-open span, both as times and as day keys, and each record is matched by
 * whichever of the two it carries: completions, activity and due dates by time, focus days and
 * planned sessions by key. One Stats value passes through the steps, two of which are handed to
 * addFocus and addGrades. Stored minutes are summed with the JS helpers and become doubles at the
 * end. gpaDelta works afterwards on the two averages that addGrades leaves behind.
 */
#include "Morvane/Logic/WeeklyReview/ReviewStats.h"

#include <cmath>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/JSON/V8TimSort.h"
#include "Morvane/Logic/Estimates.h"
#include "Morvane/Logic/WeeklyReview/ReviewWeek.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::WeeklyReview {
namespace {

constexpr std::size_t kMaxMovers = 4;
constexpr std::int64_t kComingDays = 7;

// The end is exclusive, so an instant at the start of the next week belongs to that week alone. A
// NaN time or bound fails the comparisons and counts as outside.
bool within(double t, double from, double to) {
    return from <= t && t < to;
}

// Text order stands in for calendar order here, so the keys must sort by date. The end key is
// exclusive, as in within.
bool keyWithin(std::string_view key, std::string_view fromKey, std::string_view toKey) {
    return text::compareUTF16(fromKey, key) <= 0 && text::compareUTF16(key, toKey) < 0;
}

// JavaScript's Number(x.toFixed(places)).
double roundedLikeToFixed(double x, std::int64_t places) {
    // The trip through text keeps toFixed's view of the binary value: 1.005 to two places gives 1,
    // because the double lies just below 1.005.
    return JS::stringToNumber(JSNumber::toFixed(x, places));
}

// Takes the days already limited to the week. The day total "m" and the class minutes "c" are
// stored separately and summed separately; their difference becomes the untagged time.
void addFocus(Stats& stats, const std::vector<std::pair<std::string, JSONValue>>& weekDays) {
    JSONValue focusSum = 0;
    JSONObject totals;
    for (const auto& [key, day] : weekDays) {
        const auto m = day["m"];
        // A missing or null "m" is replaced by 0, since adding undefined in JavaScript would turn
        // the whole sum into NaN.
        focusSum = JS::add(focusSum, JS::truthy(m) ? JS::Operand(m) : JS::Operand(JSONValue(0)));
        const auto c = day["c"];
        for (const auto& [classId, mins] :
             JS::assignEntries(JS::truthy(c) ? JS::Operand(c) : JS::Operand(JSONValue(JSONObject())))) {
            const auto current = totals[classId];
            const JSONValue base = JS::truthy(current) ? *current : JSONValue(0);
            totals.set(classId, JS::add(base, JS::truthy(mins) ? JS::Operand(mins) : JS::Operand(JSONValue(0))));
        }
    }
    std::vector<std::pair<std::string, JSONValue>> positive;
    for (const auto& [classId, total] : totals) {
        // A class whose total is not above 0 is left out of classSum too. With 60 focus minutes
        // and class totals of 40 and -10, untagged is 20, not 30.
        if (JS::greaterThan(total, JSONValue(0))) positive.emplace_back(classId, total);
    }
    positive = v8Sorted(positive,
                        [](const auto& a, const auto& b) { return JS::toNumber(b.second) - JS::toNumber(a.second); });
    JSONValue classSum = 0;
    for (const auto& [classId, total] : positive) {
        stats.byClass.push_back({classId, JS::toNumber(total)});
        classSum = JS::add(classSum, total);
    }
    stats.studied = JS::toNumber(focusSum);
    // Class minutes may add up to more than the day totals: 50 focus minutes against 60 by class
    // gives 0, not -10.
    stats.untagged = JS::max(0, JS::toNumber(focusSum) - JS::toNumber(classSum));
}

void addGrades(Stats& stats, const PlannerData& data, std::string_view fromKey) {
    const JSONValue settings = data.settings();
    const auto snaps = settings["gradeSnaps"];
    // The lookup uses the day key of the week's first day, the same key ensureWeeklyGradeSnapshot
    // stores under. Without a snapshot hasSnap stays false, and the averages and movers stay
    // empty.
    const std::optional<JSONValue> stored =
        JS::truthy(snaps) ? std::optional<JSONValue>((*snaps)[fromKey]) : std::nullopt;
    const GradeSnapshot now = gradeSnapshotNow(data);
    stats.hasSnap = JS::truthy(stored);
    if (!stats.hasSnap) return;
    // Both averages are set together or not at all. A weighted and an unweighted average are not
    // comparable, so the stored flag must strictly equal the present one; a missing flag leaves
    // both unset.
    const auto storedGPA = (*stored)["gpa"];
    if (storedGPA && !storedGPA->isNull() && now.gpa &&
        JS::strictEquals((*stored)["weighted"], JSONValue(now.weighted))) {
        stats.gpaFrom = *storedGPA;
        stats.gpaTo = now.gpa;
    }
    const auto storedClasses = (*stored)["classes"];
    const JSONValue sc = JS::truthy(storedClasses) ? *storedClasses : JSONValue(JSONObject());
    std::vector<Mover> movers;
    for (const JSONValue& c : record::elements(data["classes"])) {
        const std::string id = JS::toString(c["id"]);
        const auto was = sc.isObject() ? sc[id] : OptionalRef<const JSONValue>();
        // GradeSnapshot::json writes a NaN percentage as null, so a null here means there is no
        // starting value to compare with.
        if (!was || was->isNull()) continue;
        const auto is = now.pct(id);
        if (!is) continue;
        const double delta = roundedLikeToFixed(*is - JS::toNumber(was), 1);
        // The negated test also drops a NaN delta. A change of 0.04 has been rounded to 0 and is
        // dropped, while 0.06 has become 0.1 and stays.
        if (!(std::fabs(delta) >= 0.1)) continue;
        const auto name = c["name"];
        const auto color = c["color"];
        movers.push_back({name ? std::optional<JSONValue>(*name) : std::nullopt,
                          color ? std::optional<JSONValue>(*color) : std::nullopt, *was, *is, delta});
    }
    // Ranked by size whatever the direction, so a fall of 8 comes before a rise of 5. The sort
    // must precede the cut to keep the largest changes.
    movers = v8Sorted(movers, [](const Mover& a, const Mover& b) { return std::fabs(b.delta) - std::fabs(a.delta); });
    if (movers.size() > kMaxMovers) movers.resize(kMaxMovers);
    stats.movers = std::move(movers);
}

}  // namespace

std::vector<std::pair<std::string, JSONValue>> focusDays(const PlannerData& data) {
    const auto focus = data["focus"];
    if (!JS::truthy(focus) || !(focus->isArray() || focus->isObject())) return {};
    const auto days = (*focus)["days"];
    if (!JS::truthy(days)) return {};
    std::vector<std::pair<std::string, JSONValue>> entries;
    // A "days" value that is neither an array nor an object yields no entries. No week is applied
    // here; stats filters the keys itself.
    if (const auto array = days->arrayValue()) {
        for (std::size_t i = 0; i < array->size(); ++i) entries.emplace_back(std::to_string(i), (*array)[i]);
    } else if (const auto object = days->objectValue()) {
        for (const auto& [key, value] : *object) entries.emplace_back(key, value);
    }
    return entries;
}

Stats stats(const PlannerData& data, const PlannerContext& context,
            const std::function<double(double)>& availableMinutes) {
    const JSDate& dates = context.dates;
    Stats stats;
    // 1. The week under review.
    stats.from = reviewWeekStart(data, context);
    stats.to = dates.addDays(stats.from, 7);
    const std::string fromKey = dates.dayKey(stats.from);
    const std::string toKey = dates.dayKey(stats.to);
    const JSONValue::Array& assignments = record::elements(data["assignments"]);

    // 2-4. Completions and the on-time share.
    for (const JSONValue& a : assignments) {
        if (!a.isObject() || !JS::truthy(a["completed"]) || !JS::truthy(a["completedAt"])) continue;
        const double completedAt = dates.timeOf(a["completedAt"]);
        if (!within(completedAt, stats.from, stats.to)) continue;
        stats.completed.push_back(a);
        // Finishing exactly at the due time is on time. A NaN due time fails the test, yet the
        // record stays in completed and so lowers the share.
        if (dates.timeOf(a["dueDate"]) >= completedAt) stats.onTime.push_back(a);
    }
    if (!stats.completed.empty()) {
        // Two on time out of three give 66.67, rounded to 67. The check above avoids dividing 0 by
        // 0.
        stats.pct =
            JS::round(static_cast<double>(stats.onTime.size()) / static_cast<double>(stats.completed.size()) * 100);
    }

    // 5. Sessions moved in the week.
    for (const JSONValue& entry : record::elements(data["activity"])) {
        if (within(dates.timeOf(entry["t"]), stats.from, stats.to) &&
            JS::strictEquals(entry["kind"], JSONValue("moved"))) {
            ++stats.moved;
        }
    }

    // 6-8. Focus time, by class.
    std::vector<std::pair<std::string, JSONValue>> weekDays;
    for (auto& entry : focusDays(data)) {
        if (keyWithin(entry.first, fromKey, toKey)) weekDays.push_back(std::move(entry));
    }
    addFocus(stats, weekDays);

    // 9. What was studied for.
    std::vector<JSONValue> studyFor;
    for (const JSONValue& a : stats.completed) {
        const auto target = a["studyFor"];
        if (!JS::truthy(target)) continue;
        // Several completed records may name the same target, which is then listed once. Strict
        // equality keeps the number 1 and the text "1" apart.
        const bool seen = std::any_of(studyFor.begin(), studyFor.end(),
                                      [&](const JSONValue& v) { return JS::strictEquals(v, target); });
        if (!seen) studyFor.push_back(*target);
    }
    for (const JSONValue& target : studyFor) {
        for (const JSONValue& a : assignments) {
            if (JS::strictEquals(a["id"], target)) {
                stats.prepared.push_back(a);
                // The first assignment with the id is taken; a target that matches none adds
                // nothing.
                break;
            }
        }
    }

    // 10. What slipped.
    JSONValue::Array slipped;
    for (const JSONValue& a : assignments) {
        if (JS::truthy(a["completed"]) || !JS::truthy(a["dueDate"])) continue;
        if (within(dates.timeOf(a["dueDate"]), stats.from, stats.to)) slipped.push_back(a);
    }
    // Earliest due first. The filter above has already rejected NaN times, so the differences
    // order consistently.
    stats.slipped = v8Sorted(slipped, [&dates](const JSONValue& a, const JSONValue& b) {
        return dates.timeOf(a["dueDate"]) - dates.timeOf(b["dueDate"]);
    });

    // 11. Missed sessions.
    const auto plan = data["plan"];
    const auto sessions = JS::truthy(plan) ? (*plan)["sessions"] : OptionalRef<const JSONValue>();
    JSONValue missedSum = 0;
    if (JS::truthy(sessions) && sessions->isArray()) {
        for (const JSONValue& session : *sessions->arrayValue()) {
            if (session.isNull() || JS::truthy(session["done"])) continue;
            const auto dayKey = session["dayKey"];
            // A session whose "dayKey" is missing or not text cannot be placed in a week and is
            // skipped.
            if (!dayKey || !dayKey->stringValue() || !keyWithin(*dayKey->stringValue(), fromKey, toKey)) continue;
            stats.missedSessions.push_back(session);
            const auto minutes = session["minutes"];
            missedSum = JS::add(missedSum, JS::truthy(minutes) ? JS::Operand(minutes) : JS::Operand(JSONValue(0)));
        }
    }
    stats.missedMins = JS::toNumber(missedSum);

    // 12. Grades against the week's snapshot.
    addGrades(stats, data, fromKey);

    // 13. The coming week.
    const JSONValue::Array open = Workload::visibleOpen(data, context);
    // Counting from 1 leaves today out: on a Monday the days run from Tuesday to the next Monday.
    for (std::int64_t i = 1; i <= kComingDays; ++i) stats.nextDays.push_back(dates.addDays(context.now(), i));
    const Estimates::Index estimates(data);
    for (const double day : stats.nextDays) {
        for (const JSONValue& a : open) {
            if (dates.isSameDay(dates.timeOf(a["dueDate"]), day)) stats.nextMins += estimates.work(a);
        }
    }
    // The level rates the average per day: 700 minutes over 7 days is 100 a day, which is heavy.
    stats.level = Workload::level(stats.nextMins, static_cast<double>(kComingDays));
    for (const double day : stats.nextDays) stats.capacity += availableMinutes(day);
    return stats;
}

std::optional<double> gpaDelta(const Stats& stats) {
    if (!stats.gpaFrom || !stats.gpaTo) return std::nullopt;
    return roundedLikeToFixed(*stats.gpaTo - JS::toNumber(*stats.gpaFrom), 2);
}

}  // namespace morvane::WeeklyReview
