// JSON parse and write throughput on real documents, number text, and the cost of copying
// a document, side by side with the peers installed at build time and with node (timed by
// tools/bench_json.js on the same files when node is there); ratios at the end. Freeing a
// parsed document is measured on its own, and a write of ten twitter documents in one array
// against ten single writes. Node's runs are benchmarks like the others, so repetitions give
// every side the same load:
//   bench_json --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"
#include "bench/BenchSupport.h"

#if __has_include(<rapidjson/document.h>)
#define HAVE_RAPIDJSON 1
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#endif
#if __has_include(<nlohmann/json.hpp>)
#define HAVE_NLOHMANN 1
#include <nlohmann/json.hpp>
#endif
#if __has_include(<double-conversion/double-conversion.h>)
#define HAVE_DOUBLE_CONVERSION 1
#include <double-conversion/double-conversion.h>
#endif

namespace {

using morvane::JSONValue;

const char* const kDocuments[] = {"canada.json", "citm_catalog.json", "twitter.json"};

const std::string& documentText(const std::string& name) {
    static std::map<std::string, std::string> texts;
    auto [it, inserted] = texts.try_emplace(name);
    if (inserted) {
        std::ifstream in(std::string(TALVOR_TESTDATA_DIR) + "/json/nativejson/" + name, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        it->second = out.str();
    }
    return it->second;
}

void parseMorvane(benchmark::State& state, const std::string& name) {
    const std::string& text = documentText(name);
    for (auto _ : state) {
        JSONValue value = morvane::JSONParser::parse(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
}

// Freeing a parsed document, without the parse.
void freeMorvane(benchmark::State& state, const std::string& name) {
    const std::string& text = documentText(name);
    for (auto _ : state) {
        state.PauseTiming();
        JSONValue value = morvane::JSONParser::parse(text);
        state.ResumeTiming();
        value = JSONValue();
        benchmark::DoNotOptimize(value);
    }
}

void timeWrites(benchmark::State& state, const JSONValue& value) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = value.description();
        bytes += out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(std::int64_t(bytes));
}

// Ten twitter documents in one array: one large text.
void writeTwitterTimesTen(benchmark::State& state) {
    const JSONValue one = morvane::JSONParser::parse(documentText("twitter.json"));
    timeWrites(state, JSONValue(JSONValue::Array(10, one)));
}

void writeMorvane(benchmark::State& state, const std::string& name) {
    timeWrites(state, morvane::JSONParser::parse(documentText(name)));
}

// One run of node's operation: a batch as long as one of our runs, timed by node, whose mean
// elapsed time per operation becomes this run's time. Each repetition asks again, so node's
// runs fall among ours and its least is taken over the same rounds. Its CPU column is this
// program waiting for node, not node's work.
void nodeOperation(benchmark::State& state, bench::NodePeer* node, const std::string& request) {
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

// The least time a run lasts, in milliseconds: --benchmark_min_time when given in seconds,
// else the library's default of half a second.
double runMilliseconds(int argc, char** argv) {
    const std::string flag = "--benchmark_min_time=";
    double seconds = 0.5;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind(flag, 0) != 0) continue;
        char* end = nullptr;
        const double value = std::strtod(argument.c_str() + flag.size(), &end);
        if (value > 0 && (*end == '\0' || *end == 's')) seconds = value;
    }
    return seconds * 1e3;
}

#ifdef HAVE_RAPIDJSON
void parseRapidJSON(benchmark::State& state, const std::string& name) {
    const std::string& text = documentText(name);
    for (auto _ : state) {
        rapidjson::Document document;
        // Full precision: correctly rounded numbers, as ours are.
        document.Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
}

void writeRapidJSON(benchmark::State& state, const std::string& name) {
    rapidjson::Document document;
    document.Parse<rapidjson::kParseFullPrecisionFlag>(documentText(name).c_str());
    std::size_t bytes = 0;
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        std::string out(buffer.GetString(), buffer.GetSize());
        bytes += out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(std::int64_t(bytes));
}
#endif

#ifdef HAVE_NLOHMANN
void parseNlohmann(benchmark::State& state, const std::string& name) {
    const std::string& text = documentText(name);
    for (auto _ : state) {
        nlohmann::json document = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
}

void writeNlohmann(benchmark::State& state, const std::string& name) {
    const nlohmann::json document = nlohmann::json::parse(documentText(name));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = document.dump();
        bytes += out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(std::int64_t(bytes));
}
#endif

// Every number of canada.json (coordinates with up to 17 digits) and as many random doubles.
const std::vector<double>& numbers() {
    static const std::vector<double> values = [] {
        std::vector<double> values;
        std::vector<JSONValue> pending = {morvane::JSONParser::parse(documentText("canada.json"))};
        while (!pending.empty()) {
            const JSONValue value = std::move(pending.back());
            pending.pop_back();
            if (auto number = value.numberValue()) values.push_back(*number);
            if (auto array = value.arrayValue()) pending.insert(pending.end(), array->begin(), array->end());
            if (auto object = value.objectValue()) {
                for (const auto& [key, member] : *object) pending.push_back(member);
            }
        }
        std::mt19937_64 random(1);
        for (std::size_t i = 0, n = values.size(); i < n; ++i) {
            const double x = std::bit_cast<double>(random());
            if (std::isfinite(x)) values.push_back(x);
        }
        return values;
    }();
    return values;
}

template <class Append>
void numberText(benchmark::State& state, Append append) {
    const std::vector<double>& values = numbers();
    std::string out;
    for (auto _ : state) {
        out.clear();
        for (const double x : values) append(x, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * values.size()));
}

void numberMorvane(benchmark::State& state) {
    numberText(state, morvane::appendJSNumberString);
}

void numberToChars(benchmark::State& state) {
    numberText(state, [](double x, std::string& out) {
        char buffer[32];
        out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, x).ptr);
    });
}

#ifdef HAVE_DOUBLE_CONVERSION
void numberDoubleConversion(benchmark::State& state) {
    const auto& converter = double_conversion::DoubleToStringConverter::EcmaScriptConverter();
    numberText(state, [&](double x, std::string& out) {
        char buffer[32];
        double_conversion::StringBuilder builder(buffer, sizeof buffer);
        converter.ToShortest(x, &builder);
        out.append(buffer, std::size_t(builder.position()));
    });
}
#endif

// A copy shares the payload: the same cost for a 2 MB document as for a tiny one.
void copyDocument(benchmark::State& state, const JSONValue& document) {
    for (auto _ : state) {
        JSONValue copy = document;
        benchmark::DoNotOptimize(copy);
    }
}

// Prints ratios against the peers after the runs.
class RatioReporter : public bench::MinimumReporter {
public:
    void printRatios() const {
        std::printf("\nTime of the peer / time of Morvane (above 1: Morvane is faster)\n");
        for (const std::string operation : {"parse", "write"}) {
            for (const char* document : kDocuments) {
                const auto ours = times_.find(operation + "/morvane/" + document);
                if (ours == times_.end()) continue;
                for (const char* peer : {"rapidjson", "nlohmann"}) {
                    const auto theirs = times_.find(operation + "/" + peer + "/" + document);
                    if (theirs == times_.end()) continue;
                    std::printf("  %-6s %-18s vs %-10s %6.2fx\n", operation.c_str(), document, peer,
                                theirs->second / ours->second);
                }
            }
        }
        for (const std::string operation : {"parse", "write"}) {
            for (const std::string document :
                 {"canada.json", "citm_catalog.json", "twitter.json", "twitter.json x10"}) {
                // Elapsed time on both sides, least over the rounds: node's clock runs over its
                // batch, so ours is the real time, not the CPU time the other peers are held to.
                const auto ours = realTimes_.find(operation + "/morvane/" + document);
                const auto node = realTimes_.find(operation + "/node/" + document);
                if (ours == realTimes_.end() || node == realTimes_.end()) continue;
                std::string label = document;
                std::erase(label, ' ');
                std::printf("  %-6s %-18s vs %-10s %6.2fx\n", operation.c_str(), label.c_str(), "node",
                            node->second / ours->second);
            }
        }
        const auto ten = times_.find("write/morvane/twitter.json x10"), one = times_.find("write/morvane/twitter.json");
        if (ten != times_.end() && one != times_.end()) {
            std::printf("  write of twitter.json x10 / ten single writes: %.2f\n", ten->second / (10 * one->second));
        }
        for (const char* document : kDocuments) {
            const auto freeing = times_.find(std::string("free/morvane/") + document);
            const auto parsing = times_.find(std::string("parse/morvane/") + document);
            if (freeing != times_.end() && parsing != times_.end()) {
                std::printf("  free / parse %-18s %6.2f\n", document, freeing->second / parsing->second);
            }
        }
        const auto ours = times_.find("number/morvane");
        for (const char* peer : {"number/double-conversion", "number/to_chars"}) {
            const auto theirs = times_.find(peer);
            if (ours != times_.end() && theirs != times_.end()) {
                std::printf("  %-34s %6.2fx\n", peer, theirs->second / ours->second);
            }
        }
        const auto large = times_.find("copy/canada.json"), tiny = times_.find("copy/tiny");
        if (large != times_.end() && tiny != times_.end()) {
            std::printf("  copy of canada.json / copy of a tiny document: %.2f\n", large->second / tiny->second);
        }
    }

private:
    const std::map<std::string, double>& times_ = cpuTimes_;
};

}  // namespace

int main(int argc, char** argv) {
    const double runMs = runMilliseconds(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::NodePeer node("bench_json.js", {std::string(TALVOR_TESTDATA_DIR) + "/json/nativejson"});
    // Beside ours, like the other peers; left out without node.
    const auto registerNode = [&](const std::string& operation, const std::string& document) {
        if (!node.running()) return;
        const std::string request = operation + " " + std::to_string(runMs) + " " + document;
        benchmark::RegisterBenchmark((operation + "/node/" + document).c_str(), nodeOperation, &node, request)
            ->Iterations(1)
            ->UseManualTime();
    };
    for (const std::string document : kDocuments) {
        benchmark::RegisterBenchmark(("parse/morvane/" + document).c_str(), parseMorvane, document);
#ifdef HAVE_RAPIDJSON
        benchmark::RegisterBenchmark(("parse/rapidjson/" + document).c_str(), parseRapidJSON, document);
#endif
#ifdef HAVE_NLOHMANN
        benchmark::RegisterBenchmark(("parse/nlohmann/" + document).c_str(), parseNlohmann, document);
#endif
        registerNode("parse", document);
    }
    for (const std::string document : kDocuments) {
        benchmark::RegisterBenchmark(("free/morvane/" + document).c_str(), freeMorvane, document);
    }
    benchmark::RegisterBenchmark("write/morvane/twitter.json x10", writeTwitterTimesTen);
    registerNode("write", "twitter.json x10");
    for (const std::string document : kDocuments) {
        benchmark::RegisterBenchmark(("write/morvane/" + document).c_str(), writeMorvane, document);
#ifdef HAVE_RAPIDJSON
        benchmark::RegisterBenchmark(("write/rapidjson/" + document).c_str(), writeRapidJSON, document);
#endif
#ifdef HAVE_NLOHMANN
        benchmark::RegisterBenchmark(("write/nlohmann/" + document).c_str(), writeNlohmann, document);
#endif
        registerNode("write", document);
    }
    benchmark::RegisterBenchmark("number/morvane", numberMorvane);
#ifdef HAVE_DOUBLE_CONVERSION
    benchmark::RegisterBenchmark("number/double-conversion", numberDoubleConversion);
#endif
    benchmark::RegisterBenchmark("number/to_chars", numberToChars);

    const JSONValue large = morvane::JSONParser::parse(documentText("canada.json"));
    const JSONValue tiny = morvane::JSONParser::parse(R"({"id":"a1","done":false})");
    benchmark::RegisterBenchmark("copy/canada.json", copyDocument, large);
    benchmark::RegisterBenchmark("copy/tiny", copyDocument, tiny);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
