#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Outcome.h"
#include "Morvane/Runtime/Task.h"

namespace morvane {

namespace detail {

template <class R>
class OffloadAwaiter {
public:
    template <class F>
    explicit OffloadAwaiter(F work) : work_(std::move(work)), shared_(std::make_shared<Shared>()) {}
    OffloadAwaiter(const OffloadAwaiter&) = delete;
    OffloadAwaiter& operator=(const OffloadAwaiter&) = delete;
    ~OffloadAwaiter() { shared_->abandoned = true; }

    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> awaiting) {
        shared_->awaiting = awaiting;
        // The worker touches only `shared`: the awaiting frame may be gone when it ends.
        awaiting.promise().context()->loop->runOnWorker(
            [shared = shared_, work = std::move(work_)]() mutable { shared->outcome.capture(work); },
            [shared = shared_] {
                if (!shared->abandoned) shared->awaiting.resume();
            });
    }
    R await_resume() { return shared_->outcome.take(); }

private:
    struct Shared {
        Outcome<R> outcome;
        std::coroutine_handle<> awaiting;
        bool abandoned = false;  // the awaiting frame was destroyed; loop thread only
    };

    std::function<R()> work_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace detail

// `co_await offload(work)` inside a task: runs `work` (blocking work: HTTP, key derivation) on a
// worker thread of its own and resumes the task on the loop's thread with what `work` returned,
// or rethrows there what it threw. `work` and its captures must not touch loop state, nor wait
// for the loop (which waits for them when idle or destroyed); they are destroyed on the worker.
// Awaiting is not interrupted by cancelling the task.
// Name a lambda before the `co_await` (see Task.h).
template <class F>
[[nodiscard]] detail::OffloadAwaiter<std::invoke_result_t<F&>> offload(F work) {
    return detail::OffloadAwaiter<std::invoke_result_t<F&>>(std::move(work));
}

}  // namespace morvane
