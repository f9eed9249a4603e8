// How the cost of building and emptying large objects grows with their size: each shape at
// n and 10n members, with the ratio printed at the end. Work that is O(n log n) at worst
// grows about 10-12 times; quadratic work would grow about 100 times.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONValue.h"
#include "bench/BenchSupport.h"

namespace {

using morvane::JSONObject;
using morvane::JSONValue;

constexpr int kSmall = 20'000;
constexpr int kLarge = 10 * kSmall;

std::vector<std::string> numericKeys(int n, const char* order) {
    std::vector<std::string> keys;
    keys.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) keys.push_back(std::to_string(i));
    if (std::string_view(order) == "descending") std::reverse(keys.begin(), keys.end());
    if (std::string_view(order) == "shuffled") std::shuffle(keys.begin(), keys.end(), std::mt19937(1));
    return keys;
}

// Keys whose hash under a fixed, unkeyed function all share their low 12 bits: a table
// indexed by that hash would put them in one run. Found once a size, when first asked for: each
// key kept costs 4,096 hashed, a minute at the large size, which a run of the small one skips.
const std::vector<std::string>& collidingKeys(int n) {
    static std::map<int, std::vector<std::string>> found;
    auto [at, added] = found.try_emplace(n);
    for (std::uint64_t i = 0; added && int(at->second.size()) < n; ++i) {
        std::string key = "k" + std::to_string(i);
        if ((std::hash<std::string_view>{}(key)&0xFFF) == 0) at->second.push_back(std::move(key));
    }
    return at->second;
}

void build(benchmark::State& state, const std::vector<std::string>& keys) {
    for (auto _ : state) {
        JSONObject object;
        for (const std::string& key : keys) object.set(key, 1);
        benchmark::DoNotOptimize(object);
    }
}

// Builds the object outside the timing, then removes every other member in a scattered order.
void removeHalf(benchmark::State& state, const std::vector<std::string>& keys) {
    std::vector<std::string> removed;
    for (std::size_t i = 0; i < keys.size(); i += 2) removed.push_back(keys[i]);
    std::shuffle(removed.begin(), removed.end(), std::mt19937(2));
    JSONObject full;
    for (const std::string& key : keys) full.set(key, 1);
    for (auto _ : state) {
        state.PauseTiming();
        JSONObject object = full;
        object.set("unshared", 1);  // the copy made here is not part of the timing
        state.ResumeTiming();
        for (const std::string& key : removed) object.removeValue(key);
        benchmark::DoNotOptimize(object);
        state.PauseTiming();
        object = JSONObject();
        state.ResumeTiming();
    }
}

void parse(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        JSONValue value = morvane::JSONParser::parse(text);
        benchmark::DoNotOptimize(value);
    }
}

std::string objectText(const std::vector<std::string>& keys) {
    std::string text = "{";
    for (const std::string& key : keys) text += (text.size() > 1 ? ",\"" : "\"") + key + "\":0";
    return text + "}";
}

class GrowthReporter : public bench::MinimumReporter {
public:
    void printGrowth() const {
        std::printf("\nTime at %d members / time at %d (at most about 12 for O(n log n))\n", kLarge, kSmall);
        const auto& times_ = cpuTimes_;
        for (const auto& [name, time] : times_) {
            const std::string suffix = "/" + std::to_string(kSmall);
            if (!name.ends_with(suffix)) continue;
            const std::string shape = name.substr(0, name.size() - suffix.size());
            const auto large = times_.find(shape + "/" + std::to_string(kLarge));
            if (large != times_.end()) std::printf("  %-34s %6.2f\n", shape.c_str(), large->second / time);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Freed memory stays with the process: otherwise the large sizes pay the machine's page
    // faults afresh at each iteration, and the ratios would measure those, not the objects.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    for (const int n : {kSmall, kLarge}) {
        const std::string size = "/" + std::to_string(n);
        for (const char* order : {"ascending", "descending", "shuffled"}) {
            const std::vector<std::string> keys = numericKeys(n, order);
            benchmark::RegisterBenchmark(("set/index keys " + std::string(order) + size).c_str(), build, keys);
            benchmark::RegisterBenchmark(("remove half/index keys " + std::string(order) + size).c_str(), removeHalf,
                                         keys);
            benchmark::RegisterBenchmark(("parse/index keys " + std::string(order) + size).c_str(), parse,
                                         objectText(keys));
        }
        std::vector<std::string> names;
        for (int i = 0; i < n; ++i) names.push_back("id-" + std::to_string(i));
        benchmark::RegisterBenchmark(("remove half/names" + size).c_str(), removeHalf, names);
        benchmark::RegisterBenchmark(("set/colliding keys" + size).c_str(),
                                     [n](benchmark::State& state) { build(state, collidingKeys(n)); });
        benchmark::RegisterBenchmark(("parse/colliding keys" + size).c_str(), [n](benchmark::State& state) {
            static std::map<int, std::string> texts;
            auto [at, added] = texts.try_emplace(n);
            if (added) at->second = objectText(collidingKeys(n));
            parse(state, at->second);
        });
    }
    GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printGrowth();
    benchmark::Shutdown();
    return 0;
}
