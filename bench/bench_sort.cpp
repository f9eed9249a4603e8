// The two JavaScript sorts side by side with std::stable_sort on the same data and
// comparator: 1,000,000 doubles, and 100,000 small records under a two-key
// comparator. tools/bench_sort.js times node's Array.prototype.sort on the same data.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Morvane/JSON/JSStableSort.h"
#include "Morvane/JSON/V8TimSort.h"
#include "bench/Xorshift32.h"

namespace {

using bench::Xorshift32;

// Built once, on the first call, and shared by the three double benchmarks. The fixed seed gives
// every run the same input, and the const reference means a sort has to work on its own copy.
const std::vector<double>& doubles() {
    static const std::vector<double> values = [] {
        Xorshift32 rng{2463534242u};
        std::vector<double> v(1'000'000);
        // Scales a 32-bit draw into 0 up to 1e6: a draw of 2147483648 gives 0.5 * 1e6 = 500000.
        for (double& d : v) d = rng() / 4294967296.0 * 1e6;
        return v;
    }();
    return values;
}

struct Record {
    double dueDate;
    std::int32_t priority;
    std::int32_t id;
};

const std::vector<Record>& records() {
    static const std::vector<Record> values = [] {
        Xorshift32 rng{88172645u};
        std::vector<Record> v(100'000);
        for (std::int32_t i = 0; i < std::ssize(v); ++i) {
            // The day is drawn before the priority, so swapping the draws would change the data.
            // With 365 days and 3 priorities there are at most 1,095 distinct sort keys for
            // 100,000 records, so ties are plentiful.
            const double day = rng() % 365;
            v[i] = {1.7e12 + day * 86'400'000, static_cast<std::int32_t>(rng() % 3), i};
        }
        return v;
    }();
    return values;
}

const auto byValue = [](double x, double y) { return x - y; };
// Higher priority sorts first: priorities 2 and 0 give 0 - 2 = -2, placing a before b. Equal
// priorities fall back to the earlier due date; id is never compared. The cast keeps both returns
// double, as the lambda's deduced return type requires.
const auto byPriorityThenDue = [](const Record& a, const Record& b) {
    if (a.priority != b.priority) return double(b.priority - a.priority);
    return a.dueDate - b.dueDate;
};

template <typename T, typename Compare>
void stdStableSorted(benchmark::State& state, const std::vector<T>& input, Compare cmp) {
    for (auto _ : state) {
        // std::stable_sort works in place, so each iteration needs a fresh unsorted copy, and that
        // copy is timed too.
        std::vector<T> sorted = input;
        // Strictly below zero, because equal elements must compare false for a valid ordering.
        std::stable_sort(sorted.begin(), sorted.end(), [&](const T& a, const T& b) { return cmp(a, b) < 0; });
        benchmark::DoNotOptimize(sorted.data());
    }
}

void BM_Doubles_v8Sorted(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(morvane::v8Sorted(doubles(), byValue).data());
}
void BM_Doubles_jsStableSorted(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(morvane::jsStableSorted(doubles(), byValue).data());
}
void BM_Doubles_stdStableSort(benchmark::State& state) {
    stdStableSorted(state, doubles(), byValue);
}

void BM_Records_v8Sorted(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(morvane::v8Sorted(records(), byPriorityThenDue).data());
}
void BM_Records_jsStableSorted(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(morvane::jsStableSorted(records(), byPriorityThenDue).data());
}
void BM_Records_stdStableSort(benchmark::State& state) {
    stdStableSorted(state, records(), byPriorityThenDue);
}

}  // namespace

BENCHMARK(BM_Doubles_v8Sorted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Doubles_jsStableSorted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Doubles_stdStableSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Records_v8Sorted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Records_jsStableSorted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Records_stdStableSort)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
