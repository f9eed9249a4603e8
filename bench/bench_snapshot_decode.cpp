// The program's read of the page's snapshot of 10,000 items (the display benchmark's, made by
// tools/planner_snapshot_text.js with node): `PlannerSnapshot::decode` as the bridge calls it;
// the same snapshot read through a whole JSON tree (`decoding::fromJSON`, the reading the
// direct one stands in for and falls back to); and the parse into that tree and its release
// alone, the least any reading through the tree costs. "per item" is the time an item.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>

#include "App/Services/PlannerSnapshot.h"
#include "Morvane/JSON/JSONParser.h"
#include "bench/BenchSupport.h"

namespace {

using talvor::PlannerSnapshot;

constexpr int kItems = 10'000;

// The text node writes; empty without node.
const std::string& snapshotText() {
    static const std::string text = [] {
        const std::string command = "node '" + (bench::toolsFolder() / "planner_snapshot_text.js").string() + "' " +
                                    std::to_string(kItems) + " 2>/dev/null";
        std::string out;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return out;
        char buffer[1 << 16];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        if (::pclose(pipe) != 0) out.clear();
        return out;
    }();
    return text;
}

template <typename Read>
void measure(benchmark::State& state, Read read) {
    const std::string& text = snapshotText();
    if (text.empty()) {
        state.SkipWithError("node did not write the snapshot");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(read(text));
    state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
    state.counters["per item"] = benchmark::Counter(double(state.iterations()) * kItems,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SnapshotDecode(benchmark::State& state) {
    measure(state, [](const std::string& text) {
        std::optional<PlannerSnapshot> snapshot = PlannerSnapshot::decode(text);
        if (!snapshot || snapshot->items.size() != kItems) std::abort();
        return snapshot;
    });
}
BENCHMARK(BM_SnapshotDecode)->Unit(benchmark::kMillisecond);

void BM_SnapshotDecodeDirectly(benchmark::State& state) {
    measure(state, [](const std::string& text) {
        std::optional<PlannerSnapshot> snapshot = PlannerSnapshot::decodeDirectly(text);
        if (!snapshot || snapshot->items.size() != kItems) std::abort();
        return snapshot;
    });
}
BENCHMARK(BM_SnapshotDecodeDirectly)->Unit(benchmark::kMillisecond);

void BM_SnapshotDecodeThroughTree(benchmark::State& state) {
    measure(state, [](const std::string& text) {
        std::optional<PlannerSnapshot> snapshot = talvor::decoding::fromJSON<PlannerSnapshot>(text);
        if (!snapshot || snapshot->items.size() != kItems) std::abort();
        return snapshot;
    });
}
BENCHMARK(BM_SnapshotDecodeThroughTree)->Unit(benchmark::kMillisecond);

void BM_SnapshotTreeAlone(benchmark::State& state) {
    measure(state, [](const std::string& text) { return morvane::JSONParser::parse(text).isObject(); });
}
BENCHMARK(BM_SnapshotTreeAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
