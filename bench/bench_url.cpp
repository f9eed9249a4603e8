// WebURL::parse on the http(s) inputs of the web-platform-tests URL data, repeated, side by
// side with node's `new URL()` on exactly the same inputs in the same run (through
// tools/bench-url-node.js). Counters: ns_per_url for ours, node_ns_per_url for node's, and
// speedup = node's time over ours (above 1: faster than node).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/WebURL/WebURL.h"

using namespace morvane;

namespace {

struct Inputs {
    std::vector<std::string> urls;
    std::size_t bytes = 0;
    std::optional<double> nodeNsPerURL;
};

const std::filesystem::path kTestdata = std::filesystem::path(TALVOR_TESTDATA_DIR) / "url" / "urltestdata.json";
const std::filesystem::path kNodeScript =
    std::filesystem::path(__FILE__).parent_path().parent_path() / "tools" / "bench-url-node.js";

std::optional<std::string> runNode() {
    const std::string command = "node '" + kNodeScript.string() + "' '" + kTestdata.string() + "' 3 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    return ::pclose(pipe) == 0 && !out.empty() ? std::optional(out) : std::nullopt;
}

// Node picks the inputs (those its own parser accepts too) and times them; without node the
// same selection is made here, less that check, and there is nothing to compare with.
const Inputs& inputs() {
    static const Inputs loaded = [] {
        Inputs in;
        if (const auto report = runNode()) {
            const JSONValue result = JSONParser::parse(*report);
            for (const JSONValue& url : *result["inputs"]->arrayValue()) in.urls.push_back(*url.stringValue());
            in.nodeNsPerURL = *result["nsPerURL"]->numberValue();
        } else {
            std::cerr << "node not found: WebURL::parse only\n";
            std::ifstream file(kTestdata, std::ios::binary);
            std::ostringstream text;
            text << file.rdbuf();
            const JSONValue cases = JSONParser::parse(text.str());
            for (const JSONValue& c : *cases.arrayValue()) {
                if (!c.isObject() || !c["base"]->isNull() || c["failure"]) continue;
                const std::string& protocol = *c["protocol"]->stringValue();
                if (protocol == "http:" || protocol == "https:") in.urls.push_back(*c["input"]->stringValue());
            }
        }
        for (const auto& url : in.urls) in.bytes += url.size();
        return in;
    }();
    return loaded;
}

template <class Consume>
void run(benchmark::State& state, Consume consume) {
    const Inputs& in = inputs();
    std::size_t sink = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (const std::string& url : in.urls) sink += consume(WebURL::parse(url));
        benchmark::DoNotOptimize(sink);
    }
    const double elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    const double nsPerURL = elapsed / (static_cast<double>(state.iterations()) * in.urls.size());
    state.SetItemsProcessed(state.iterations() * in.urls.size());
    state.SetBytesProcessed(state.iterations() * in.bytes);
    state.counters["urls"] = static_cast<double>(in.urls.size());
    state.counters["ns_per_url"] = nsPerURL;
    if (in.nodeNsPerURL) {
        state.counters["node_ns_per_url"] = *in.nodeNsPerURL;
        state.counters["speedup"] = *in.nodeNsPerURL / nsPerURL;
    }
}

// Parsing alone, as WebURL::parse is called.
void BM_WebURLParse(benchmark::State& state) {
    run(state, [](const std::optional<WebURL::Parsed>& url) { return url ? url->host.size() : 0; });
}

// Parsing and writing the href, as node's loop reads `href` of each URL.
void BM_WebURLParseHref(benchmark::State& state) {
    run(state, [](const std::optional<WebURL::Parsed>& url) { return url ? url->href().size() : 0; });
}

}  // namespace

BENCHMARK(BM_WebURLParse)->MinTime(2);
BENCHMARK(BM_WebURLParseHref)->MinTime(2);
BENCHMARK_MAIN();
