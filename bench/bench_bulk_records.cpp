// Paths whose cost used to grow with the square of the document, at n and 10n records: the
// estimates of every assignment (reports, preparation answers, study sessions and plan
// sessions indexed once per listing), and putting half of the assignments back after a delete,
// by undo or from the trash. Each should grow about tenfold (at most ~12x) from n to 10n.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include <unicode/timezone.h>

#include "Morvane/Logic/Estimates.h"
#include "Morvane/Logic/Mutations/DeleteAssignments.h"
#include "Morvane/Logic/Mutations/Trash.h"

namespace {

using namespace morvane;

constexpr double kNow = 1741608000000.0;  // Monday 10 March 2025, 12:00 UTC

const PlannerContext& context() {
    static const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("UTC"));
    static std::int64_t issued = 0;
    static const PlannerContext value{JSDate(*zone), [] { return kNow; },
                                      [] { return "id" + std::to_string(++issued); }};
    return value;
}

// Assignments in 8 classes and 3 types, half of them reported, some with preparation answers,
// study sessions and done plan sessions; one reminder each.
PlannerData document(std::int64_t count) {
    PlannerData data;
    JSONValue::Array classes;
    JSONValue::Array assignments;
    JSONValue::Array reminders;
    JSONValue::Array sessions;
    for (int c = 0; c < 8; ++c) classes.push_back(JSONObject{{"id", "c" + std::to_string(c)}, {"name", "Class"}});
    const char* types[] = {"test", "homework", "essay"};
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string id = "a" + std::to_string(i);
        JSONObject a{{"id", id},
                     {"classId", "c" + std::to_string(i % 8)},
                     {"type", types[i % 3]},
                     {"dueDate", "2025-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) + "T23:59:00"}};
        if (i % 2) {
            a.set("actualMinutes", 20 + i % 70);
            a.set("completedAt", "2025-02-1" + std::to_string(i % 10) + "T10:00:00.000Z");
        }
        if (i % 5 == 0) a.set("prep", i % 10 ? "more" : "less");
        if (i % 11 == 0) a.set("studyFor", "a" + std::to_string(i + 1));
        assignments.push_back(std::move(a));
        reminders.push_back(JSONObject{{"id", "r" + std::to_string(i)}, {"assignmentId", id}});
        if (i % 3 == 0) sessions.push_back(JSONObject{{"assignmentId", id}, {"done", true}, {"minutes", 25}});
    }
    data.set("classes", std::move(classes));
    data.set("assignments", std::move(assignments));
    data.set("reminders", std::move(reminders));
    data.set("plan", JSONObject{{"sessions", std::move(sessions)}});
    return data;
}

PlannerMutations::IdSet everyOther(std::int64_t count) {
    PlannerMutations::IdSet ids;
    for (std::int64_t i = 1; i < count; i += 2) ids.insert("a" + std::to_string(i));
    return ids;
}

void BM_EstimatesOfEveryAssignment(benchmark::State& state) {
    const PlannerData data = document(state.range(0));
    const JSONValue::Array& rows = *data["assignments"]->arrayValue();
    for (auto _ : state) {
        const Estimates::Index estimates(data);
        double total = 0;
        for (const JSONValue& row : rows) total += estimates.work(row);
        benchmark::DoNotOptimize(total);
    }
    state.SetComplexityN(state.range(0));
}

// Deletes every other assignment, untimed, then times putting them back; the copies are freed
// untimed too, so that only the operation counts.
template <typename PutBack>
void timePuttingBackHalf(benchmark::State& state, PutBack putBack) {
    const PlannerData original = document(state.range(0));
    const auto ids = everyOther(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto data = std::make_unique<PlannerData>(original);
        auto deleted = PlannerMutations::deleteAssignments(ids, *data, context());
        state.ResumeTiming();
        putBack(*deleted, *data);
        benchmark::DoNotOptimize(*data);
        state.PauseTiming();
        deleted.reset();
        data.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

void BM_UndoDeleteOfHalf(benchmark::State& state) {
    timePuttingBackHalf(state, [](const PlannerMutations::DeletedAssignments& deleted, PlannerData& data) {
        PlannerMutations::undoDelete(deleted, data);
    });
}

void BM_TrashRestoreOfHalf(benchmark::State& state) {
    timePuttingBackHalf(state, [](const PlannerMutations::DeletedAssignments& deleted, PlannerData& data) {
        benchmark::DoNotOptimize(PlannerMutations::trashRestore(deleted.trashId, data));
    });
}

}  // namespace

BENCHMARK(BM_EstimatesOfEveryAssignment)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoDeleteOfHalf)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrashRestoreOfHalf)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
