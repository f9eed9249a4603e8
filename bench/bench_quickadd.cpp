// The quick-add parser beside node running its JavaScript reading (tools/bench_quickadd.js) on the
// same lines: typed lines of 2 to 7 words and lines of 10, 100 and 1000 words, against 10 classes
// and 200 past assignments (the budget is 200 µs a line); the seven built-in patterns through
// firstMatch against RegExp.prototype.exec; and typed lines against 1,000 and 4,000 classes, whose
// cost should grow with the classes, not with their square. Every benchmark runs in rounds
// interleaved with node's, and the end of the run prints the least and the median of each, elapsed
// time on both sides (node's CPU time would count its collector's threads), with node's time over
// ours (above 1: faster than node):
//   bench_quickadd [--benchmark_repetitions=9]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unicode/timezone.h>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONObject.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/QuickAdd/QuickAdd.h"
#include "bench/BenchSupport.h"
#include "bench/Xorshift32.h"

namespace {

using namespace morvane;

using bench::Xorshift32;

const char* const kWords[] = {"apush", "essay",    "due",   "next", "class", "!!",     "read",    "ch",
                              "5",     "tomorrow", "30m",   "chem", "lab",   "friday", "at",      "3pm",
                              "12/25", "may",      "9th",   "quiz", "bio",   "#high",  "1h30m",   "worksheet",
                              "for",   "the",      "notes", "in",   "2",     "weeks",  "history", "p."};

// count lines of `words` words each, or of 2 to 7 words for typed lines, as node makes them.
std::vector<std::string> generate(std::uint32_t seed, int count, int words) {
    Xorshift32 rng{seed};
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        std::string line;
        const std::uint32_t n = words ? std::uint32_t(words) : 2 + rng() % 6;
        for (std::uint32_t j = 0; j < n; ++j) line += (j ? " " : "") + std::string(kWords[rng() % std::size(kWords)]);
        lines.push_back(line);
    }
    return lines;
}

struct LineSet {
    const char* name;
    std::vector<std::string> lines;
};

const std::vector<LineSet>& lineSets() {
    static const std::vector<LineSet> sets = {
        {"typed", generate(20260504u, 1000, 0)},
        {"words10", generate(10u, 1000, 10)},
        {"words100", generate(100u, 100, 100)},
        {"words1000", generate(1000u, 10, 1000)},
    };
    return sets;
}

const std::vector<std::string>& typedLines() {
    return lineSets().front().lines;
}

// Classes named after ten subjects; with `numbered` each name is made unique ("Chemistry 17"),
// as a long list of real classes would be.
struct Inputs {
    std::unique_ptr<icu::TimeZone> zone{icu::TimeZone::createTimeZone("America/New_York")};
    std::vector<JSONValue> classes;
    std::vector<JSONValue> assignments;
    Inputs(int classCount, int assignmentCount, bool numbered) {
        const char* names[] = {"AP U.S. History", "Chemistry", "AP Chemistry", "Biology", "English 10",
                               "Spanish III",     "Calculus",  "Art",          "Music",   "Physical Education"};
        for (int i = 0; i < classCount; ++i) {
            std::string name = names[i % 10];
            if (numbered) name += " " + std::to_string(i);
            classes.emplace_back(JSONObject{{"id", "c" + std::to_string(i)}, {"name", name}});
        }
        for (int i = 0; i < assignmentCount; ++i)
            assignments.emplace_back(JSONObject{{"classId", "c" + std::to_string(i % classCount)},
                                                {"title", "Worksheet on chapter " + std::to_string(i)}});
    }
    QuickAdd::Parser parser() const {
        const QuickAdd::PeriodsFor periods = [](double) {
            return std::vector<QuickAdd::Period>{{JSONValue("c0"), 480}, {JSONValue("c1"), 600}};
        };
        return QuickAdd::Parser(1777899600000.0, classes, assignments, JSONValue(0), *zone, periods);
    }
};

const QuickAdd::Parser& tenClasses() {
    static const Inputs inputs(10, 200, false);
    static const QuickAdd::Parser parser = inputs.parser();
    return parser;
}

void parseLines(benchmark::State& state, const QuickAdd::Parser* parser, const std::vector<std::string>* lines) {
    for (std::size_t i = 0; i < std::min<std::size_t>(lines->size(), 100); ++i)  // warm-up
        benchmark::DoNotOptimize(parser->parse((*lines)[i]));
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(parser->parse((*lines)[i++ % lines->size()]));
    state.SetItemsProcessed(state.iterations());
}

// Each iteration runs one line through the seven patterns.
void builtInPatterns(benchmark::State& state) {
    const JSRegex* patterns[] = {&QuickAdd::nextBeforeClassRE(), &QuickAdd::nextClassRE(), &QuickAdd::bareType(),
                                 &QuickAdd::cleanLead(),         &QuickAdd::cleanTail(),   &QuickAdd::countedRE(),
                                 &QuickAdd::fractionRE()};
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& line = typedLines()[i++ % typedLines().size()];
        for (const JSRegex* re : patterns) benchmark::DoNotOptimize(re->firstMatch(line));
    }
    state.SetItemsProcessed(state.iterations() * std::size(patterns));
}

void compilePattern(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(JSRegex(R"(\b(\d+)\s*h(?:rs?|ours?)?\s*(?:and\s+)?(\d{1,2})\b)", true));
}

// One run of node's: a batch as long as one of our runs, whose elapsed time per line becomes this
// run's (manual) time.
void nodeLines(benchmark::State& state, bench::NodePeer* node, const std::string& request) {
    for (auto _ : state) {
        const std::string answer = node->ask(request);
        char* end = nullptr;
        const double ms = std::strtod(answer.c_str(), &end);
        if (answer.empty() || *end != '\0' || !(ms > 0)) {
            state.SkipWithError("node gave no time");
            break;
        }
        state.SetIterationTime(ms / 1e3);
    }
}

// FNV-1a over the UTF-16 units of each result's fields, as tools/bench_quickadd.js hashes node's.
std::uint32_t digest(const QuickAdd::Parser& parser, const std::vector<std::string>& lines) {
    std::uint32_t h = 0x811c9dc5u;
    const auto add = [&h](const std::string& s) {
        for (const char16_t unit : text::toUTF16(s)) h = (h ^ unit) * 0x01000193u;
        h = (h ^ 0x1fu) * 0x01000193u;
    };
    for (const std::string& line : lines) {
        const QuickAdd::Result r = parser.parse(line);
        add(r.ok ? r.title : r.error.value_or(""));
        add(r.dueDate.value_or(""));
        add(r.type);
        add(r.priority);
        add(JS::toString(r.classId));
        add(r.estMinutes ? JS::toString(JSONValue(*r.estMinutes)) : "");
    }
    return h;
}

// Keeps every round's elapsed time of each benchmark (for node's, the time node measured).
class RoundsReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const std::string name = run.run_name.function_name;
            times_[name].push_back(run.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printSummary() const {
        std::printf("\nElapsed time a line, least and median over the rounds; node / ours (above 1: faster)\n");
        for (const LineSet& set : lineSets()) compare(std::string("parse/") + set.name, 1);
        compare("patterns", 7);
        const auto small = least("parse/classes:1000"), large = least("parse/classes:4000");
        if (small > 0 && large > 0)
            std::printf("  typed lines, 4,000 classes / 1,000 classes: %.2f (least), %.2f (median)\n", large / small,
                        median("parse/classes:4000") / median("parse/classes:1000"));
    }

private:
    std::map<std::string, std::vector<double>> times_;

    double least(const std::string& name) const {
        const auto found = times_.find(name);
        return found == times_.end() ? 0 : *std::min_element(found->second.begin(), found->second.end());
    }
    double median(const std::string& name) const {
        const auto found = times_.find(name);
        if (found == times_.end()) return 0;
        std::vector<double> sorted = found->second;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
    // Times are in microseconds; `per` items to a line.
    void compare(const std::string& name, int per) const {
        const double ours = least(name), node = least(name + "/node");
        if (ours <= 0) return;
        const char* unit = per > 1 ? "ns a match" : "us a line";
        const double scale = per > 1 ? 1e3 / per : 1;
        std::printf("  %-16s ours %9.2f / %9.2f %s", name.c_str(), ours * scale, median(name) * scale, unit);
        if (node > 0)
            std::printf("   node %9.2f / %9.2f   ratio %.2f / %.2f", node * scale, median(name + "/node") * scale,
                        node / ours, median(name + "/node") / median(name));
        std::printf("\n");
    }
};

// Google Benchmark's flags, with repetitions interleaved at random unless the command line says
// otherwise.
std::vector<char*> withDefaults(int argc, char** argv) {
    static std::string repetitions = "--benchmark_repetitions=5";
    static std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    const auto given = [&](const std::string& flag) {
        return std::any_of(args.begin() + 1, args.end(),
                           [&](const char* a) { return std::string(a).starts_with(flag.substr(0, flag.find('='))); });
    };
    if (!given(repetitions)) args.push_back(repetitions.data());
    if (!given(interleave)) args.push_back(interleave.data());
    return args;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args = withDefaults(argc, argv);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    bench::NodePeer node("bench_quickadd.js", {});

    for (const LineSet& set : lineSets()) {
        const std::string name = std::string("parse/") + set.name;
        benchmark::RegisterBenchmark(name.c_str(), parseLines, &tenClasses(), &set.lines)
            ->Unit(benchmark::kMicrosecond);
        if (node.running())
            benchmark::RegisterBenchmark((name + "/node").c_str(), nodeLines, &node, std::string(set.name) + " 500")
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("patterns", builtInPatterns)->Unit(benchmark::kMicrosecond);
    if (node.running())
        benchmark::RegisterBenchmark("patterns/node", nodeLines, &node, std::string("patterns 500"))
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);

    static const Inputs thousand(1000, 2000, true), fourThousand(4000, 8000, true);
    static const QuickAdd::Parser thousandParser = thousand.parser(), fourThousandParser = fourThousand.parser();
    benchmark::RegisterBenchmark("parse/classes:1000", parseLines, &thousandParser, &typedLines())
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("parse/classes:4000", parseLines, &fourThousandParser, &typedLines())
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("compile", compilePattern)->Unit(benchmark::kMicrosecond)->Repetitions(1);

    RoundsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    if (node.running()) {
        for (const LineSet& set : lineSets()) {
            const bool same =
                node.ask(std::string("digest ") + set.name) == std::to_string(digest(tenClasses(), set.lines));
            std::printf("  results of %-9s lines %s node's\n", set.name, same ? "equal" : "DIFFER FROM");
        }
    }
    benchmark::Shutdown();
    return 0;
}
