#include "Morvane/Runtime/MainLoop.h"

#include <cassert>
#include <cstdio>

#include "Morvane/Runtime/Task.h"

namespace morvane {

namespace {

thread_local MainLoop* currentLoop = nullptr;

void writeFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Talvor Planner: task failed and nobody awaited it: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "Talvor Planner: task failed and nobody awaited it\n");
    }
}

}  // namespace

MainLoop::MainLoop(Clock clock)
    : clock_(clock),
      thread_(std::this_thread::get_id()),
      epoch_(std::chrono::steady_clock::now()),
      unobservedFailureHandler_(writeFailure) {
    assert(currentLoop == nullptr && "one main loop per thread");
    currentLoop = this;
}

MainLoop::~MainLoop() {
    assertOnLoopThread();
    assert(!dispatching_ && "a loop cannot be destroyed by its own work");
    // Destroying a task's frames runs the destructors of its locals, which may cancel timers,
    // spawn or post; so tasks go first, while every structure still works, then the workers
    // (their awaiting tasks are gone), then whatever queued work is left, until nothing is.
    while (!tasks_.empty()) {
        std::shared_ptr<detail::TaskContext> task = std::move(tasks_.front());
        tasks_.pop_front();
        task->abandon();
    }
    for (auto& [id, worker] : workers_) worker.join();
    workers_.clear();
    for (;;) {
        std::deque<std::function<void()>> ready;
        std::unordered_map<std::uint64_t, Timer> timers;
        std::vector<std::function<void()>> inbox;
        ready.swap(ready_);
        timers.swap(timers_);
        {
            std::lock_guard lock(inboxMutex_);
            inbox.swap(inbox_);
        }
        if (ready.empty() && timers.empty() && inbox.empty() && tasks_.empty()) break;
        while (!tasks_.empty()) {
            std::shared_ptr<detail::TaskContext> task = std::move(tasks_.front());
            tasks_.pop_front();
            task->abandon();
        }
    }
    currentLoop = nullptr;
}

MainLoop& MainLoop::current() {
    assert(currentLoop != nullptr && "no main loop on this thread");
    return *currentLoop;
}

bool MainLoop::isCurrent() const {
    return std::this_thread::get_id() == thread_;
}

void MainLoop::assertOnLoopThread() const {
    assert(isCurrent() && "main-loop work off the loop's thread");
}

MainLoop::Duration MainLoop::now() const {
    if (clock_ == Clock::virtualTime) return virtualNow_;
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - epoch_);
}

void MainLoop::post(std::function<void()> work) {
    assertOnLoopThread();
    ready_.push_back(std::move(work));
}

TimerId MainLoop::after(Duration delay, std::function<void()> work) {
    return schedule(delay, Duration::zero(), std::move(work));
}

TimerId MainLoop::every(Duration interval, std::function<void()> work) {
    assert(interval > Duration::zero());
    return schedule(interval, interval, std::move(work));
}

TimerId MainLoop::schedule(Duration delay, Duration interval, std::function<void()> work) {
    assertOnLoopThread();
    const std::uint64_t id = nextTimerId_++;
    timers_.emplace(id, Timer{std::move(work), interval});
    dueOrder_.push(Due{now() + std::max(delay, Duration::zero()), nextSequence_++, id});
    return TimerId{id};
}

void MainLoop::cancel(TimerId timer) {
    assertOnLoopThread();
    // Its entry in the due order stays behind and is skipped when it comes up.
    timers_.erase(timer.value);
}

void MainLoop::postFromAnyThread(std::function<void()> work) {
    {
        std::lock_guard lock(inboxMutex_);
        inbox_.push_back(std::move(work));
        inboxFilled_.store(true, std::memory_order_release);
    }
    inboxChanged_.notify_one();
    if (wakeUp_) wakeUp_();
}

void MainLoop::stop() {
    {
        std::lock_guard lock(inboxMutex_);
        stopRequested_.store(true);
    }
    inboxChanged_.notify_one();
}

void MainLoop::setUnobservedFailureHandler(std::function<void(std::exception_ptr)> handler) {
    unobservedFailureHandler_ = std::move(handler);
}

void MainLoop::takeInbox() {
    if (!inboxFilled_.load(std::memory_order_acquire)) return;
    std::vector<std::function<void()>> arrived;
    {
        std::lock_guard lock(inboxMutex_);
        arrived.swap(inbox_);
        inboxFilled_.store(false, std::memory_order_relaxed);
    }
    for (auto& work : arrived) ready_.push_back(std::move(work));
}

void MainLoop::runFront() {
    std::function<void()> work = std::move(ready_.front());
    ready_.pop_front();
    dispatch(work);
}

void MainLoop::dispatch(std::function<void()>& work) {
    // Work that throws has failed on its own: the loop reports it and goes on with the next
    // item, so one faulty callback cannot stop every other one.
    std::exception_ptr failure;
    dispatching_ = true;
    try {
        work();
    } catch (...) {
        failure = std::current_exception();
    }
    dispatching_ = false;
    if (failure) reportFailure(failure);
}

void MainLoop::reportFailure(std::exception_ptr failure) {
    try {
        unobservedFailureHandler_(failure);
    } catch (...) {
        writeFailure(std::current_exception());  // a handler that fails itself is not retried
    }
}

void MainLoop::drain() {
    for (;;) {
        takeInbox();
        if (!ready_.empty()) {
            runFront();
        } else if (!workers_.empty()) {
            waitForInbox(std::nullopt, false);
        } else {
            return;
        }
    }
}

bool MainLoop::runDueTimer(Duration limit) {
    while (!dueOrder_.empty()) {
        const Due next = dueOrder_.top();
        const auto found = timers_.find(next.id);
        if (found == timers_.end()) {
            dueOrder_.pop();
            continue;
        }
        if (next.due > limit) return false;
        dueOrder_.pop();
        if (clock_ == Clock::virtualTime) virtualNow_ = std::max(virtualNow_, next.due);
        const Duration interval = found->second.interval;
        // The work leaves the table while it runs, so that it can cancel its own timer.
        std::function<void()> work = std::move(found->second.work);
        if (interval == Duration::zero()) timers_.erase(found);
        dispatch(work);
        if (interval == Duration::zero()) return true;
        const auto still = timers_.find(next.id);
        if (still == timers_.end()) return true;
        still->second.work = std::move(work);
        Duration due = next.due + interval;
        const Duration current = now();
        if (due <= current) due += ((current - due) / interval + 1) * interval;
        dueOrder_.push(Due{due, nextSequence_++, next.id});
        return true;
    }
    return false;
}

void MainLoop::waitForInbox(std::optional<Duration> until, bool orStop) {
    std::unique_lock lock(inboxMutex_);
    const auto woken = [this, orStop] { return !inbox_.empty() || (orStop && stopRequested_.load()); };
    if (until) {
        inboxChanged_.wait_until(lock, epoch_ + *until, woken);
    } else {
        inboxChanged_.wait(lock, woken);
    }
}

void MainLoop::advance(Duration by) {
    assertOnLoopThread();
    assert(clock_ == Clock::virtualTime && !dispatching_);
    const Duration target = virtualNow_ + by;
    for (;;) {
        drain();
        if (!runDueTimer(target)) break;
    }
    virtualNow_ = target;
}

void MainLoop::runUntilIdle() {
    assertOnLoopThread();
    assert(!dispatching_);
    for (;;) {
        drain();
        if (!runDueTimer(now())) return;
    }
}

void MainLoop::run() {
    assertOnLoopThread();
    assert(clock_ == Clock::real && !dispatching_);
    for (;;) {
        takeInbox();
        if (stopRequested_.exchange(false)) return;
        if (!ready_.empty()) {
            runFront();
            continue;
        }
        if (runDueTimer(now())) continue;
        std::optional<Duration> wake;
        while (!dueOrder_.empty() && !timers_.contains(dueOrder_.top().id)) dueOrder_.pop();
        if (!dueOrder_.empty()) wake = dueOrder_.top().due;
        waitForInbox(wake, true);
    }
}

void MainLoop::runDue() {
    assertOnLoopThread();
    assert(clock_ == Clock::real && !dispatching_);
    // Timers that come due while this runs wait for the next call: a timer that keeps
    // rescheduling itself at no delay cannot keep the host from its own events.
    const Duration limit = now();
    for (;;) {
        takeInbox();
        if (!ready_.empty()) {
            runFront();
        } else if (!runDueTimer(limit)) {
            return;
        }
    }
}

std::optional<MainLoop::Duration> MainLoop::nextDue() {
    assertOnLoopThread();
    if (!ready_.empty() || inboxFilled_.load(std::memory_order_acquire)) return Duration::zero();
    while (!dueOrder_.empty() && !timers_.contains(dueOrder_.top().id)) dueOrder_.pop();
    if (dueOrder_.empty()) return std::nullopt;
    return dueOrder_.top().due;
}

void MainLoop::setWakeUp(std::function<void()> wakeUp) {
    wakeUp_ = std::move(wakeUp);
}

void MainLoop::adopt(std::shared_ptr<detail::TaskContext> task) {
    tasks_.push_back(std::move(task));
    tasks_.back()->registration = std::prev(tasks_.end());
}

std::shared_ptr<detail::TaskContext> MainLoop::release(detail::TaskContext& task) {
    std::shared_ptr<detail::TaskContext> owner = std::move(*task.registration);
    tasks_.erase(task.registration);
    return owner;
}

void MainLoop::runOnWorker(std::function<void()> work, std::function<void()> then) {
    assertOnLoopThread();
    const std::uint64_t id = nextWorkerId_++;
    // The thread can only hand its result back once this call has returned to the loop,
    // so the entry exists before anyone looks it up.
    workers_.emplace(id, std::thread([this, id, work = std::move(work), then = std::move(then)]() mutable {
                         work();
                         postFromAnyThread([this, id, then = std::move(then)] {
                             joinWorker(id);
                             then();
                         });
                     }));
}

void MainLoop::joinWorker(std::uint64_t id) {
    const auto found = workers_.find(id);
    found->second.join();
    workers_.erase(found);
}

}  // namespace morvane
