#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Offload.h"
#include "Morvane/Runtime/Sleep.h"
#include "Morvane/Runtime/Task.h"

// A small program on the real clock. Only the order is asserted, never how long anything took.
namespace morvane {
namespace {

using namespace std::chrono_literals;
using Log = std::vector<std::string>;

Task<int> fetch(Log& log, int page) {
    auto work = [page] { return page * 10; };
    const int value = co_await offload(std::move(work));
    log.push_back("fetched " + std::to_string(page));
    co_return value;
}

Task<void> poller(Log& log, int& total) {
    for (int page = 1; page <= 3; ++page) {
        total += co_await fetch(log, page);
        co_await sleep(2ms);
    }
    log.push_back("poller done");
}

Task<void> ticker(Log& log) {
    co_await sleep(1ms);
    log.push_back("tick");
}

Task<void> program(MainLoop& loop, Log& log, int& total) {
    const auto polling = spawn(poller(log, total));
    const auto ticking = spawn(ticker(log));
    co_await ticking;
    co_await polling;
    log.push_back("all done on the loop thread: " + std::string(loop.isCurrent() ? "yes" : "no"));
    loop.stop();
}

TEST(RealClock, TasksSleepsAndOffloadedCallsRunToCompletion) {
    MainLoop loop(MainLoop::Clock::real);
    Log log;
    int total = 0;
    spawn(program(loop, log, total));
    loop.run();
    EXPECT_EQ(total, 60);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "all done on the loop thread: yes");
    // The tick can fall anywhere among the fetches; the poller's own steps keep their order.
    Log pollerSteps;
    for (const std::string& line : log) {
        if (line != "tick") pollerSteps.push_back(line);
    }
    EXPECT_EQ(pollerSteps,
              (Log{"fetched 1", "fetched 2", "fetched 3", "poller done", "all done on the loop thread: yes"}));
    EXPECT_EQ(std::count(log.begin(), log.end(), "tick"), 1);
}

}  // namespace
}  // namespace morvane
