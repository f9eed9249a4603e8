/*
 * Computes the samples of a seamless background noise loop and of a beeping alarm. focusLoop fills
 * a buffer slightly longer than the loop with one of three noise recipes, blends the surplus into
 * the start and then sets the level; alarmDry builds the beeps from sine waves, and alarmCycles
 * sends them through a single compressor. All randomness comes from the caller's function, so the
 * same sequence of draws gives the same loop. An unusable sample rate or a draw out of range
 * yields an empty result.
 */
#include "Morvane/Logic/Timer/TimerSounds/TimerSounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "Morvane/Logic/Timer/TimerSounds/ChromeCompressor.h"

namespace morvane::TimerSounds {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

bool usableRate(double sampleRate) {
    return sampleRate > 0 && sampleRate <= kMaxSampleRate;
}

// Halves away from zero: 1.4 × 44100 = 61739.99999999999 still gives 61740.
std::int64_t R(double x) {
    return static_cast<std::int64_t>(std::round(x));
}

// The one-pole coefficient of a corner frequency.
double onePole(double frequency, double sampleRate) {
    // A filter moves by 1 minus this value per sample, so higher corners follow the input faster:
    // 5500 Hz at 48000 gives about 0.49.
    return std::exp(-(kTwoPi * frequency) / sampleRate);
}

// Draws from the caller's source, refusing anything outside [0, 1) (NaN included).
class Draws {
public:
    // Only a reference is kept, so the function must outlive this object.
    explicit Draws(const std::function<double()>& random) : random_(random) {}
    bool next(double& u) {
        u = random_();
        return u >= 0 && u < 1;
    }

private:
    const std::function<double()>& random_;
};

using Samples = std::vector<float>;

bool fillBrown(Samples& b, Draws& draws) {
    double s = 0, u;
    for (float& sample : b) {
        if (!draws.next(u)) return false;
        // Each step adds a little noise, and the division pulls the sum back towards 0. Without it
        // the walk would drift without limit; with it the value stays between -1 and 1.
        s = (s + (2 * u - 1) * 0.02) / 1.02;
        sample = static_cast<float>(s);
    }
    return true;
}

bool fillRain(Samples& b, double sampleRate, Draws& draws) {
    const auto N = static_cast<std::int64_t>(b.size());
    double u;
    // The bed: white noise band-passed between 450 and 5500 Hz.
    const double a1 = onePole(5500, sampleRate), a2 = onePole(450, sampleRate);
    double l1 = 0, l2 = 0;
    for (float& sample : b) {
        if (!draws.next(u)) return false;
        l1 = l1 + ((2 * u - 1) - l1) * (1 - a1);
        l2 = l2 + (l1 - l2) * (1 - a2);
        sample = static_cast<float>((l1 - l2) * 0.6);
    }
    // Drops: short decaying bursts of noise, 38 a second, free to overlap.
    Samples d(b.size(), 0.0f);
    const std::int64_t drops = R((static_cast<double>(N) / sampleRate) * 38);
    for (std::int64_t drop = 0; drop < drops; ++drop) {
        double u1, u2, u3, u4;
        // These four draws come before the burst's own, one per sample. Changing that order would
        // change the sound a given random sequence produces.
        if (!draws.next(u1) || !draws.next(u2) || !draws.next(u3) || !draws.next(u4)) return false;
        const auto p = static_cast<std::int64_t>(std::floor(static_cast<double>(N) * u1));
        // The product of two draws makes quiet drops more common than loud ones: 0.5 and 0.5 give
        // 0.305, in a range from 0.08 to just under 0.98.
        const double A = (u3 * u2) * 0.9 + 0.08;
        // The decay time lies between 3 and 13 ms, counted in samples.
        const double tau = (u4 * 0.01 + 0.003) * sampleRate;
        // After five decay times less than 1% is left, so the burst is cut there, or at the end of
        // the buffer if that comes first.
        const std::int64_t L = std::min(R(tau * 5), N - p);
        for (std::int64_t k = 0; k < L; ++k) {
            if (!draws.next(u)) return false;
            float& target = d[static_cast<std::size_t>(p + k)];
            target = static_cast<float>(target + std::exp(-static_cast<double>(k) / tau) * ((2 * u - 1) * A));
        }
    }
    // The drops high-passed at 1800 Hz, added to the bed.
    const double a3 = onePole(1800, sampleRate);
    double h = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double x = d[i];
        // h follows the slow part of the drops, and subtracting it below leaves the part above the
        // corner.
        h = (x - h) * (1 - a3) + h;
        b[i] = static_cast<float>((b[i] + x) - h);
    }
    // A slow six-second swell.
    for (std::size_t i = 0; i < b.size(); ++i) {
        // The gain moves between 0.70 and 1.00.
        b[i] =
            static_cast<float>((std::sin((static_cast<double>(i) * kTwoPi) / (sampleRate * 6)) * 0.15 + 0.85) * b[i]);
    }
    return true;
}

// Mixes a low rumble of brown noise with a hiss of white noise, both shaped by the same swell.
// Each sample takes two draws, the first for the rumble and the second for the hiss.
bool fillWaves(Samples& b, double sampleRate, Draws& draws) {
    const double a1 = onePole(700, sampleRate), a2 = onePole(3000, sampleRate);
    double s = 0, l1 = 0, l2 = 0, u;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (!draws.next(u)) return false;
        s = (s + (2 * u - 1) * 0.02) / 1.02;
        const double t = std::fmod(static_cast<double>(i) / sampleRate, 6);
        // One wave's swell: 0 up to 1 and back over six seconds.
        const double e = std::pow(0.5 - 0.5 * std::cos((t * kTwoPi) / 6), 1.6);
        // The number of the current wave; odd ones are played at 0.8 to vary the rhythm.
        const double q = std::floor(static_cast<double>(i) / (sampleRate * 6));
        if (!draws.next(u)) return false;
        const double w = 2 * u - 1;
        l1 = l1 + (w - l1) * (1 - a2);
        l2 = l2 + (3 * s - l2) * (1 - a1);
        const double level = std::fmod(q, 2) == 1 ? 0.8 : 1.0;
        // The hiss follows the square of the swell and vanishes between waves, while the rumble
        // never falls below a quarter.
        b[i] = static_cast<float>((((w - l1) * 0.12) * e * e + l2 * (e * 0.75 + 0.25)) * level);
    }
    return true;
}

}  // namespace

// Any name other than "brown" and "rain" gives the waves.
std::vector<float> focusLoop(std::string_view sound, double sampleRate, const std::function<double()>& random) {
    if (!usableRate(sampleRate)) return {};
    const std::int64_t n = R(sampleRate * loopSeconds), c = R(sampleRate * crossfadeSeconds), N = n + c;
    Samples b(static_cast<std::size_t>(N), 0.0f);
    Draws draws(random);
    const bool filled = sound == "brown"  ? fillBrown(b, draws)
                        : sound == "rain" ? fillRain(b, sampleRate, draws)
                                          : fillWaves(b, sampleRate, draws);
    if (!filled) return {};

    // The seam: the tail past the loop crossfades with equal power into its head, so the
    // last sample runs on into the first.
    for (std::int64_t i = 0; i < c; ++i) {
        // At i = 0 the head becomes b[n], the sample generated right after b[n - 1], which is
        // where the loop ends.
        const double g = static_cast<double>(i) / static_cast<double>(c);
        const auto head = static_cast<std::size_t>(i), tail = static_cast<std::size_t>(n + i);
        b[head] = static_cast<float>(b[tail] * std::sqrt(1 - g) + std::sqrt(g) * b[head]);
    }

    // Level: no offset, RMS 0.12, and no sample above 0.98 even at the largest gain of 1.6.
    const auto count = static_cast<std::size_t>(n);
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += b[i];
    const double m = sum / static_cast<double>(n);
    double Q = 0, P = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // The offset goes first, so that the power and peak gathered here describe the centred
        // signal that is scaled below.
        b[i] = static_cast<float>(b[i] - m);
        Q += static_cast<double>(b[i]) * b[i];
        P = std::max(P, static_cast<double>(std::fabs(b[i])));
    }
    const double meanSquare = Q / static_cast<double>(n);
    // Silence has no RMS to divide by and keeps a plain factor.
    double G = meanSquare == 0 ? 0.12 : 0.12 / std::sqrt(meanSquare);
    // The peak limit wins over the RMS target. An RMS of 0.24 asks for 0.5, but a peak of 1.5
    // would then reach 1.2, so the gain drops to about 0.41.
    if (P * G * 1.6 > 0.98) G = 0.98 / (P * 1.6);

    std::vector<float> result(count);
    for (std::size_t i = 0; i < count; ++i) result[i] = static_cast<float>(b[i] * G);
    return result;
}

// Three beeps of 0.35 s start 0.4 s apart, each at 880 Hz for 0.15 s and then at 660 Hz. A beep
// that would run past the requested length is cut off, and one that would start after it is left
// out.
std::vector<float> alarmDry(double sampleRate, std::int64_t frames) {
    if (!usableRate(sampleRate) || frames < 0) return {};
    std::vector<float> sample(static_cast<std::size_t>(frames), 0.0f);
    const double nyquist = sampleRate / 2;
    // 1 / 1.1789797444721672: a square wave's partial sums overshoot by that much.
    constexpr double kGibbs = 0.8481909928382213;
    for (const double t : {0.0, 0.4, 0.8}) {
        const std::int64_t s = R(sampleRate * t);
        const std::int64_t e = std::min(frames, R((t + 0.35) * sampleRate));
        const std::int64_t sw = R((t + 0.15) * sampleRate);
        double phi = 0;
        for (std::int64_t i = s; i < e; ++i) {
            const double f = i < sw ? 880 : 660;
            // Decays to 1/900 over the beep.
            const double v = std::pow(0.0011111111111111111, (static_cast<double>(i - s) / sampleRate) / 0.35);
            double y = 0;
            if (f < nyquist) {
                // Sums the odd harmonics of a square wave, stopping below half the sample rate
                // because higher ones would fold back as false tones. At 48000 the 880 Hz tone
                // ends with k = 27, at 23760 Hz.
                for (int k = 1; k * f < nyquist; k += 2) {
                    y += std::sin((k * kTwoPi) * phi) * (4 / (k * std::numbers::pi));
                }
                y = y * kGibbs;
            }
            float& out = sample[static_cast<std::size_t>(i)];
            out = static_cast<float>(out + (v * 0.9) * y);
            // The phase is carried from sample to sample, so the change from 880 to 660 Hz makes
            // no jump in the wave.
            phi = phi + f / sampleRate;
            if (phi >= 1) phi = phi - 1;
        }
    }
    return sample;
}

// Runs the same 1.4 s of beeps through one compressor four times. The first cycle starts from its
// fresh state; the last starts with the gain and delayed sound left by the runs before it, so it
// suits being repeated after itself.
AlarmCycles alarmCycles(double sampleRate) {
    if (!usableRate(sampleRate)) return {};
    const std::vector<float> dry = alarmDry(sampleRate, R(sampleRate * 1.4));
    ChromeCompressor compressor(static_cast<float>(sampleRate));
    const auto run = [&] { return compressor.process(dry, -12, 30, 12, 0.003f, 0.25f); };
    AlarmCycles cycles;
    // The two runs after this one only settle the compressor, and their output is dropped.
    cycles.first = run();
    (void)run();
    (void)run();
    cycles.loop = run();
    return cycles;
}

}  // namespace morvane::TimerSounds
