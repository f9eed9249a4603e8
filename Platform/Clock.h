#pragma once

#include <chrono>

namespace talvor {

// The wall clock the shell reads the current instant from: the system's in the program, one
// that tests set and step.
class Clock {
public:
    using Instant = std::chrono::system_clock::time_point;
    virtual ~Clock() = default;
    [[nodiscard]] virtual Instant now() const = 0;
};

class SystemClock final : public Clock {
public:
    [[nodiscard]] Instant now() const override { return std::chrono::system_clock::now(); }
};

}  // namespace talvor
