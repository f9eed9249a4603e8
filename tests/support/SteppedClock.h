#pragma once

#include <chrono>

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
