#include "Morvane/Runtime/MainLoop.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace morvane {
namespace {

using namespace std::chrono_literals;
using Log = std::vector<std::string>;

TEST(MainLoop, PostedWorkRunsFirstInFirstOutAndNeverInline) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    Log log;
    loop.post([&] {
        log.push_back("a");
        loop.post([&] { log.push_back("a's follow-up"); });
        log.push_back("a ends");
    });
    loop.post([&] { log.push_back("b"); });
    EXPECT_TRUE(log.empty());
    loop.runUntilIdle();
    EXPECT_EQ(log, (Log{"a", "a ends", "b", "a's follow-up"}));
}

TEST(MainLoop, TimersRunInDueThenScheduleOrderWithPostedWorkDrainedBetween) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    Log log;
    const auto timer = [&](std::string name) {
        return [&log, &loop, name] {
            log.push_back(name + "@" + std::to_string(loop.now().count()));
            loop.post([&log, name] { log.push_back(name + " posted"); });
        };
    };
    loop.after(30ms, timer("c"));
    loop.after(10ms, timer("a1"));
    loop.after(20ms, timer("b"));
    loop.after(10ms, timer("a2"));
    loop.post([&] { log.push_back("posted first"); });
    loop.advance(25ms);
    EXPECT_EQ(loop.now(), 25ms);
    EXPECT_EQ(log, (Log{"posted first", "a1@10", "a1 posted", "a2@10", "a2 posted", "b@20", "b posted"}));
    loop.advance(5ms);
    EXPECT_EQ(log.back(), "c posted");
}

TEST(MainLoop, TimersScheduledWhileAdvancingRunWhenTheyFallDue) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    std::vector<long> ranAt;
    loop.after(100ms, [&] {
        ranAt.push_back(loop.now().count());
        loop.after(50ms, [&] { ranAt.push_back(loop.now().count()); });
        loop.after(500ms, [&] { ranAt.push_back(loop.now().count()); });
    });
    loop.advance(200ms);
    EXPECT_EQ(ranAt, (std::vector<long>{100, 150}));
    EXPECT_EQ(loop.now(), 200ms);
    loop.runUntilIdle();  // never moves the clock
    EXPECT_EQ(ranAt.size(), 2u);
}

TEST(MainLoop, RepeatingTimerRunsEveryIntervalUntilCancelled) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    std::vector<long> ranAt;
    TimerId every{};
    every = loop.every(100ms, [&] {
        ranAt.push_back(loop.now().count());
        if (ranAt.size() == 4) loop.cancel(every);
    });
    loop.advance(350ms);
    EXPECT_EQ(ranAt, (std::vector<long>{100, 200, 300}));
    loop.advance(1000ms);
    EXPECT_EQ(ranAt, (std::vector<long>{100, 200, 300, 400}));
}

// Work that throws fails alone: its exception goes to the unobserved-failure handler, once,
// and the loop, a repeating timer whose work threw, and everything queued behind them go on.
TEST(MainLoop, WorkThatThrowsIsReportedOnceAndTheLoopGoesOn) {
    Log failures;
    const auto record = [&](std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::runtime_error& error) {
            failures.push_back(error.what());
        } catch (...) {
            failures.push_back("not an exception");
        }
    };
    {
        MainLoop loop(MainLoop::Clock::virtualTime);
        loop.setUnobservedFailureHandler(record);
        Log log;
        int ticks = 0;
        const TimerId every = loop.every(10ms, [&] {
            ++ticks;
            log.push_back("tick " + std::to_string(ticks));
            if (ticks % 2 == 1) throw std::runtime_error("tick " + std::to_string(ticks));
        });
        loop.post([&] { throw std::runtime_error("posted"); });
        loop.post([&] { log.push_back("after posted"); });
        loop.after(5ms, [] { throw 42; });
        loop.after(35ms, [&] { loop.cancel(every); });
        loop.advance(100ms);
        EXPECT_EQ(log, (Log{"after posted", "tick 1", "tick 2", "tick 3"}));
        EXPECT_EQ(failures, (Log{"posted", "not an exception", "tick 1", "tick 3"}));
    }
    failures.clear();
    {
        MainLoop loop(MainLoop::Clock::real);
        loop.setUnobservedFailureHandler(record);
        bool ran = false;
        loop.post([] { throw std::runtime_error("real"); });
        loop.post([&] { ran = true; });
        loop.after(1ms, [] { throw std::runtime_error("timer"); });
        loop.after(2ms, [&] { loop.stop(); });
        loop.run();
        EXPECT_TRUE(ran);
        EXPECT_EQ(failures, (Log{"real", "timer"}));
    }
}

// A handler that throws itself does not stop the loop either.
TEST(MainLoop, AFailingHandlerDoesNotStopTheLoop) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    Log log;
    loop.setUnobservedFailureHandler([](std::exception_ptr) { throw std::logic_error("handler"); });
    loop.post([] { throw std::runtime_error("work"); });
    loop.post([&] { log.push_back("next"); });
    testing::internal::CaptureStderr();
    loop.runUntilIdle();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("handler"), std::string::npos);
    EXPECT_EQ(log, (Log{"next"}));
}

TEST(MainLoop, CancelledTimerNeverRuns) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    Log log;
    const TimerId early = loop.after(10ms, [&] { log.push_back("early"); });
    loop.cancel(early);

    // Due at the same instant: the first cancels the second, and a repeating one.
    TimerId second{};
    TimerId repeating{};
    loop.after(100ms, [&] {
        log.push_back("first");
        loop.cancel(second);
        loop.cancel(repeating);
    });
    second = loop.after(100ms, [&] { log.push_back("second"); });
    repeating = loop.every(50ms, [&] { log.push_back("repeating@" + std::to_string(loop.now().count())); });

    loop.advance(1000ms);
    EXPECT_EQ(log, (Log{"repeating@50", "first"}));
}

TEST(MainLoop, TimerIdsAreNeverReused) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    int ran = 0;
    const TimerId old = loop.after(10ms, [] {});
    loop.cancel(old);
    const TimerId fresh = loop.after(10ms, [&] { ++ran; });
    EXPECT_NE(old, fresh);
    loop.cancel(old);  // stale: leaves the fresh timer alone
    loop.advance(10ms);
    loop.cancel(fresh);  // already ran: nothing to do
    EXPECT_EQ(ran, 1);
}

TEST(MainLoop, WorkFromOtherThreadsRunsOnTheLoopThreadInOrder) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    std::vector<int> order;
    bool allOnLoop = true;
    bool currentElsewhere = true;
    std::thread other([&] {
        currentElsewhere = loop.isCurrent();
        for (int i = 0; i < 1000; ++i) {
            loop.postFromAnyThread([&, i] {
                order.push_back(i);
                allOnLoop = allOnLoop && loop.isCurrent();
            });
        }
    });
    other.join();
    EXPECT_TRUE(order.empty());
    loop.runUntilIdle();
    ASSERT_EQ(order.size(), 1000u);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(order[i], i);
    EXPECT_TRUE(allOnLoop);
    EXPECT_FALSE(currentElsewhere);
    EXPECT_TRUE(loop.isCurrent());
}

TEST(MainLoop, RealClockRunsTimersAndOtherThreadsUntilStopped) {
    MainLoop loop(MainLoop::Clock::real);
    Log log;
    std::thread other;
    loop.after(5ms, [&] {
        log.push_back("timer");
        other = std::thread([&] {
            loop.postFromAnyThread([&] { log.push_back("from thread"); });
            loop.stop();
        });
    });
    loop.post([&] { log.push_back("posted"); });
    loop.run();
    other.join();
    loop.runUntilIdle();
    EXPECT_EQ(log, (Log{"posted", "timer", "from thread"}));
    EXPECT_GE(loop.now(), 5ms);
}

}  // namespace
}  // namespace morvane
