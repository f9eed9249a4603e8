// The timer's sounds at 48 kHz: each focus loop and the compressed alarm. A loop is made when
// the student picks a sound, so each should take well under 100 ms. No peer library makes
// these sounds; the figures stand alone.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "Morvane/Logic/Timer/TimerSounds/TimerSounds.h"

namespace {

using namespace morvane;

void focusLoop(benchmark::State& state, const char* sound) {
    std::mt19937_64 engine(42);
    const auto random = [&] { return double(engine() >> 11) * 0x1.0p-53; };
    for (auto _ : state) {
        auto samples = TimerSounds::focusLoop(sound, 48000, random);
        benchmark::DoNotOptimize(samples.data());
    }
}
BENCHMARK_CAPTURE(focusLoop, brown, "brown")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(focusLoop, rain, "rain")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(focusLoop, waves, "waves")->Unit(benchmark::kMillisecond);

void alarmCycles(benchmark::State& state) {
    for (auto _ : state) {
        auto cycles = TimerSounds::alarmCycles(48000);
        benchmark::DoNotOptimize(cycles.loop.data());
    }
}
BENCHMARK(alarmCycles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
