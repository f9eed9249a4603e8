#pragma once

#include <algorithm>
#include <coroutine>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Outcome.h"
#include "Morvane/Runtime/Task.h"

namespace morvane {

// Completes once, with a value or a failure; for turning a callback into something a task can
// await. Copies share the event, so a callback can hold one while a task awaits another:
//
//   OneShotEvent<std::string> answer;
//   page.evaluate(script, [answer](std::string text) { answer.complete(std::move(text)); });
//   std::string text = co_await answer;
//
// Only the first completion counts; later ones return false and change nothing. Any number of
// tasks may await the event, before or after it completes; each gets a copy of the value, or
// the failure rethrown, on a later turn than the completion. Awaiting is not interrupted by
// cancelling the task. Loop thread only.
template <class T = void>
class OneShotEvent {
    struct State;

public:
    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<State> state) : state_(std::move(state)) {}
        Awaiter(const Awaiter&) = delete;
        Awaiter& operator=(const Awaiter&) = delete;
        ~Awaiter() {
            if (!registered_) return;
            auto& waiters = state_->waiters;
            waiters.erase(std::find(waiters.begin(), waiters.end(), this));
        }
        bool await_ready() const noexcept { return state_->outcome.isSet(); }
        template <class P>
        void await_suspend(std::coroutine_handle<P> awaiting) {
            loop_ = awaiting.promise().context()->loop;
            awaiting_ = awaiting;
            registered_ = true;
            state_->waiters.push_back(this);
        }
        T await_resume() const { return state_->outcome.copy(); }

    private:
        friend class OneShotEvent;
        std::shared_ptr<State> state_;
        MainLoop* loop_ = nullptr;
        std::coroutine_handle<> awaiting_;
        bool registered_ = false;
    };

    OneShotEvent() : state_(std::make_shared<State>()) {}

    // clang-format off
    template <class U = T>
        requires(!std::is_void_v<U>)
    bool complete(U value) const {
        // clang-format on
        if (state_->outcome.isSet()) return false;
        state_->outcome.setValue(std::move(value));
        wakeWaiters();
        return true;
    }
    // clang-format off
    bool complete() const
        requires std::is_void_v<T>
    {
        // clang-format on
        if (state_->outcome.isSet()) return false;
        state_->outcome.setValue();
        wakeWaiters();
        return true;
    }
    bool fail(std::exception_ptr failure) const {
        if (state_->outcome.isSet()) return false;
        state_->outcome.setFailure(std::move(failure));
        wakeWaiters();
        return true;
    }
    [[nodiscard]] bool isComplete() const { return state_->outcome.isSet(); }

    Awaiter operator co_await() const { return Awaiter(state_); }

private:
    struct State {
        detail::Outcome<T> outcome;
        std::vector<Awaiter*> waiters;
    };

    void wakeWaiters() const {
        for (Awaiter* waiter : std::exchange(state_->waiters, {})) {
            waiter->registered_ = false;
            waiter->loop_->post([awaiting = waiter->awaiting_] { awaiting.resume(); });
        }
    }

    std::shared_ptr<State> state_;
};

}  // namespace morvane
