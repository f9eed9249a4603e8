/*
 * Pins down when polling, debouncing, chaining and sleeping finish on a virtual clock. Small
 * coroutines append what happened, stamped with the loop's time, to a Steps log; a test spawns or
 * schedules them, moves the clock with advance, and compares the whole log, so an extra or missing
 * step fails as well as a late one. After a cancel, runUntilIdle lets the coroutine finish without
 * moving time on.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Morvane/Runtime/Debounce.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/PollUntil.h"
#include "Morvane/Runtime/SerialChain.h"
#include "Morvane/Runtime/Sleep.h"
#include "Morvane/Runtime/Task.h"

// The timing the shell's features are built from, on the tests' virtual loop: every case
// takes no wall time, however many virtual seconds it spans.
namespace talvor {
namespace {

using namespace std::chrono_literals;
using morvane::MainLoop;
using morvane::Task;
using Steps = std::vector<std::string>;

// The stamp is in milliseconds of virtual time, as in "ran@2900".
std::string at(MainLoop& loop, const std::string& what) {
    return what + "@" + std::to_string(loop.now().count());
}

// The loop and log are held by reference across suspensions, so both must outlive the coroutine.
Task<void> poll(MainLoop& loop, Steps& log, MainLoop::Duration turnsTrue) {
    auto condition = [&loop, turnsTrue] { return loop.now() >= turnsTrue; };
    const bool held = co_await morvane::pollUntil(condition, 200ms, 20s);
    log.push_back(at(loop, held ? "true" : "false"));
}

TEST(ShellTimeline, PollingEvery200msFor20sEndsAtTheFirstTickAfterTheConditionHolds) {
    struct Case {
        MainLoop::Duration turnsTrue;
        std::string expected;
    };
    const Case cases[] = {
        {0ms, "true@0"},           // tested at once
        {1300ms, "true@1400"},     // the first tick after it turned true
        {1400ms, "true@1400"},     // exactly on a tick
        {19900ms, "true@20000"},   // the last test, at the limit
        {20001ms, "false@20000"},  // never in time
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const auto started = std::chrono::steady_clock::now();
        MainLoop loop(MainLoop::Clock::virtualTime);
        Steps log;
        morvane::spawn(poll(loop, log, c.turnsTrue));
        // Runs well past the 20 s limit, so a poll that failed to stop there would be stamped
        // later than 20000.
        loop.advance(60s);
        EXPECT_EQ(log, Steps{c.expected});
        EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    }
}

TEST(ShellTimeline, ACancelledPollEndsAtOnceWithItsLastTest) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    Steps log;
    const auto polling = morvane::spawn(poll(loop, log, 1h));
    loop.advance(1000ms);
    // The condition would hold only after an hour, so false at 1000 shows that the cancel ended
    // the wait.
    polling.cancel();
    loop.runUntilIdle();
    EXPECT_EQ(log, Steps{"false@1000"});
}

TEST(ShellTimeline, ADebounceHitThreeTimesWithin1500msRunsOnce1500msAfterTheLast) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    morvane::Debounce debounce;
    Steps log;
    for (const auto hitAt : {0ms, 700ms, 1400ms}) {
        // Advances by the difference from the present, putting the hits at 0, 700 and 1400. Each
        // replaces the pending run, leaving one at 1400 + 1500 = 2900.
        loop.advance(hitAt - loop.now());
        debounce.schedule(1500ms, [&] { log.push_back(at(loop, "ran")); });
    }
    loop.advance(10s);
    EXPECT_EQ(log, Steps{"ran@2900"});
}

// The name is taken by value, so the coroutine keeps its own copy while it sleeps.
Task<int> step(MainLoop& loop, Steps& log, std::string name, MainLoop::Duration takes) {
    log.push_back(at(loop, name + " starts"));
    co_await morvane::sleep(takes);
    log.push_back(at(loop, name + " ends"));
    co_return 0;
}

TEST(ShellTimeline, ChainedTasksRunOneAfterAnotherInTheOrderTheyWereStarted) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    morvane::SerialChain chain;
    Steps log;
    // The later entries are quicker; each still waits for the one before it.
    struct Entry {
        const char* name;
        MainLoop::Duration takes;
    };
    for (const Entry entry : {Entry{"a", 300ms}, Entry{"b", 100ms}, Entry{"c", 0ms}}) {
        // entry is captured by value because b and c start only during advance, when the loop
        // variable is gone.
        auto work = [&loop, &log, entry] { return step(loop, log, entry.name, entry.takes); };
        chain.append(std::move(work));
    }
    loop.advance(1s);
    EXPECT_EQ(log, (Steps{"a starts@0", "a ends@300", "b starts@300", "b ends@400", "c starts@400", "c ends@400"}));
}

Task<void> nap(MainLoop& loop, Steps& log) {
    // sleep yields true when its time ran out and false when it was cancelled, here 250 ms into an
    // hour.
    const bool slept = co_await morvane::sleep(1h);
    log.push_back(at(loop, slept ? "slept" : "woken"));
}

TEST(ShellTimeline, ACancelledSleepEndsAtOnce) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    Steps log;
    const auto napping = morvane::spawn(nap(loop, log));
    loop.advance(250ms);
    napping.cancel();
    loop.runUntilIdle();
    EXPECT_EQ(log, Steps{"woken@250"});
}

}  // namespace
}  // namespace talvor
