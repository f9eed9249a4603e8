#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>

#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Clock.h"

namespace testsupport {

// A wall clock that stands where the test puts it, in seconds since 1970.
class SteppedClock final : public talvor::Clock {
public:
    explicit SteppedClock(double seconds = 0) : seconds_(seconds) {}
    void set(double seconds) { seconds_ = seconds; }
    // The nearest nanosecond: whole seconds and the fraction apart, as the double holds them.
    [[nodiscard]] Instant now() const override {
        const double whole = std::floor(seconds_);
        return Instant(std::chrono::seconds(static_cast<std::int64_t>(whole))) +
               std::chrono::round<Instant::duration>(std::chrono::duration<double>(seconds_ - whole));
    }

private:
    double seconds_;
};

}  // namespace testsupport

namespace testsupport {

// The wall clock of a virtual loop: `start` seconds since 1970 when the loop began.
class LoopClock final : public talvor::Clock {
public:
    LoopClock(morvane::MainLoop& loop, double start) : loop_(loop), start_(start) {}
    [[nodiscard]] Instant now() const override {
        return Instant(std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(start_))) +
               loop_.now();
    }

private:
    morvane::MainLoop& loop_;
    double start_;
};

}  // namespace testsupport
