#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>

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

namespace since1970 {

// An instant as a count of `Unit` since 1970 in a double. The nanosecond count does not fit a
// double: the whole units and the rest are converted apart, so that an instant lying exactly on
// a time the planner stored (milliseconds, or seconds with a fraction) compares equal to it.
template <class Unit>
[[nodiscard]] double count(Clock::Instant instant) {
    constexpr std::int64_t kNanos = std::chrono::duration_cast<std::chrono::nanoseconds>(Unit(1)).count();
    const std::int64_t nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(instant.time_since_epoch()).count();
    std::int64_t whole = nanos / kNanos, rest = nanos % kNanos;
    if (rest < 0) --whole, rest += kNanos;
    return static_cast<double>(whole) + static_cast<double>(rest) / static_cast<double>(kNanos);
}

[[nodiscard]] inline double seconds(Clock::Instant instant) {
    return count<std::chrono::seconds>(instant);
}
[[nodiscard]] inline double milliseconds(Clock::Instant instant) {
    return count<std::chrono::milliseconds>(instant);
}

// The instant `milliseconds` after 1970, cut to whole milliseconds; none for NaN and beyond what
// an instant holds (nanoseconds in 64 bits, about 292 years either side: none past 290).
[[nodiscard]] inline std::optional<Clock::Instant> instantAt(double milliseconds) {
    constexpr double kLimit = 9.15e12;
    if (!(std::fabs(milliseconds) <= kLimit)) return std::nullopt;
    return Clock::Instant(std::chrono::milliseconds(static_cast<std::int64_t>(milliseconds)));
}
// `minutes` before `instant`, as `instantAt` takes it; none past the ends.
[[nodiscard]] inline std::optional<Clock::Instant> minutesBefore(Clock::Instant instant, std::int64_t minutes) {
    return instantAt(milliseconds(instant) - static_cast<double>(minutes) * 60'000.0);
}
// The same for seconds, read to the nearest millisecond: the local days' instants are whole
// milliseconds, which a count of seconds holds only nearly.
[[nodiscard]] inline std::optional<Clock::Instant> instantAtSeconds(double seconds) {
    return instantAt(std::round(seconds * 1000));
}

}  // namespace since1970

}  // namespace talvor
