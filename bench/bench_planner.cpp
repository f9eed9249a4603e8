// Planning a semester: generate on the semester document (200 open assignments, horizon 14,
// test lead 60 days) should stay well under 50 ms, and the time per assignment x day should
// stay flat within 2x from 100 to 800 assignments at horizons 7 and 14 (see the counter
// "us_per_item_day"). Then the live plan edits on the generated plan: conflicts, catchUp and
// fixConflicts, each under 10 ms.

#include <benchmark/benchmark.h>

#include "Morvane/Logic/Planner/Live/PlanLive.h"
#include "Morvane/Logic/Planner/Scheduler/PlanScheduler.h"
#include "bench/SemesterDocument.h"

namespace {

using namespace morvane;
using bench::kHour;
using bench::kNow;

void BM_Generate(benchmark::State& state) {
    const std::int64_t open = state.range(0);
    const double horizon = static_cast<double>(state.range(1));
    const PlannerData data = bench::semesterDocument({.open = open, .horizonDays = horizon});
    const PlannerContext context = bench::contextAt(kNow);
    std::size_t sessions = 0;
    for (auto _ : state) {
        const JSONObject plan = PlanScheduler::generate({}, data, context);
        sessions = plan["sessions"]->arrayValue()->size();
        benchmark::DoNotOptimize(plan);
    }
    state.counters["sessions"] = static_cast<double>(sessions);
    state.counters["us_per_item_day"] =
        benchmark::Counter(static_cast<double>(open) * horizon * 1e-6,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Generate)->ArgsProduct({{100, 200, 400, 800}, {7, 14}})->Unit(benchmark::kMillisecond);

// The semester document holding a plan generated yesterday morning, so that by now (Monday
// 8:00, then noon) some sessions are missed; a new evening commitment makes others overlap.
PlannerData plannedSemester() {
    PlannerData data = bench::semesterDocument();
    const PlannerContext yesterday = bench::contextAt(kNow - 24 * kHour);
    data.set("plan", JSONValue(PlanScheduler::generate({}, data, yesterday)));
    JSONValue::Array commitments = *data["commitments"]->arrayValue();
    commitments.push_back(JSONObject{{"id", "m4"},
                                     {"name", "Band"},
                                     {"category", "club"},
                                     {"days", JSONValue::Array{0, 1, 2, 3, 4, 5, 6}},
                                     {"start", "19:00"},
                                     {"end", "20:00"}});
    data.set("commitments", JSONValue(std::move(commitments)));
    return data;
}

void BM_Conflicts(benchmark::State& state) {
    const PlannerData data = plannedSemester();
    const PlannerContext context = bench::contextAt(kNow + 4 * kHour);
    std::size_t found = 0;
    for (auto _ : state) {
        const auto list = PlanLive::conflicts(data, context);
        found = list.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["conflicts"] = static_cast<double>(found);
    state.counters["sessions"] = static_cast<double>(data.plan()["sessions"]->arrayValue()->size());
}
BENCHMARK(BM_Conflicts)->Unit(benchmark::kMillisecond);

// An edit works on a copy of the document, which is made outside the timing.
template <typename Edit>
void timeEdit(benchmark::State& state, Edit edit) {
    const PlannerData planned = plannedSemester();
    const PlannerContext context = bench::contextAt(kNow + 4 * kHour);
    for (auto _ : state) {
        state.PauseTiming();
        PlannerData data = planned;
        state.ResumeTiming();
        benchmark::DoNotOptimize(edit(data, context));
    }
}

void BM_CatchUp(benchmark::State& state) {
    timeEdit(state, [](PlannerData& data, const PlannerContext& context) { return PlanLive::catchUp(data, context); });
}
BENCHMARK(BM_CatchUp)->Unit(benchmark::kMillisecond);

void BM_FixConflicts(benchmark::State& state) {
    timeEdit(state,
             [](PlannerData& data, const PlannerContext& context) { return PlanLive::fixConflicts(data, context); });
}
BENCHMARK(BM_FixConflicts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
