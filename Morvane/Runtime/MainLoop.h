#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <thread>
#include <unordered_map>
#include <vector>

namespace morvane {

namespace detail {
struct TaskContext;
template <class R>
class OffloadAwaiter;
}  // namespace detail

// Names one timer so that it can be cancelled. Ids are never reused by a loop, so cancelling
// the id of a timer that has already run or been cancelled does nothing.
struct TimerId {
    std::uint64_t value = 0;
    friend bool operator==(TimerId, TimerId) = default;
};

// The one single-threaded executor of the process: everything that stands for main-actor work
// runs here, one item at a time, on the thread that created the loop.
//
// Ordering rules (the same on both clocks):
// 1. Posted work runs first in, first out, and never inside the call that posts it. Starting a
//    spawned task, resuming a task that awaits another task's handle or an event once that
//    ends, and waking a cancelled sleep are all posted work.
// 2. A timer runs only when no posted work is waiting. Due timers run in due-time order, ties
//    in the order they were scheduled (a repeating timer counts as scheduled anew each time it
//    runs), and all posted work is drained after each timer before the next one runs.
// 3. A cancelled timer never runs, also when it is cancelled by a timer due at the same
//    instant that runs just before it. A sleep that runs its full time resumes its task
//    within its own timer's turn.
// 4. Work handed over from other threads joins the back of the queue when the loop next
//    looks, between two items; an offloaded call's result comes back that way.
// 5. A repeating timer next runs one interval after its due time; on the real clock, a
//    loop that fell behind skips the runs it missed instead of running them in a burst.
//
// Virtual clock: time stands still except in `advance`, which moves it to each timer's due
// time while running that timer and ends exactly `by` later. Offloaded calls take no virtual
// time: `advance` and `runUntilIdle` wait (in real time) until each has handed its result back.
//
// Destroying the loop destroys every unfinished task, timer and queued item without running
// any of them; it waits for offloaded calls still running on worker threads and drops their
// results. The loop must outlive the threads that post to it.
class MainLoop {
public:
    enum class Clock { real, virtualTime };
    using Duration = std::chrono::milliseconds;

    explicit MainLoop(Clock clock);
    ~MainLoop();
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;

    // The loop created on the calling thread; `spawn`, debounces and serial chains use it.
    static MainLoop& current();
    [[nodiscard]] bool isCurrent() const;

    // Time since the loop was created.
    [[nodiscard]] Duration now() const;

    void post(std::function<void()> work);
    TimerId after(Duration delay, std::function<void()> work);
    TimerId every(Duration interval, std::function<void()> work);
    void cancel(TimerId timer);

    // Thread-safe: the only member that other threads may call, besides `stop`.
    void postFromAnyThread(std::function<void()> work);

    // Virtual clock only.
    void advance(Duration by);
    // Runs posted work and the timers due now, waiting for offloaded calls, until none is left.
    // Never moves the clock.
    void runUntilIdle();
    // Real clock only: runs, waiting for timers and other threads, until `stop` is called.
    void run();
    void stop();

    // Real clock only, for a host loop that owns the thread in place of `run` (GLib's, in the
    // desktop program). `runDue` runs the work posted or handed over so far, and what that
    // posts, and the timers due when it was called, then returns; it never waits. `nextDue`
    // is when there is next something to run, on the loop's clock: zero when work is waiting,
    // none when only another thread can bring some. `setWakeUp` gives the call that
    // `postFromAnyThread` makes on the posting thread once the work is queued, so that a host
    // asleep in its own wait wakes; it is set before any other thread can post.
    void runDue();
    [[nodiscard]] std::optional<Duration> nextDue();
    void setWakeUp(std::function<void()> wakeUp);

    // Receives the failure of a task that nobody awaited, once the last handle to it is gone,
    // and each exception that posted work or a timer lets out (the loop, and a repeating
    // timer, keep running). By default the failure is written to standard error.
    void setUnobservedFailureHandler(std::function<void(std::exception_ptr)> handler);

private:
    friend struct detail::TaskContext;
    template <class R>
    friend class detail::OffloadAwaiter;

    struct Due {
        Duration due;
        std::uint64_t sequence;
        std::uint64_t id;
        friend bool operator>(const Due& a, const Due& b) {
            return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
        }
    };
    struct Timer {
        std::function<void()> work;
        Duration interval;  // zero for a timer that runs once
    };

    TimerId schedule(Duration delay, Duration interval, std::function<void()> work);
    void takeInbox();
    void runFront();
    // Runs one item; an exception it lets out goes to the unobserved-failure handler.
    void dispatch(std::function<void()>& work);
    void reportFailure(std::exception_ptr failure);
    void drain();
    bool runDueTimer(Duration limit);
    void waitForInbox(std::optional<Duration> until, bool orStop);
    void assertOnLoopThread() const;

    // Tasks: the loop owns every unfinished one.
    void adopt(std::shared_ptr<detail::TaskContext> task);
    std::shared_ptr<detail::TaskContext> release(detail::TaskContext& task);
    // Offloaded calls (Offload.h): `work` runs on a new worker thread, then `then` on the loop.
    void runOnWorker(std::function<void()> work, std::function<void()> then);
    void joinWorker(std::uint64_t id);

    const Clock clock_;
    const std::thread::id thread_;
    const std::chrono::steady_clock::time_point epoch_;
    Duration virtualNow_{0};
    bool dispatching_ = false;

    std::deque<std::function<void()>> ready_;
    std::priority_queue<Due, std::vector<Due>, std::greater<>> dueOrder_;
    std::unordered_map<std::uint64_t, Timer> timers_;
    std::uint64_t nextTimerId_ = 1;
    std::uint64_t nextSequence_ = 0;

    std::mutex inboxMutex_;
    std::condition_variable inboxChanged_;
    std::vector<std::function<void()>> inbox_;
    std::atomic<bool> inboxFilled_{false};
    std::atomic<bool> stopRequested_{false};
    std::function<void()> wakeUp_;

    std::list<std::shared_ptr<detail::TaskContext>> tasks_;
    std::function<void(std::exception_ptr)> unobservedFailureHandler_;

    std::unordered_map<std::uint64_t, std::thread> workers_;
    std::uint64_t nextWorkerId_ = 1;
};

}  // namespace morvane
