#include "Platform/Motion.h"

#include <cmath>

namespace talvor::motion {

namespace {

// One coordinate of the Bézier with end points 0 and 1 at parameter t.
double bezier(double p1, double p2, double t) {
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

}  // namespace

double Curve::at(double time) const {
    if (!(time > 0)) return 0;
    if (time >= 1) return 1;
    // x grows with t on a timing curve (both x control points lie in [0, 1]): halving the
    // interval finds the t of this time to well under a pixel's share in 40 steps.
    double low = 0, high = 1;
    for (int step = 0; step < 40; ++step) {
        const double middle = (low + high) / 2;
        (bezier(x1, x2, middle) < time ? low : high) = middle;
    }
    return bezier(y1, y2, (low + high) / 2);
}

void Transition::to(double target, double now, const Timing& timing) {
    if (target == to_) return;  // already on its way there: the same change keeps its pace
    from_ = at(now);
    to_ = target;
    start_ = now;
    timing_ = timing;
}

void Transition::jump(double target) {
    from_ = to_ = target;
    timing_ = {};
}

double Transition::at(double now) const {
    if (!(timing_.seconds > 0)) return to_;
    const double share = timing_.curve.at((now - start_ - timing_.delay) / timing_.seconds);
    return from_ + (to_ - from_) * share;
}

bool Transition::settled(double now) const {
    return from_ == to_ || now >= start_ + timing_.delay + timing_.seconds;
}

double Loop::at(double elapsed) const {
    if (!(elapsed > 0) || !(seconds > 0)) return 0;
    double cycles = elapsed / seconds;
    double share = cycles - std::floor(cycles);
    // A reversing loop runs back on every second pass.
    if (reverses && static_cast<long long>(std::floor(cycles)) % 2 == 1) share = 1 - share;
    return curve.at(share);
}

}  // namespace talvor::motion
