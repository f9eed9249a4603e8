#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>

#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Clock.h"

namespace testsupport {

// A wall clock that stands where the test puts it: an instant, or seconds since 1970.
class SteppedClock final : public talvor::Clock {
public:
    explicit SteppedClock(double seconds = 0) { set(seconds); }
    explicit SteppedClock(Instant at) : at_(at) {}
    // The nearest nanosecond: whole seconds and the fraction apart, as the double holds them.
    void set(double seconds) {
        const double whole = std::floor(seconds);
        at_ = Instant(std::chrono::seconds(static_cast<std::int64_t>(whole))) +
              std::chrono::round<Instant::duration>(std::chrono::duration<double>(seconds - whole));
    }
    void set(Instant at) { at_ = at; }
    [[nodiscard]] Instant now() const override { return at_; }

private:
    Instant at_;
};

}  // namespace testsupport

namespace testsupport {

// The wall clock of a virtual loop: `start` (or that many seconds since 1970) when the loop
// began.
class LoopClock final : public talvor::Clock {
public:
    LoopClock(morvane::MainLoop& loop, Instant start) : start(start), loop_(loop) {}
    LoopClock(morvane::MainLoop& loop, double start)
        : LoopClock(loop,
                    Instant(std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(start)))) {}
    [[nodiscard]] Instant now() const override { return start + loop_.now(); }

    Instant start;

private:
    morvane::MainLoop& loop_;
};

}  // namespace testsupport
