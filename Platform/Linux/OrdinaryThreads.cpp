/*
 * Lists the process's threads from /proc, picks those whose policy is SCHED_FIFO or SCHED_RR, and
 * sets these back to SCHED_OTHER.
 */
#include "Platform/Linux/OrdinaryThreads.h"

#include <sched.h>

#include <charconv>
#include <filesystem>
#include <string>

#ifndef SCHED_RESET_ON_FORK
#define SCHED_RESET_ON_FORK 0x40000000
#endif

namespace talvor::ordinaryThreads {

std::vector<int> realTime(const std::vector<Thread>& threads) {
    std::vector<int> ids;
    for (const Thread& thread : threads) {
        // Without the mask, SCHED_RR with the flag set (0x40000002) would not equal SCHED_RR (2).
        // The -1 is tested on the raw value, since masking turns it into another number.
        const int policy = thread.policy & ~SCHED_RESET_ON_FORK;
        if (thread.policy != -1 && (policy == SCHED_FIFO || policy == SCHED_RR)) ids.push_back(thread.id);
    }
    return ids;
}

namespace {

std::vector<Thread> threadsOfThisProcess() {
    std::vector<Thread> threads;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const std::string name = entry.path().filename().string();
        int id = 0;
        const auto [end, failed] = std::from_chars(name.data(), name.data() + name.size(), id);
        // A thread that ends after being listed gets -1 here, which realTime passes over.
        if (failed == std::errc{} && end == name.data() + name.size()) threads.push_back({id, sched_getscheduler(id)});
    }
    return threads;
}

}  // namespace

void restore() {
    // The flag WebKit set stays: a thread without the right to set priorities may not clear it.
    const sched_param ordinary{};
    // SCHED_OTHER accepts no priority but 0.
    for (const int id : realTime(threadsOfThisProcess()))
        sched_setscheduler(id, SCHED_OTHER | SCHED_RESET_ON_FORK, &ordinary);
}

}  // namespace talvor::ordinaryThreads
