#include "Platform/Linux/OrdinaryThreads.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <future>
#include <thread>

#ifndef SCHED_RESET_ON_FORK
#define SCHED_RESET_ON_FORK 0x40000000
#endif

// Returning the process's real-time threads, such as WebKit's receiving threads, to ordinary
// priority.
namespace talvor {
namespace {

TEST(OrdinaryThreads, PicksTheRealTimeThreadsWhateverTheirFlag) {
    // WebKit raises its threads with SCHED_RESET_ON_FORK, which sched_getscheduler adds to the policy.
    const std::vector<ordinaryThreads::Thread> threads = {
        {1, SCHED_OTHER},
        {2, SCHED_RR},
        {3, SCHED_FIFO},
        {4, SCHED_RR | SCHED_RESET_ON_FORK},
        {5, SCHED_OTHER | SCHED_RESET_ON_FORK},
        {6, SCHED_BATCH},
        {7, SCHED_IDLE},
        {8, -1},
    };
    EXPECT_EQ(ordinaryThreads::realTime(threads), (std::vector<int>{2, 3, 4}));
}

TEST(OrdinaryThreads, ReturnsAThreadOfThisProcessRaisedAsWebKitRaisesIt) {
    // Asleep while raised: a spinning real-time thread would hold a processor.
    std::promise<int> started;
    std::promise<void> stop;
    std::thread thread([&, stopped = stop.get_future()] {
        started.set_value(int(syscall(SYS_gettid)));
        stopped.wait();
    });
    const int id = started.get_future().get();
    const sched_param raised{.sched_priority = 5};
    if (sched_setscheduler(id, SCHED_RR | SCHED_RESET_ON_FORK, &raised) != 0) {
        stop.set_value();
        thread.join();
        GTEST_SKIP() << "this process may not raise a thread to real-time priority";
    }
    ordinaryThreads::restore();
    const int policy = sched_getscheduler(id);
    sched_param now{};
    sched_getparam(id, &now);
    stop.set_value();
    thread.join();
    EXPECT_EQ(policy & ~SCHED_RESET_ON_FORK, SCHED_OTHER);
    EXPECT_EQ(now.sched_priority, 0);
}

}  // namespace
}  // namespace talvor
