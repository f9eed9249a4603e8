// Key derivation and field envelopes beside node's crypto on the same work: PBKDF2 at
// 600000 rounds, and sealing and opening envelopes of 1 KB, 64 KB and 1 MB (base64 and
// UTF-8 included). Node's times come from tools/bench_crypto.js in the same run; each
// benchmark reports the ratio ours/node as the counter "vs_node" (below 1 is faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "Morvane/Crypto/PlannerCrypto.h"
#include "bench/BenchSupport.h"

namespace {

using namespace morvane;

// Milliseconds per operation as node measured them; empty when node is not there.
const std::map<std::string, double>& nodeTimes() {
    static const std::map<std::string, double> times = bench::nodeTimes("bench_crypto.js");
    return times;
}

void compareWithNode(benchmark::State& state, const std::string& name, double seconds) {
    const auto found = nodeTimes().find(name);
    if (found == nodeTimes().end() || state.iterations() == 0) return;
    state.counters["vs_node"] = seconds / state.iterations() * 1e3 / found->second;
}

const SymmetricKey& key() {
    static const SymmetricKey k = *SymmetricKey::fromBytes(std::vector<std::uint8_t>(32, 7));
    return k;
}

std::string fieldText(std::size_t size) {
    std::string text;
    while (text.size() + 3 <= size) text += "x\u00e9";
    text.append(size - text.size(), 'x');
    return text;
}

void BM_PBKDF2(benchmark::State& state) {
    const std::vector<std::uint8_t> salt(16, 1);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(PlannerCrypto::deriveWrappingKey("correct horse", salt, 600000));
    compareWithNode(state, "pbkdf2", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}
BENCHMARK(BM_PBKDF2)->Unit(benchmark::kMillisecond);

void BM_Seal(benchmark::State& state) {
    const std::string text = fieldText(static_cast<std::size_t>(state.range(0)));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(PlannerCrypto::encryptField(text, key()));
    compareWithNode(state, "seal" + std::to_string(state.range(0)),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Seal)->Arg(1024)->Arg(65536)->Arg(1048576)->Unit(benchmark::kMicrosecond);

void BM_Open(benchmark::State& state) {
    const std::string envelope =
        PlannerCrypto::encryptField(fieldText(static_cast<std::size_t>(state.range(0))), key());
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(PlannerCrypto::decryptField(envelope, key()));
    compareWithNode(state, "open" + std::to_string(state.range(0)),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Open)->Arg(1024)->Arg(65536)->Arg(1048576)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
