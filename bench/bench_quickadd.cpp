// The quick-add parser: a whole parse of typed lines against 10 classes and 200 past assignments
// (the budget is 200 µs a line), and the built-in patterns alone through firstMatch over the same
// 1,000 lines. tools/bench_quickadd.js times node's parse and RegExp exec on the same lines.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <unicode/timezone.h>

#include "Morvane/JSON/JSONObject.h"
#include "Morvane/Logic/QuickAdd/QuickAdd.h"
#include "bench/Xorshift32.h"

namespace {

using namespace morvane;

using bench::Xorshift32;

const char* const kWords[] = {"apush", "essay",    "due",   "next", "class", "!!",     "read",    "ch",
                              "5",     "tomorrow", "30m",   "chem", "lab",   "friday", "at",      "3pm",
                              "12/25", "may",      "9th",   "quiz", "bio",   "#high",  "1h30m",   "worksheet",
                              "for",   "the",      "notes", "in",   "2",     "weeks",  "history", "p."};

const std::vector<std::string>& lines() {
    static const std::vector<std::string> all = [] {
        Xorshift32 rng{20260504u};
        std::vector<std::string> v;
        for (int i = 0; i < 1000; ++i) {
            std::string line;
            const std::uint32_t n = 2 + rng() % 6;
            for (std::uint32_t j = 0; j < n; ++j)
                line += (j ? " " : "") + std::string(kWords[rng() % std::size(kWords)]);
            v.push_back(line);
        }
        return v;
    }();
    return all;
}

struct Inputs {
    std::unique_ptr<icu::TimeZone> zone{icu::TimeZone::createTimeZone("America/New_York")};
    std::vector<JSONValue> classes;
    std::vector<JSONValue> assignments;
    Inputs(int classCount, int assignmentCount) {
        const char* names[] = {"AP U.S. History", "Chemistry", "AP Chemistry", "Biology", "English 10",
                               "Spanish III",     "Calculus",  "Art",          "Music",   "Physical Education"};
        for (int i = 0; i < classCount; ++i)
            classes.emplace_back(JSONObject{{"id", "c" + std::to_string(i)}, {"name", names[i % 10]}});
        for (int i = 0; i < assignmentCount; ++i)
            assignments.emplace_back(JSONObject{{"classId", "c" + std::to_string(i % classCount)},
                                                {"title", "Worksheet on chapter " + std::to_string(i)}});
    }
};

void BM_Parse(benchmark::State& state) {
    const Inputs in(int(state.range(0)), int(state.range(1)));
    const QuickAdd::PeriodsFor periods = [](double) {
        return std::vector<QuickAdd::Period>{{JSONValue("c0"), 480}, {JSONValue("c1"), 600}};
    };
    const QuickAdd::Parser parser(1777899600000.0, in.classes, in.assignments, JSONValue(0), *in.zone, periods);
    for (const std::string& line : lines()) benchmark::DoNotOptimize(parser.parse(line));  // warm-up
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(parser.parse(lines()[i++ % lines().size()]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Parse)->Args({10, 200})->Args({20, 400})->Args({40, 800})->Unit(benchmark::kMicrosecond);

void BM_BuiltInPatterns(benchmark::State& state) {
    const JSRegex* patterns[] = {&QuickAdd::nextBeforeClassRE(), &QuickAdd::nextClassRE(), &QuickAdd::bareType(),
                                 &QuickAdd::cleanLead(),         &QuickAdd::cleanTail(),   &QuickAdd::countedRE(),
                                 &QuickAdd::fractionRE()};
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& line = lines()[i++ % lines().size()];
        for (const JSRegex* re : patterns) benchmark::DoNotOptimize(re->firstMatch(line));
    }
    state.SetItemsProcessed(state.iterations() * std::size(patterns));
}
BENCHMARK(BM_BuiltInPatterns)->Unit(benchmark::kMicrosecond);

void BM_CompilePattern(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(JSRegex(R"(\b(\d+)\s*h(?:rs?|ours?)?\s*(?:and\s+)?(\d{1,2})\b)", true));
}
BENCHMARK(BM_CompilePattern)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
