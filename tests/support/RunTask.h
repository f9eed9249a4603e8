#pragma once

#include <optional>
#include <utility>

#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Outcome.h"
#include "Morvane/Runtime/Task.h"

namespace testsupport {

// Runs one task to its end on the loop (waiting in real time for its offloaded calls) and
// gives its value, or rethrows its failure.
template <class T>
T runTask(morvane::MainLoop& loop, morvane::Task<T> task) {
    auto handle = morvane::spawn(std::move(task));
    morvane::detail::Outcome<T> outcome;
    auto collect = [](morvane::TaskHandle<T> awaited, morvane::detail::Outcome<T>& into) -> morvane::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await awaited;
                into.setValue();
            } else {
                into.setValue(co_await awaited);
            }
        } catch (...) {
            into.setFailure(std::current_exception());
        }
    };
    auto collecting = collect(handle, outcome);
    morvane::spawn(std::move(collecting));
    loop.runUntilIdle();
    return outcome.take();
}

}  // namespace testsupport
