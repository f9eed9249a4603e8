#pragma once

#include <chrono>

#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Clock.h"

namespace testsupport {

// A wall clock that stands where the test puts it, in seconds since 1970.
class SteppedClock final : public talvor::Clock {
public:
    explicit SteppedClock(double seconds = 0) : seconds_(seconds) {}
    void set(double seconds) { seconds_ = seconds; }
    [[nodiscard]] Instant now() const override {
        return Instant(std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(seconds_)));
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
