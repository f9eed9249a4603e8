#include "Platform/Linux/LoopTurnWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

// The program's watch on its main loop's long turns, on GLib's default context.
namespace talvor {
namespace {

using namespace std::chrono_literals;

std::chrono::nanoseconds threadTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// One turn of the default context that runs `work`, then the next poll, which tells of it.
template <class Work>
void turn(Work work) {
    g_idle_add_once([](gpointer data) { (*static_cast<Work*>(data))(); }, &work);
    while (g_main_context_iteration(nullptr, FALSE)) {}
    g_main_context_iteration(nullptr, FALSE);
}

// The own time a line tells, in ms; -1 for another line.
int ownTime(const std::string& line) {
    int own = -1, all = -1;
    return std::sscanf(line.c_str(), "a turn of the main loop took %d ms of its own (%d ms in all)", &own, &all) == 2
               ? own
               : -1;
}

TEST(LoopTurnWatch, TellsOfTurnsThatComputeOrWaitLong) {
    std::vector<std::string> lines;
    {
        LoopTurnWatch watch(100ms, [&](const std::string& line) { lines.push_back(line); });
        ASSERT_EQ(lines, std::vector<std::string>{"logging each turn of the main loop of 100 ms or more"});
        lines.clear();
        // 150 ms of the processor's time, however long a busy machine takes to give it.
        turn([] {
            const auto until = threadTime() + 150ms;
            while (threadTime() < until) {}
        });
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_GE(ownTime(lines[0]), 149) << lines[0];  // each of the two times whole ms
        // Waiting on something else is the turn's own time too.
        turn([] { std::this_thread::sleep_for(150ms); });
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_GE(ownTime(lines[1]), 149) << lines[1];
        turn([] {
            const auto until = threadTime() + 5ms;
            while (threadTime() < until) {}
        });
        EXPECT_EQ(lines.size(), 2u) << lines.back();
    }
    // Gone, it tells of nothing more.
    turn([] { std::this_thread::sleep_for(150ms); });
    EXPECT_EQ(lines.size(), 2u);
}

}  // namespace
}  // namespace talvor
