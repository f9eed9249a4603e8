// How the live plan and the assignment list grow with the open assignments: missed sessions and
// a searched list at n and 4n (1,000 and 4,000), each at most five times slower at 4n. The
// document grows as a student's does: a class for every eight assignments, each with notes,
// and two plan sessions per assignment, one on an earlier day and one to come.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "Morvane/Logic/AssignmentsLogic/AssignmentList.h"
#include "Morvane/Logic/Planner/Live/PlanLive.h"
#include "bench/SemesterDocument.h"

namespace {

using namespace morvane;
using bench::kHour;
using bench::kNow;

PlannerData openAssignments(std::int64_t open) {
    const JSDate dates(bench::newYork());
    const double today = dates.startOfDay(kNow);
    JSONValue::Array classes, assignments, sessions;
    JSONObject notes;
    for (std::int64_t c = 0; c < open / 8; ++c) {
        const std::string id = "c" + std::to_string(c);
        classes.push_back(JSONObject{{"id", id}, {"name", "Class " + std::to_string(c)}});
        notes.set(id, "Office hours Tuesday; bring the lab book to section " + std::to_string(c));
    }
    for (std::int64_t i = 0; i < open; ++i) {
        const std::string id = "a" + std::to_string(i);
        const double due = dates.addDays(today, 1 + i * 112 / open) + 23 * kHour;
        assignments.push_back(JSONObject{{"id", id},
                                         {"title", "Assignment " + std::to_string(i)},
                                         {"classId", "c" + std::to_string(i % (open / 8))},
                                         {"type", "homework"},
                                         {"description", "Chapter " + std::to_string(i % 40) + " exercises"},
                                         {"dueDate", dates.localStamp(due)}});
    }
    for (std::int64_t i = 0; i < open; ++i) {
        const std::string id = "a" + std::to_string(i);
        for (const std::int64_t day : {-1 - i % 7, i % 7}) {
            sessions.push_back(JSONObject{{"id", "s" + std::to_string(i) + "_" + std::to_string(day)},
                                          {"assignmentId", id},
                                          {"dayKey", dates.dayKey(dates.addDays(today, day))},
                                          {"start", 960.0},
                                          {"end", 1005.0},
                                          {"minutes", 45}});
        }
    }
    PlannerData data;
    data.set("classes", JSONValue(std::move(classes)));
    data.set("assignments", JSONValue(std::move(assignments)));
    data.set("notes", JSONValue(std::move(notes)));
    data.set("plan", JSONObject{{"sessions", JSONValue(std::move(sessions))}});
    return data;
}

void BM_Missed(benchmark::State& state) {
    const PlannerData data = openAssignments(state.range(0));
    const PlannerContext context = bench::contextAt(kNow + 4 * kHour);
    std::size_t found = 0;
    for (auto _ : state) {
        const JSONValue::Array missed = PlanLive::missed(data, context, "s3_-4");
        found = missed.size();
        benchmark::DoNotOptimize(missed);
    }
    state.counters["missed"] = static_cast<double>(found);
}
BENCHMARK(BM_Missed)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// A search that matches nothing reads every field of every entry.
void BM_FilteredSearch(benchmark::State& state) {
    const PlannerData data = openAssignments(state.range(0));
    const PlannerContext context = bench::contextAt(kNow);
    for (auto _ : state) {
        benchmark::DoNotOptimize(AssignmentsLogic::filtered(data, "all", "zebra", context));
    }
}
BENCHMARK(BM_FilteredSearch)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
