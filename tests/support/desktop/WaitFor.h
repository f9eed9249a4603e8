#pragma once

#include <chrono>
#include <thread>

namespace testsupport {

// The one bound a display test waits for an event with: long enough that a machine loaded five
// times over its cores still gets there (a sanitized program's start with its web view has taken
// over 60 s there), short enough that a fault fails the test instead of its time-out.
inline constexpr std::chrono::seconds kEventWait{120};

// A moment of real time passing, between two looks at another process.
inline void aMoment() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Polls `done` until it holds or `limit` has passed: whether it held. For tests that watch
// another process (the program, a display) where no event tells them.
template <class F>
bool waitFor(F done, std::chrono::milliseconds limit, std::chrono::milliseconds step = std::chrono::milliseconds(20)) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= giveUp) return false;
        std::this_thread::sleep_for(step);
    }
    return true;
}

// Asks (a key press, a window's activation) and waits for `done`, asking again at each `again`
// that passes without it, until kEventWait has passed: whether `done` came. For an ask that an X
// server or a window manager busy under load now and then passes over.
template <class Ask, class F>
bool askUntil(Ask ask, F done, std::chrono::milliseconds again) {
    const auto giveUp = std::chrono::steady_clock::now() + kEventWait;
    do {
        ask();
        if (waitFor(done, again)) return true;
    } while (std::chrono::steady_clock::now() < giveUp);
    return false;
}

// Whether `holds` still holds once `duration` has passed, asked all along: the check that nothing
// more happens (no second call, no window back), the one kind of wait on the clock a display
// test makes besides settleForScreenshot. `pass` lets time pass (GLib's loop running, say).
template <class F, class Pass = void (*)()>
bool stillAfter(std::chrono::milliseconds duration, F holds, Pass pass = aMoment) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        if (!holds()) return false;
        pass();
    }
    return holds();
}

// Lets a window that has drawn finish what it animates (a fade, a caret) before its screenshot
// is taken: the picture is for a person to look at, nothing is read from it.
template <class Pass = void (*)()>
void settleForScreenshot(std::chrono::milliseconds duration = std::chrono::milliseconds(500), Pass pass = aMoment) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) pass();
}

}  // namespace testsupport
