/*
 * Tests the plan generator by rules that must hold for varied input instead of by fixed expected
 * plans. The first test builds seeded random documents, generates a plan for each, and recomputes
 * overlaps, free time, due days, daily caps and minute totals independently from the document and
 * the kept sessions. It then stores the plan in a copy and checks that normalizing settles after
 * one pass. The second test feeds malformed settings and records and asks only for a well-formed
 * result.
 */
#include <cmath>
#include <map>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/Logic/Planner/Availability/PlanAvailability.h"
#include "Morvane/Logic/Planner/Scheduler/PlanScheduler.h"
#include "tests/Morvane/Logic/Planner/Scheduler/SchedulerTestDocuments.h"

namespace morvane {
namespace {

using testsupport::json;

// Pads both parts to two digits, so 605 gives "10:05". Hours do not wrap at 24, so callers keep
// their minutes below 1440.
std::string clock(int minutes) {
    const auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    return two(minutes / 60) + ":" + two(minutes % 60);
}

// Random documents on the five-minute grid, with busy blocks and window gaps wider than any
// break, so that joined sittings never bridge busy time.
struct RandomPlanDocument {
    PlannerData data;
    // Sessions passed to the generator as already fixed. They are placed without regard to
    // windows, commitments or each other, so the test checks only new sessions against those
    // rules.
    JSONValue::Array keep;
    int horizon = 7;
    double sessionMin = 20, sessionMax = 50, breakMins = 10, cap = 180;

    explicit RandomPlanDocument(std::mt19937& random, const JSDate& dates, double today) {
        // Gives 0 to n - 1. Every pick advances the shared generator, so adding or moving one
        // changes all later documents of the run.
        const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        // Ranges: sessionMin 10 to 25, sessionMax up to 45 above it, breaks 0, 5 or 10, cap 60 to
        // 210 minutes and horizon 1 to 14 days. sessionMax therefore never falls below sessionMin.
        sessionMin = 10 + 5 * pick(4);
        sessionMax = sessionMin + 5 * pick(10);
        breakMins = 5 * pick(3);
        cap = 60 + 30 * pick(6);
        horizon = 1 + pick(14);
        std::string windows = "[";
        for (int d = 0; d < 7; ++d) {
            // One window per weekday, starting between 00:00 and 19:55 and lasting at least an
            // hour. The end is capped at 23:55, which keeps it on the same day and on the grid.
            const int start = 5 * (pick(12 * 20));
            windows += std::string(d ? "," : "") + R"([{"start":")" + clock(start) + R"(","end":")" +
                       clock(std::min(1440 - 5, start + 60 + 5 * pick(60))) + R"("}])";
        }
        data.set("settings",
                 json(R"({"studyWindows":)" + windows + R"(],"planning":{"sessionMin":)" + jsNumberString(sessionMin) +
                      R"(,"sessionMax":)" + jsNumberString(sessionMax) + R"(,"breakMins":)" +
                      jsNumberString(breakMins) + R"(,"dailyCapMins":)" + jsNumberString(cap) + R"(,"horizonDays":)" +
                      std::to_string(horizon) + R"(,"bufferMins":)" + std::to_string(5 * pick(4)) + "}}"));
        JSONValue::Array commitments;
        for (int i = pick(4); i > 0; --i) {
            // The latest start is 1245 and the longest length 125, so a commitment ends by 1370,
            // or 22:50, and never crosses midnight.
            const int start = 5 * pick(250);
            commitments.push_back(json(R"({"days":[)" + std::to_string(pick(7)) + R"(],"start":")" + clock(start) +
                                       R"(","end":")" + clock(start + 30 + 5 * pick(20)) + R"(","name":"C"})"));
        }
        data.set("commitments", JSONValue(commitments));
        const char* types[] = {"test", "quiz", "essay", "project", "homework", "assignment", "other"};
        const char* priorities[] = {"high", "medium", "low", "none"};
        JSONValue::Array assignments;
        for (int i = 0, n = pick(12); i < n; ++i) {
            // Due days run from three days ago to fourteen days ahead, so overdue work and work
            // beyond the horizon both occur.
            const double due = dates.addDays(today, pick(18) - 3);
            // The id carries the array index, which the test later uses to find the assignment
            // again. 86340000 ms is 23 hours 59 minutes, putting the due time late in a 24-hour
            // day.
            JSONObject a{{"id", "a" + std::to_string(i)},
                         {"title", "T" + std::to_string(i)},
                         {"type", types[pick(7)]},
                         {"priority", priorities[pick(4)]},
                         {"dueDate", dates.localStamp(due + 86340000)},
                         {"estMinutes", 5 * (1 + pick(60))}};
            // Refers only to an earlier assignment, so the target exists and no cycle can form.
            if (i > 0 && pick(6) == 0) a.set("studyFor", "a" + std::to_string(pick(i)));
            if (pick(10) == 0) a.set("completed", true);
            // Study items get no kept session, so all kept minutes count towards the non-study
            // cap. Taking the smaller of the estimate and 5 to 50 minutes stops kept work from
            // exceeding the estimate.
            if (!a["studyFor"] && pick(4) == 0) {
                const double est = JS::toNumber(a["estMinutes"]);
                const double minutes = std::min(est, 5.0 * (1 + pick(10)));
                const int start = 5 * pick(250);
                keep.push_back(JSONObject{{"id", "k" + std::to_string(i)},
                                          {"assignmentId", "a" + std::to_string(i)},
                                          {"dayKey", dates.dayKey(dates.addDays(today, pick(horizon)))},
                                          {"start", start},
                                          {"end", start + minutes},
                                          {"minutes", minutes}});
            }
            assignments.push_back(JSONValue(std::move(a)));
        }
        data.set("assignments", JSONValue(assignments));
    }
};

TEST(PlanGeneratorProperties, PlansKeepEveryRule) {
    // The fixed seed lets a failing round be repeated.
    std::mt19937 random(424242);
    for (int round = 0; round < 150; ++round) {
        // Moves the current time 0 to 13 hours on, so that today is often partly used up.
        auto ctx = plantest::newYorkContext(plantest::mondayMorning() + 3600000.0 * (random() % 14));
        const JSDate& dates = ctx.dates();
        const double today = dates.startOfDay(ctx.now());
        RandomPlanDocument doc(random, dates, today);
        SCOPED_TRACE(testsupport::documentText(doc.data));
        const std::string before = testsupport::documentText(doc.data);
        const JSONObject plan = PlanScheduler::generate({doc.keep, std::nullopt, std::nullopt}, doc.data, ctx);
        // Generating must leave the input document unchanged.
        EXPECT_EQ(testsupport::documentText(doc.data), before);

        const double lastDate = dates.addDays(today, doc.horizon - 1);
        // Starts with the kept sessions and gains each new session once checked, so every later
        // one is compared with both kinds.
        std::map<std::string, std::vector<std::pair<double, double>>> taken;  // day -> spans
        std::map<std::string, double> nonStudyByDay, placed;
        for (const JSONValue& k : doc.keep) {
            if (!JS::truthy((*k.objectValue())["assignmentId"])) continue;
            taken[JS::toString(k["dayKey"])].push_back({JS::toNumber(k["start"]), JS::toNumber(k["end"])});
        }
        std::map<std::string, double> keptByDay;
        for (const JSONValue& k : doc.keep) keptByDay[JS::toString(k["dayKey"])] += JS::toNumber(k["minutes"]);
        for (const JSONValue& s : *plan["sessions"]->arrayValue()) {
            // New sessions have ids beginning with "id", while kept ones here begin with "k".
            if (JS::toString(s["id"]).rfind("id", 0) != 0) continue;  // kept
            const std::string key = JS::toString(s["dayKey"]);
            const double start = JS::toNumber(s["start"]), end = JS::toNumber(s["end"]);
            const double minutes = JS::toNumber(s["minutes"]);
            EXPECT_EQ(std::fmod(start, 5), 0);
            EXPECT_EQ(std::fmod(minutes, 5), 0);
            EXPECT_GE(end - start, minutes);  // joined sittings span their breaks
            // Spans may touch: 600 to 630 followed by 630 to 660 is no overlap.
            for (const auto& [s2, e2] : taken[key]) EXPECT_TRUE(end <= s2 || start >= e2) << key << " " << start;
            taken[key].push_back({start, end});
            const double day = dates.keyToDate(key);
            bool inside = false;
            // The session must fit in a single free block; two blocks that cover it between them
            // are not enough.
            for (const PlanBlock& b : PlanAvailability::freeIntervalsFor(day, day == today, doc.data, ctx)) {
                inside = inside || (b.s <= start && end <= b.e);
            }
            EXPECT_TRUE(inside) << key << " " << start << "-" << end;
            const JSONValue a = doc.data["assignments"]->arrayValue()->at(
                static_cast<std::size_t>(std::stoi(JS::toString(s["assignmentId"]).substr(1))));
            const double due = dates.startOfDay(dates.timeOf(a["dueDate"]));
            // Study sessions belong on the due day itself, or today when that day has passed.
            // Other work must be finished before the due day, falling back to today when it is due
            // today or overdue.
            if (JS::truthy(a["studyFor"])) {
                EXPECT_TRUE(day == due || (due < today && day == today));
            } else {
                EXPECT_TRUE(day < due || (due <= today && day == today)) << key;
                nonStudyByDay[key] += minutes;
            }
            placed[JS::toString(s["assignmentId"])] += minutes;
        }
        // Visits only days that received new non-study work. Kept sessions alone may exceed the
        // cap, in which case nothing more may be added that day.
        for (const auto& [key, minutes] : nonStudyByDay) EXPECT_LE(minutes + keptByDay[key], doc.cap) << key;

        // Conservation for work due inside the horizon.
        std::map<std::string, double> unplaced;
        // Summed by assignment, so several entries for the same one are allowed.
        for (const JSONValue& e : *plan["unplaced"]->arrayValue()) {
            unplaced[JS::toString((*e["assignment"])["id"])] += JS::toNumber(e["minutes"]);
        }
        for (const JSONValue& a : *doc.data["assignments"]->arrayValue()) {
            const std::string id = JS::toString(a["id"]);
            bool hasStudy = false;
            for (const JSONValue& b : *doc.data["assignments"]->arrayValue())
                hasStudy = hasStudy || JS::toString(b["studyFor"]) == id;
            const double due = dates.startOfDay(dates.timeOf(a["dueDate"]));
            // Completed work, work with its own study item and work due after the last planned day
            // are left out of the balance.
            if (JS::truthy(a["completed"]) || hasStudy || due > lastDate) continue;
            double kept = 0;
            for (const JSONValue& k : doc.keep)
                kept += JS::toString(k["assignmentId"]) == id ? JS::toNumber(k["minutes"]) : 0;
            // For example, an estimate of 120 with 30 kept and 60 placed must report 30 unplaced.
            // Exact comparison works because all these amounts are small whole numbers.
            EXPECT_EQ(placed[id] + kept + unplaced[id], JS::toNumber(a["estMinutes"])) << id;
        }

        // The first pass may or may not change the copy, so its result is ignored. The second must
        // report no change and leave the text identical.
        PlannerData stored = doc.data;
        stored.set("plan", JSONValue(plan));
        (void)PlanScheduler::normalizePlanSessions(stored);
        const std::string normalized = testsupport::documentText(stored);
        EXPECT_FALSE(PlanScheduler::normalizePlanSessions(stored));
        EXPECT_EQ(testsupport::documentText(stored), normalized);
    }
}

TEST(PlanGeneratorProperties, OddSettingsAndRecordsStillGiveAPlan) {
    // Covers text, zero, negative, huge, fractional, null and wrongly typed settings, and finally
    // a planning value that is not an object at all.
    const char* plannings[] = {
        R"({"sessionMin":"abc","sessionMax":"abc","breakMins":"abc","dailyCapMins":"abc","horizonDays":"abc","testLeadDays":"abc"})",
        R"({"sessionMin":0,"sessionMax":0,"breakMins":-10,"dailyCapMins":1e308,"horizonDays":1e308,"testLeadDays":-1e308})",
        R"({"sessionMin":-20,"sessionMax":1e308,"breakMins":1e308,"dailyCapMins":-5,"bufferMins":-1e308})",
        R"({"sessionMin":0.001,"sessionMax":0.002,"breakMins":0,"dailyCapMins":1440,"horizonDays":14.5})",
        R"({"sessionMin":null,"sessionMax":[50],"breakMins":{},"dailyCapMins":true})",
        R"("planning as text")",
    };
    for (const char* planning : plannings) {
        SCOPED_TRACE(planning);
        // The window is nearly the whole day, so odd records are not hidden by a lack of study
        // time. They include non-objects, a numeric id, missing ids, unreadable dates and a
        // negative estimate.
        const PlannerData data = plantest::planDocument(R"([{"start":"00:00","end":"23:55"}])", planning, R"({
            "commitments":[5,{"days":[0,1,2,3,4,5,6],"start":"NaN","end":"10:00"}],
            "calEvents":[{"start":"x"},{"start":1e300,"rrule":"FREQ=DAILY;COUNT=9"}],
            "assignments":[7,null,{"id":1,"type":"test","dueDate":"2025-03-06","estMinutes":"90"},
              {"id":"b","type":["quiz"],"priority":{},"dueDate":1741300000000,"estMinutes":1e308,"doneMinutes":"x"},
              {"id":"c","dueDate":"never"},{"id":"d","studyFor":"b","dueDate":"2025-03-02","estMinutes":-5},
              {"title":"no id","dueDate":"2025-03-04T10:00","estMinutes":45}]})");
        const auto ctx = plantest::newYorkContext();
        // One kept entry is no object and the other has text where numbers belong and no day key.
        const JSONValue::Array keep = {json("5"), json(R"({"assignmentId":"b","minutes":"x","start":"a"})")};
        const JSONObject plan = PlanScheduler::generate({keep, std::nullopt, NAN}, data, ctx);
        // No particular placement is expected, only a sessions array and a non-empty reason for
        // each unplaced entry.
        EXPECT_TRUE(plan["sessions"]->isArray());
        for (const JSONValue& e : *plan["unplaced"]->arrayValue()) {
            EXPECT_FALSE(PlanScheduler::unplacedReason(e, data).empty());
        }
    }
}

}  // namespace
}  // namespace morvane
