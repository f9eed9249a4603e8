#include "Morvane/Runtime/Task.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/OneShotEvent.h"
#include "Morvane/Runtime/Sleep.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;
using Log = std::vector<std::string>;

Task<void> note(Log& log, std::string name) {
    log.push_back(name);
    co_return;
}

Task<int> sleepyValue(MainLoop::Duration delay, int value) {
    co_await sleep(delay);
    co_return value;
}

Task<int> failing(MainLoop::Duration delay) {
    if (delay > 0ms) co_await sleep(delay);
    throw std::runtime_error("disk full");
}

TEST(Task, SpawnedTasksStartOnALaterTurnInSpawnOrder) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    Log log;
    spawn(note(log, "first"));
    loop.post([&] { log.push_back("posted between"); });
    spawn(note(log, "second"));
    log.push_back("spawner goes on");
    loop.runUntilIdle();
    EXPECT_EQ(log, (Log{"spawner goes on", "first", "posted between", "second"}));
}

Task<void> sleeper(MainLoop& loop, int times, MainLoop::Duration each, MainLoop::Duration& endedAt) {
    for (int i = 0; i < times; ++i) co_await sleep(each);
    endedAt = loop.now();
}

TEST(Task, TwentyFiveSleepsOf200msEndAtExactly5000msOfVirtualTime) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    MainLoop::Duration endedAt{-1};
    const auto handle = spawn(sleeper(loop, 25, 200ms, endedAt));
    loop.advance(4999ms);
    EXPECT_FALSE(handle.isDone());
    loop.advance(1ms);
    EXPECT_TRUE(handle.isDone());
    EXPECT_EQ(endedAt, 5000ms);
}

Task<void> awaitsChild(Log& log) {
    log.push_back("parent awaits");
    const int value = co_await sleepyValue(100ms, 7);
    log.push_back("parent got " + std::to_string(value));
}

TEST(Task, AwaitedChildRunsInlineAndItsParentGoesOnWithNothingInBetween) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    Log log;
    spawn(awaitsChild(log));
    loop.runUntilIdle();  // the child's sleep is scheduled first
    loop.after(100ms, [&] {
        log.push_back("timer at the same instant");
        loop.post([&] { log.push_back("timer's posted work"); });
    });
    loop.advance(100ms);
    EXPECT_EQ(log, (Log{"parent awaits", "parent got 7", "timer at the same instant", "timer's posted work"}));
}

Task<void> catches(Log& log, Task<int> child) {
    try {
        co_await std::move(child);
        log.push_back("no failure");
    } catch (const std::runtime_error& error) {
        log.push_back(std::string("caught ") + error.what());
    }
}

TEST(Task, FailureReachesWhoeverAwaits) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    Log log;
    spawn(catches(log, failing(0ms)));
    spawn(catches(log, failing(50ms)));
    loop.advance(50ms);
    EXPECT_EQ(log, (Log{"caught disk full", "caught disk full"}));
}

Task<void> awaitsHandle(Log& log, std::string name, TaskHandle<int> handle) {
    try {
        const int value = co_await handle;
        log.push_back(name + " got " + std::to_string(value));
    } catch (const std::runtime_error& error) {
        log.push_back(name + " caught " + error.what());
    }
}

TEST(Task, HandleGivesEveryAwaiterTheValueOrTheFailure) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    Log log;
    const auto value = spawn(sleepyValue(100ms, 42));
    const auto failure = spawn(failing(100ms));
    spawn(awaitsHandle(log, "a", value));
    spawn(awaitsHandle(log, "b", value));
    spawn(awaitsHandle(log, "c", failure));
    loop.advance(100ms);
    EXPECT_EQ(log, (Log{"a got 42", "b got 42", "c caught disk full"}));
    spawn(awaitsHandle(log, "late", value));  // already finished
    loop.runUntilIdle();
    EXPECT_EQ(log.back(), "late got 42");
}

TEST(Task, FailureThatNobodyAwaitsIsReported) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    std::vector<std::string> reports;
    loop.setUnobservedFailureHandler([&](std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            reports.push_back(error.what());
        }
    });
    Log log;
    spawn(failing(0ms));                       // no handle kept
    const auto awaited = spawn(failing(0ms));  // awaited: not reported
    spawn(awaitsHandle(log, "a", awaited));
    std::optional<TaskHandle<int>> kept = spawn(failing(0ms));  // kept, never awaited
    loop.runUntilIdle();
    EXPECT_EQ(reports, (std::vector<std::string>{"disk full"}));
    kept.reset();
    EXPECT_EQ(reports, (std::vector<std::string>{"disk full", "disk full"}));
    EXPECT_EQ(log, (Log{"a caught disk full"}));
}

Task<void> sleepsAndNotes(Log& log, MainLoop& loop) {
    const bool first = co_await sleep(1000ms);
    log.push_back(std::string(first ? "slept" : "woken as cancelled") + "@" + std::to_string(loop.now().count()));
    const bool second = co_await sleep(1000ms);
    log.push_back(std::string(second ? "slept" : "cancelled") + "@" + std::to_string(loop.now().count()));
}

TEST(Task, CancellingASleepingTaskWakesItAsCancelled) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    Log log;
    const auto handle = spawn(sleepsAndNotes(log, loop));
    loop.advance(300ms);
    handle.cancel();
    EXPECT_TRUE(log.empty());  // woken on a later turn, not inside cancel()
    loop.runUntilIdle();
    EXPECT_EQ(log, (Log{"woken as cancelled@300", "cancelled@300"}));
    EXPECT_TRUE(handle.isDone());
}

TEST(Task, CancellingBeforeTheStartMakesEverySleepEndAtOnce) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    Log log;
    const auto handle = spawn(sleepsAndNotes(log, loop));
    handle.cancel();
    loop.runUntilIdle();
    EXPECT_EQ(log, (Log{"woken as cancelled@0", "cancelled@0"}));
}

TEST(Task, CancellingAFinishedTaskDoesNothing) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    Log log;
    const auto value = spawn(sleepyValue(10ms, 5));
    loop.advance(10ms);
    ASSERT_TRUE(value.isDone());
    value.cancel();
    spawn(awaitsHandle(log, "a", value));
    loop.runUntilIdle();
    EXPECT_EQ(log, (Log{"a got 5"}));
}

Task<void> awaitsEventThenSleeps(Log& log, OneShotEvent<std::string> event) {
    const std::string text = co_await event;
    const bool slept = co_await sleep(100ms);
    log.push_back(text + (slept ? " slept" : " cancelled"));
}

TEST(Task, CancellingDoesNotInterruptAnAwaitedEvent) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    Log log;
    OneShotEvent<std::string> event;
    const auto handle = spawn(awaitsEventThenSleeps(log, event));
    loop.runUntilIdle();
    handle.cancel();
    loop.advance(1000ms);
    EXPECT_TRUE(log.empty());
    event.complete("answer");
    loop.runUntilIdle();
    EXPECT_EQ(log, (Log{"answer cancelled"}));
}

Task<int> immediate(int value) {
    co_return value;
}

Task<void> manyImmediateAwaits(long& sum) {
    for (int i = 0; i < 200000; ++i) sum += co_await immediate(i % 3);
    // After a real suspension the parent is resumed from its child's end; more immediate
    // awaits from there must not pile up on the stack either.
    sum += co_await sleepyValue(1ms, 1000);
    for (int i = 0; i < 200000; ++i) sum += co_await immediate(i % 3);
}

TEST(Task, LongRunsOfAwaitsThatFinishAtOnceDoNotDeepenTheStack) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    long sum = 0;
    spawn(manyImmediateAwaits(sum));
    loop.advance(1ms);
    EXPECT_EQ(sum, 2 * 199999 + 1000);
}

Task<void> orderWorker(Log& log, std::string name, MainLoop::Duration delay) {
    log.push_back(name + " starts");
    co_await sleep(delay);
    log.push_back(name + " wakes");
}

TEST(Task, InterleavedTasksAndTimersRunInTheDocumentedOrder) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    Log log;
    loop.after(100ms, [&] {
        log.push_back("timer T");
        spawn(note(log, "task spawned by T"));
    });
    spawn(orderWorker(log, "A", 100ms));  // its sleep is scheduled after T: wakes after T
    spawn(orderWorker(log, "B", 50ms));
    loop.post([&] { log.push_back("posted P"); });
    loop.advance(100ms);
    EXPECT_EQ(log, (Log{"A starts", "B starts", "posted P", "B wakes", "timer T", "task spawned by T", "A wakes"}));
}

}  // namespace
}  // namespace morvane
