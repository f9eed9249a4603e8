#pragma once

namespace talvor {

// Animation timing, on any clock that counts seconds: easing curves, a value that moves to each
// new target, and endless loops. Times are seconds; the caller's clock (GTK's frame clock in the
// program, plain numbers in tests) says what "now" is.
namespace motion {

// A cubic Bézier from (0, 0) to (1, 1) through two control points, as CSS's cubic-bezier():
// x is the time's share, y the value's.
struct Curve {
    double x1 = 0, y1 = 0, x2 = 1, y2 = 1;
    // The value's share at a share of the time; 0 before the start and 1 after the end.
    [[nodiscard]] double at(double time) const;
};

inline constexpr Curve kEaseOut{0, 0, 0.58, 1};
inline constexpr Curve kEaseInOut{0.42, 0, 0.58, 1};

struct Timing {
    double seconds = 0;
    Curve curve = kEaseOut;
    double delay = 0;  // before the change starts to show
};

// A value that moves to each new target over a timing, from wherever it then stands: a change
// in mid-flight turns back smoothly instead of jumping.
class Transition {
public:
    explicit Transition(double value = 0) : from_(value), to_(value) {}

    void to(double target, double now, const Timing& timing);
    // At the target at once.
    void jump(double target);
    [[nodiscard]] double at(double now) const;
    [[nodiscard]] double target() const { return to_; }
    [[nodiscard]] bool settled(double now) const;

private:
    double from_, to_;
    double start_ = 0;
    Timing timing_;
};

// An endless animation's share of its way at `elapsed` seconds after it started: 0 to 1 over
// `seconds`, then from 0 again, or back to 0 when it reverses (a whole cycle then lasts twice
// `seconds`).
struct Loop {
    double seconds = 1;
    Curve curve = kEaseInOut;
    bool reverses = false;
    [[nodiscard]] double at(double elapsed) const;
};

}  // namespace motion
}  // namespace talvor
