/*
 * Checks that pending coroutines, timers, callbacks and a worker job are freed without doing their
 * work once what drives them goes away. Each test starts work that carries copies of one token,
 * tears down either the loop or an owner object, then reads the counter and the token's use count.
 * Both are declared outside what is torn down, so they can still be read afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

#include "Morvane/Runtime/Debounce.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Offload.h"
#include "Morvane/Runtime/OneShotEvent.h"
#include "Morvane/Runtime/SerialChain.h"
#include "Morvane/Runtime/Sleep.h"
#include "Morvane/Runtime/Task.h"

// Every piece of pending work holds a copy of `token`: when its use count is back to one,
// everything was freed. `ran` counts work that ran when it should not have.
namespace morvane {
namespace {

using namespace std::chrono_literals;
using Token = std::shared_ptr<int>;

// A coroutine copies its by-value parameters into its frame, so the unnamed token is held until
// the frame is destroyed.
Task<void> sleepsLong(Token /*held*/, int& ran) {
    co_await sleep(1h);
    ++ran;
}

Task<void> awaitsEvent(Token /*held*/, int& ran, OneShotEvent<> event) {
    co_await event;
    ++ran;
}

Task<void> awaitsTask(Token /*held*/, int& ran, TaskHandle<void> other) {
    co_await other;
    ++ran;
}

Task<void> awaitsChild(Token token, int& ran) {
    co_await sleepsLong(token, ran);
    ++ran;
}

Task<void> offloadsSlowly(Token token, int& ran) {
    auto work = [token] {
        std::this_thread::sleep_for(20ms);
        return 1;
    };
    co_await offload(std::move(work));
    ++ran;
}

Task<void> counts(Token /*held*/, int& ran) {
    ++ran;
    co_return;
}

TEST(Teardown, DestroyingTheLoopFreesPendingWorkAndRunsNothing) {
    const Token token = std::make_shared<int>();
    int ran = 0;
    OneShotEvent<> never;
    {
        MainLoop loop(MainLoop::Clock::real);
        spawn(sleepsLong(token, ran));
        spawn(awaitsEvent(token, ran, never));
        const auto longTask = spawn(sleepsLong(token, ran));
        spawn(awaitsTask(token, ran, longTask));
        spawn(awaitsChild(token, ran));
        spawn(offloadsSlowly(token, ran));
        // Its place in the queue matters: the coroutines above are entered and suspend before the
        // stop, while the work queued below is still waiting at teardown.
        loop.post([&loop] { loop.stop(); });
        spawn(counts(token, ran));  // never starts
        loop.post([token, &ran] { ++ran; });
        loop.after(1h, [token, &ran] { ++ran; });
        loop.every(1h, [token, &ran] { ++ran; });
        loop.run();  // starts the tasks, then stops with the worker still busy
        EXPECT_EQ(ran, 0);
    }
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_TRUE(never.complete());  // its awaiter is gone: nothing to resume
}

struct Owner : std::enable_shared_from_this<Owner> {
    explicit Owner(int& ran) : ran(ran) {}
    int& ran;
    Debounce save;
    SerialChain chain;
};

Task<void> holdsWeakly(Token /*held*/, std::weak_ptr<Owner> weak, MainLoop::Duration wait) {
    co_await sleep(wait);
    if (const auto owner = weak.lock()) ++owner->ran;
}

Task<void> nothing() {
    co_return;
}

TEST(Teardown, DestroyingAnOwnerThatTasksHoldWeaklyRunsNothingAndFreesEverything) {
    const Token token = std::make_shared<int>();
    int ran = 0;
    MainLoop loop(MainLoop::Clock::virtualTime);
    auto owner = std::make_shared<Owner>(ran);
    const std::weak_ptr<Owner> weak = owner;
    // A strong capture would let the owner keep itself alive through its own Debounce.
    owner->save.schedule(500ms, [token, weak] {
        if (const auto alive = weak.lock()) ++alive->ran;
    });
    owner->chain.append([token, weak] { return holdsWeakly(token, weak, 300ms); });
    owner->chain.append([token, weak] { return weak.expired() ? nothing() : holdsWeakly(token, weak, 0ms); });
    spawn(holdsWeakly(token, weak, 200ms));
    loop.after(100ms, [token, weak] {
        if (const auto alive = weak.lock()) ++alive->ran;
    });
    loop.advance(50ms);
    // The owner goes at 50ms, with work due at 100, 200, 300 and 500ms; advancing 10s passes all
    // those times. The loop still exists at the checks, so its destruction can't be what freed the
    // tokens.
    owner.reset();
    loop.advance(10s);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(token.use_count(), 1);
}

}  // namespace
}  // namespace morvane
