// The legacy date parser and the local fields of a time, on the generated corpus of the date
// comparisons, side by side with node's Date.parse and new Date(t).getDate() loops on the same
// texts and times in the same zone (America/New_York). node runs once, before the benchmarks;
// without node the peer figures are left out.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/Dates/JSDate.h"
#include "Morvane/Logic/Dates/V8DateParser.h"
#include "tests/Morvane/Logic/Dates/DateCorpus.h"

namespace {

constexpr const char* kZone = "America/New_York";

struct Corpus {
    std::vector<std::string> texts;
    std::vector<double> times;
};

const Corpus& corpus() {
    static const Corpus generated = [] {
        Corpus c;
        datecorpus::Generator g("bench");
        for (int i = 0; i < 20000; ++i) c.texts.push_back(datecorpus::legacyParserText(g));
        for (int i = 0; i < 100000; ++i) c.times.push_back(g.time());
        return c;
    }();
    return generated;
}

const morvane::JSDate& dates() {
    static const morvane::JSDate service = [] {
        const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(kZone));
        return morvane::JSDate(*zone);
    }();
    return service;
}

// node's nanoseconds per item for its two loops, best of several rounds after warming up.
struct NodeFigures {
    double parseNs = 0;
    double getDateNs = 0;
};

constexpr const char* kNodeLoops = R"(
const { texts, times } = JSON.parse(require('fs').readFileSync(process.argv[2], 'utf8'));
function best(loop, count) {
  let fastest = Infinity, consumed = 0;
  for (let round = 0; round < 15; round++) {
    const start = process.hrtime.bigint();
    consumed += loop();
    fastest = Math.min(fastest, Number(process.hrtime.bigint() - start) / count);
  }
  return [fastest, consumed];
}
const parse = best(() => {
  let n = 0;
  for (const s of texts) { const t = Date.parse(s); if (t === t) n += t; }
  return n;
}, texts.length);
const getDate = best(() => { let n = 0; for (const t of times) n += new Date(t).getDate(); return n; }, times.length);
console.log(parse[0] + ' ' + getDate[0] + ' ' + (parse[1] + getDate[1]));
)";

std::optional<NodeFigures> measureNode() {
    const auto dir = std::filesystem::temp_directory_path();
    const auto data = dir / ("bench_dates_" + std::to_string(::getpid()) + ".json");
    const auto script = dir / ("bench_dates_" + std::to_string(::getpid()) + ".js");
    {
        morvane::JSONValue::Array texts, times;
        for (const std::string& text : corpus().texts) texts.emplace_back(text);
        for (const double t : corpus().times) times.emplace_back(t);
        morvane::JSONObject payload;
        payload.set("texts", morvane::JSONValue(std::move(texts)));
        payload.set("times", morvane::JSONValue(std::move(times)));
        std::ofstream(data) << morvane::JSONValue(std::move(payload)).description();
        std::ofstream(script) << kNodeLoops;
    }
    const std::string command =
        std::string("TZ=") + kZone + " node '" + script.string() + "' '" + data.string() + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    NodeFigures figures;
    const bool read = pipe && std::fscanf(pipe, "%lf %lf", &figures.parseNs, &figures.getDateNs) == 2;
    const bool ok = pipe && ::pclose(pipe) == 0 && read;
    std::filesystem::remove(data);
    std::filesystem::remove(script);
    return ok ? std::optional(figures) : std::nullopt;
}

const std::optional<NodeFigures>& node() {
    static const std::optional<NodeFigures> figures = measureNode();
    return figures;
}

// Runs `loop` over the items once per iteration and reports nanoseconds per item in the fastest
// pass (as node's figure is its fastest of 15), node's figure, and how many times faster this
// library is.
template <typename Loop>
void run(benchmark::State& state, std::size_t items, double nodeNs, Loop loop) {
    double fastest = std::numeric_limits<double>::infinity();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(loop());
        fastest = std::min(fastest,
                           std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
    }
    const double perItem = fastest / double(items);
    state.SetItemsProcessed(state.iterations() * std::int64_t(items));
    state.counters["ns_per_item"] = perItem;
    if (node()) {
        state.counters["node_ns_per_item"] = nodeNs;
        state.counters["speedup_vs_node"] = nodeNs / perItem;
    }
}

void V8DateParserParse(benchmark::State& state) {
    const auto& texts = corpus().texts;
    run(state, texts.size(), node() ? node()->parseNs : 0, [&] {
        double n = 0;
        for (const std::string& text : texts) {
            const double t = morvane::V8DateParser::parse(text, dates());
            if (t == t) n += t;
        }
        return n;
    });
}

void JSDateFields(benchmark::State& state) {
    const auto& times = corpus().times;
    run(state, times.size(), node() ? node()->getDateNs : 0, [&] {
        std::int64_t n = 0;
        for (const double t : times) {
            if (const auto f = dates().fields(t)) n += f->day;
        }
        return n;
    });
}

}  // namespace

BENCHMARK(V8DateParserParse)->Unit(benchmark::kMillisecond);
BENCHMARK(JSDateFields)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
