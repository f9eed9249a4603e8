#include "Morvane/Runtime/Debounce.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Sleep.h"
#include "Morvane/Runtime/Task.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;

TEST(Debounce, TenCallsWithin100msRunOnce500msAfterTheLast) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    Debounce debounce;
    std::vector<long> ranAt;
    for (int i = 0; i < 10; ++i) {
        debounce.schedule(500ms, [&] { ranAt.push_back(loop.now().count()); });
        loop.advance(10ms);
    }
    // The last call came at 90 ms.
    loop.advance(489ms);
    EXPECT_TRUE(ranAt.empty());
    loop.advance(1ms);
    EXPECT_EQ(ranAt, (std::vector<long>{590}));
    loop.advance(10000ms);
    EXPECT_EQ(ranAt.size(), 1u);
}

TEST(Debounce, CancelledBeforeTheDelayEndsRunsNothing) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    Debounce debounce;
    int ran = 0;
    debounce.schedule(500ms, [&] { ++ran; });
    loop.advance(499ms);
    debounce.cancel();
    loop.advance(10000ms);
    EXPECT_EQ(ran, 0);
    debounce.cancel();  // nothing pending: nothing happens
    debounce.schedule(100ms, [&] { ++ran; });
    loop.advance(100ms);
    EXPECT_EQ(ran, 1);
}

Task<void> upload(std::vector<std::string>& log, MainLoop& loop) {
    log.push_back("upload@" + std::to_string(loop.now().count()));
    const bool slept = co_await sleep(300ms);
    log.push_back(std::string(slept ? "done@" : "cut short@") + std::to_string(loop.now().count()));
}

TEST(Debounce, AsynchronousActionIsAwaitedAndSharesTheTasksCancellation) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    Debounce debounce;
    std::vector<std::string> log;
    const auto action = [&] { return upload(log, loop); };
    debounce.schedule(1500ms, action);
    loop.advance(1600ms);               // the upload started at 1500 and waits
    debounce.schedule(1500ms, action);  // cancels the task that is uploading
    loop.advance(3000ms);
    EXPECT_EQ(log, (std::vector<std::string>{"upload@1500", "cut short@1600", "upload@3100", "done@3400"}));
}

}  // namespace
}  // namespace morvane
