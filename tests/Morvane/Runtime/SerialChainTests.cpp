#include "Morvane/Runtime/SerialChain.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Sleep.h"
#include "Morvane/Runtime/Task.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;
using Log = std::vector<std::string>;

Task<void> step(Log& log, MainLoop& loop, std::string name, MainLoop::Duration wait) {
    log.push_back(name + " starts@" + std::to_string(loop.now().count()));
    co_await sleep(wait);
    log.push_back(name + " ends@" + std::to_string(loop.now().count()));
}

Task<bool> decide(Log& log, MainLoop& loop) {
    log.push_back("decide@" + std::to_string(loop.now().count()));
    co_return true;
}

Task<void> failingStep(Log& log) {
    log.push_back("failing step");
    throw std::runtime_error("commit refused");
    co_return;
}

Task<void> awaitResult(Log& log, TaskHandle<bool> handle) {
    const bool value = co_await handle;
    log.push_back(std::string("result ") + (value ? "true" : "false"));
}

TEST(SerialChain, EntriesRunOneAfterAnotherAcrossTheirWaits) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    SerialChain chain;
    Log log;
    chain.append([&] { return step(log, loop, "flush", 300ms); });
    chain.append([&] { return step(log, loop, "apply", 100ms); });
    const TaskHandle<bool> decided = chain.append([&] { return decide(log, loop); });
    spawn(awaitResult(log, decided));
    log.push_back("appending never waits");
    loop.advance(250ms);
    chain.append([&] { return step(log, loop, "late flush", 0ms); });
    loop.advance(1000ms);
    EXPECT_EQ(log,
              (Log{"appending never waits", "flush starts@0", "flush ends@300", "apply starts@300", "apply ends@400",
                   "decide@400", "result true", "late flush starts@400", "late flush ends@400"}));
}

TEST(SerialChain, AFailedEntryDoesNotStopTheChain) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    loop.setUnobservedFailureHandler([](std::exception_ptr) {});
    SerialChain chain;
    Log log;
    chain.append([&] { return failingStep(log); });
    chain.append([&] { return step(log, loop, "next", 0ms); });
    loop.runUntilIdle();
    EXPECT_EQ(log, (Log{"failing step", "next starts@0", "next ends@0"}));
}

Task<void> nothing() {
    co_return;
}

struct Engine {};

TEST(SerialChain, WorkIsCalledOnlyWhenItsTurnComes) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    SerialChain chain;
    Log log;
    auto engine = std::make_shared<Engine>();
    int skipped = 0;
    chain.append([&] { return step(log, loop, "flush", 100ms); });
    chain.append([&, weak = std::weak_ptr<Engine>(engine)]() -> Task<void> {
        if (weak.lock()) return step(log, loop, "apply", 0ms);
        ++skipped;
        return nothing();
    });
    loop.advance(50ms);
    engine.reset();
    loop.advance(100ms);
    EXPECT_EQ(log, (Log{"flush starts@0", "flush ends@100"}));
    EXPECT_EQ(skipped, 1);
}

}  // namespace
}  // namespace morvane
