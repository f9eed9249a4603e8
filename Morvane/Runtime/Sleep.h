#pragma once

#include <chrono>
#include <coroutine>
#include <optional>

#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Task.h"

namespace morvane {

// `co_await sleep(delay)` inside a task: true when the whole delay passed, false when the task
// was cancelled, which ends the sleep early (on a later turn) or at once when the task was
// cancelled before it began.
class Sleep {
public:
    explicit Sleep(MainLoop::Duration delay) : delay_(delay) {}
    Sleep(const Sleep&) = delete;
    Sleep& operator=(const Sleep&) = delete;
    ~Sleep();

    bool await_ready() const noexcept { return false; }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> awaiting) {
        return begin(*awaiting.promise().context(), awaiting);
    }
    bool await_resume() const noexcept { return ranFullTime_; }

private:
    friend struct detail::TaskContext;

    bool begin(detail::TaskContext& task, std::coroutine_handle<> awaiting);
    void wakeCancelled();

    MainLoop::Duration delay_;
    detail::TaskContext* task_ = nullptr;
    MainLoop* loop_ = nullptr;
    std::coroutine_handle<> awaiting_;
    std::optional<TimerId> timer_;  // while waiting
    bool ranFullTime_ = false;
};

[[nodiscard]] inline Sleep sleep(MainLoop::Duration delay) {
    return Sleep(delay);
}

}  // namespace morvane
