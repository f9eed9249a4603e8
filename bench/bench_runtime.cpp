// The main loop's two hot paths, a million times each: posted work items (all posted, then
// run; and one after another, each posting the next), and coroutine resumptions by the loop.
// Each benchmark reports ns per item ("each").
//
// A resumption here is a task suspending and the loop resuming it on a later turn: the path
// every awaited event, finished task and cancelled sleep takes (the loop posts the coroutine).
// For context, three other waits are measured too: a one-shot event completed by posted work
// (the shape of a wrapped callback), a zero-length sleep (a timer), and a child task awaited
// inline (a call, no loop turn).

#include <benchmark/benchmark.h>

#include <coroutine>
#include <cstdint>

#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/OneShotEvent.h"
#include "Morvane/Runtime/Sleep.h"
#include "Morvane/Runtime/Task.h"

namespace {

using namespace morvane;
using namespace std::chrono_literals;

constexpr std::int64_t kCount = 1'000'000;

void reportEach(benchmark::State& state) {
    state.counters["each"] = benchmark::Counter(static_cast<double>(state.iterations() * kCount),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PostedWork(benchmark::State& state) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    std::int64_t ran = 0;
    for (auto _ : state) {
        for (std::int64_t i = 0; i < kCount; ++i) loop.post([&ran] { ++ran; });
        loop.runUntilIdle();
    }
    benchmark::DoNotOptimize(ran);
    reportEach(state);
}
BENCHMARK(BM_PostedWork)->Unit(benchmark::kMillisecond);

// Each item posts the next, so the queue holds one item at a time, as in the resumption below.
struct PostChain {
    MainLoop& loop;
    std::int64_t ran = 0;
    void step() {
        if (++ran % kCount != 0) loop.post([this] { step(); });
    }
};

void BM_PostedWorkChain(benchmark::State& state) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    PostChain chain{loop};
    for (auto _ : state) {
        loop.post([&chain] { chain.step(); });
        loop.runUntilIdle();
    }
    benchmark::DoNotOptimize(chain.ran);
    reportEach(state);
}
BENCHMARK(BM_PostedWorkChain)->Unit(benchmark::kMillisecond);

// Suspends the task and has the loop resume it on a later turn.
struct NextTurn {
    MainLoop& loop;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting) const {
        loop.post([awaiting] { awaiting.resume(); });
    }
    void await_resume() const noexcept {}
};

Task<void> resumedByTheLoop(MainLoop& loop, std::int64_t& resumed) {
    for (std::int64_t i = 0; i < kCount; ++i) {
        co_await NextTurn(loop);
        ++resumed;
    }
}

void BM_CoroutineResumption(benchmark::State& state) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    std::int64_t resumed = 0;
    for (auto _ : state) {
        spawn(resumedByTheLoop(loop, resumed));
        loop.runUntilIdle();
    }
    benchmark::DoNotOptimize(resumed);
    reportEach(state);
}
BENCHMARK(BM_CoroutineResumption)->Unit(benchmark::kMillisecond);

Task<void> awaitsEvents(MainLoop& loop, std::int64_t& resumed) {
    for (std::int64_t i = 0; i < kCount; ++i) {
        OneShotEvent<> event;
        loop.post([event] { event.complete(); });
        co_await event;
        ++resumed;
    }
}

void BM_OneShotEventResumption(benchmark::State& state) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    std::int64_t resumed = 0;
    for (auto _ : state) {
        spawn(awaitsEvents(loop, resumed));
        loop.runUntilIdle();
    }
    benchmark::DoNotOptimize(resumed);
    reportEach(state);
}
BENCHMARK(BM_OneShotEventResumption)->Unit(benchmark::kMillisecond);

Task<void> sleepsZero(std::int64_t& resumed) {
    for (std::int64_t i = 0; i < kCount; ++i) {
        const bool slept = co_await sleep(0ms);
        resumed += slept ? 1 : 0;
    }
}

void BM_ZeroSleepResumption(benchmark::State& state) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    std::int64_t resumed = 0;
    for (auto _ : state) {
        spawn(sleepsZero(resumed));
        loop.runUntilIdle();
    }
    benchmark::DoNotOptimize(resumed);
    reportEach(state);
}
BENCHMARK(BM_ZeroSleepResumption)->Unit(benchmark::kMillisecond);

Task<std::int64_t> child(std::int64_t value) {
    co_return value + 1;
}

Task<void> awaitsChildren(std::int64_t& sum) {
    for (std::int64_t i = 0; i < kCount; ++i) sum += co_await child(i);
}

void BM_ChildTaskAwait(benchmark::State& state) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    std::int64_t sum = 0;
    for (auto _ : state) {
        spawn(awaitsChildren(sum));
        loop.runUntilIdle();
    }
    benchmark::DoNotOptimize(sum);
    reportEach(state);
}
BENCHMARK(BM_ChildTaskAwait)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
