#include "Morvane/Runtime/Offload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Task.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;

struct Threads {
    std::thread::id work;
    std::thread::id resumed;
};

Task<std::string> derive(Threads& threads, std::string secret) {
    auto work = [&threads, secret] {
        threads.work = std::this_thread::get_id();
        return secret + " derived";
    };
    std::string key = co_await offload(std::move(work));
    threads.resumed = std::this_thread::get_id();
    co_return key;
}

Task<void> deriveInto(Threads& threads, std::string& result) {
    result = co_await derive(threads, "secret");
}

TEST(Offload, RunsOnAWorkerAndReturnsItsValueOnTheLoopThread) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    Threads threads;
    std::string result;
    spawn(deriveInto(threads, result));
    loop.runUntilIdle();  // waits for the worker
    EXPECT_EQ(result, "secret derived");
    EXPECT_NE(threads.work, std::this_thread::get_id());
    EXPECT_EQ(threads.resumed, std::this_thread::get_id());
    EXPECT_EQ(loop.now(), 0ms);
}

struct KeyDerivationError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Task<void> deriveFailing(Threads& threads, std::string& caught) {
    auto work = [&threads]() -> int {
        threads.work = std::this_thread::get_id();
        throw KeyDerivationError("wrong secret");
    };
    try {
        co_await offload(std::move(work));
    } catch (const KeyDerivationError& error) {
        threads.resumed = std::this_thread::get_id();
        caught = error.what();
    }
}

TEST(Offload, RethrowsItsFailureOnTheLoopThread) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    Threads threads;
    std::string caught;
    spawn(deriveFailing(threads, caught));
    loop.runUntilIdle();
    EXPECT_EQ(caught, "wrong secret");
    EXPECT_NE(threads.work, std::this_thread::get_id());
    EXPECT_EQ(threads.resumed, std::this_thread::get_id());
}

Task<void> square(std::vector<int>& results, int value) {
    auto work = [value] {
        std::this_thread::sleep_for(std::chrono::milliseconds(value % 3));
        return value * value;
    };
    const int result = co_await offload(std::move(work));
    results.push_back(result);
}

TEST(Offload, SeveralCallsEachResumeTheirOwnTask) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    std::vector<int> results;
    for (int i = 1; i <= 8; ++i) spawn(square(results, i));
    loop.advance(0ms);  // like runUntilIdle, waits for every worker
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, (std::vector<int>{1, 4, 9, 16, 25, 36, 49, 64}));
}

}  // namespace
}  // namespace morvane
