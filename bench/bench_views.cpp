// The workload and weekly-review views on a semester document: 200 assignments (at Arg 1; 2
// and 4 double and quadruple them), 16 weeks of plan sessions, 400 activity entries and a
// year of focus days. Each of weekSummary, overloadNotice and stats should stay under 2 ms at
// Arg 1 and grow linearly with the document.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include <unicode/timezone.h>

#include "Morvane/Logic/WeeklyReview/ReviewStats.h"
#include "Morvane/Logic/Workload/Workload.h"

namespace {

using namespace morvane;

constexpr double kNow = 1741608000000.0;  // Monday 10 March 2025, 12:00 UTC
// A fixed 24 hours in milliseconds, used to space the due dates. The loops over days step with
// dates.addDays instead, because New York's clocks went forward on 9 March 2025 and that local day
// had 23 hours.
constexpr double kDay = 86400000;

// Built on first use and shared by the data and the timed calls, so both see the same zone and the
// same frozen now. zone is declared before value, so it is destroyed after it.
const PlannerContext& context() {
    static const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("America/New_York"));
    static const PlannerContext value{JSDate(*zone), [] { return kNow; }, [] { return std::string("id"); }};
    return value;
}

// Nothing here is random, so a scale gives the same document on each run. scale multiplies
// assignments and sessions within a fixed 112 days, making the weeks denser rather than more
// numerous; activity and focus days keep their size.
PlannerData semester(std::int64_t scale) {
    const JSDate& dates = context().dates;
    PlannerData data;
    JSONValue::Array assignments;
    JSONValue::Array sessions;
    JSONValue::Array classes;
    for (int c = 0; c < 8; ++c)
        classes.push_back(JSONObject{{"id", "c" + std::to_string(c)}, {"name", "Class " + std::to_string(c)}});
    const std::int64_t count = 200 * scale;
    for (std::int64_t i = 0; i < count; ++i) {
        // Due dates run evenly from 56 days back to just under 56 ahead. At scale 1 the step is
        // 112 / 200 = 0.56 days: i = 0 falls at -56, i = 100 exactly on kNow, i = 199 at +55.44.
        const double due = kNow + static_cast<double>(i - count / 2) * (112 * kDay / static_cast<double>(count));
        JSONObject a{{"id", "a" + std::to_string(i)},
                     {"classId", "c" + std::to_string(i % 8)},
                     {"type", i % 9 == 0 ? "test" : "homework"},
                     {"dueDate", dates.localStamp(due)},
                     {"estMinutes", 30 + (i * 7) % 90}};
        // Every third past assignment stays open, so the views also meet overdue work: 34 of the
        // 100 at scale 1. The one due exactly at kNow is not past and stays open too.
        if (due < kNow && i % 3 != 0) {
            a.set("completed", true);
            a.set("completedAt", JSDate::isoString(due - 3600000));
        }
        assignments.push_back(a);
    }
    for (std::int64_t day = -56; day < 56; ++day) {
        for (std::int64_t k = 0; k < 3 * scale; ++k) {
            sessions.push_back(JSONObject{{"id", "s" + std::to_string(day) + "-" + std::to_string(k)},
                                          {"assignmentId", "a" + std::to_string((day + 56) * 3 * scale % count + k)},
                                          {"dayKey", dates.dayKey(dates.addDays(kNow, day))},
                                          {"minutes", 25},
                                          {"done", day < 0}});
        }
    }
    JSONValue::Array activity;
    // Newest first, six hours apart, reaching back 99.75 days.
    for (int i = 0; i < 400; ++i) {
        activity.push_back(
            JSONObject{{"t", JSDate::isoString(kNow - i * 6 * 3600000.0)}, {"kind", i % 2 ? "moved" : "done"}});
    }
    JSONObject days;
    for (int i = 0; i < 365; ++i) {
        days.set(dates.dayKey(dates.addDays(kNow, -i)),
                 JSONObject{{"m", 60}, {"c", JSONObject{{"c1", 30}, {"c2", 20}}}});
    }
    data.set("classes", classes);
    data.set("assignments", assignments);
    data.set("plan", JSONObject{{"sessions", sessions}});
    data.set("activity", activity);
    data.set("focus", JSONObject{{"days", days}});
    return data;
}

void BM_WeekSummary(benchmark::State& state) {
    const PlannerData data = semester(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(Workload::weekSummary(data, context()));
}
BENCHMARK(BM_WeekSummary)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_OverloadNotice(benchmark::State& state) {
    const PlannerData data = semester(state.range(0));
    // Computed once before the loop, so the time is that of overloadNotice alone.
    const Workload::Summary summary = Workload::weekSummary(data, context());
    for (auto _ : state) benchmark::DoNotOptimize(Workload::overloadNotice(summary, data, context()));
}
BENCHMARK(BM_OverloadNotice)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_ReviewStats(benchmark::State& state) {
    const PlannerData data = semester(state.range(0));
    // The callback answers 120 for any argument, so next to none of the measured time is its own.
    for (auto _ : state) benchmark::DoNotOptimize(WeeklyReview::stats(data, context(), [](double) { return 120.0; }));
}
BENCHMARK(BM_ReviewStats)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
