/*
 * Measures float sample vectors with free functions that share no state. Mean, level, peak and
 * single-tone power are read straight from the samples, while band measurements take two steps:
 * powerSpectrum turns the samples into bins once, and bandDensity can then be asked about several
 * bands of that result. The spectrum carries no sample rate, so the caller has to pass bandDensity
 * the rate of the original samples. Sample ranges and frequency bands are half-open.
 */
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

// Measurements of generated sound for the timer's tests: levels, single tones and band
// power. Everything in doubles over float samples.
namespace soundtest {

// The default end is cut down to the vector's size. An empty range, or a start at or past the end,
// gives 0 instead of dividing by zero.
inline double mean(const std::vector<float>& x, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    to = std::min(to, x.size());
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += x[i];
    return to > from ? sum / double(to - from) : 0;
}

inline double rms(const std::vector<float>& x, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    to = std::min(to, x.size());
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += double(x[i]) * x[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

inline double peak(const std::vector<float>& x) {
    double p = 0;
    for (float v : x) p = std::max(p, double(std::fabs(v)));
    return p;
}

// The power of one frequency over samples [from, to): Goertzel's recurrence.
inline double tonePower(const std::vector<float>& x, double frequency, double sampleRate, std::size_t from,
                        std::size_t to) {
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * frequency / sampleRate);
    double s1 = 0, s2 = 0;
    for (std::size_t i = from; i < to; ++i) {
        const double s0 = x[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // The result is not divided by the length: a sine of amplitude A over N samples gives about (A
    // × N / 2)², so compare powers over ranges of equal length. The end is not clamped here and
    // must stay within the vector.
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

// Power spectrum averaged over Hann-windowed segments of 2^bits samples (Welch); bin b
// stands for b × sampleRate / 2^bits Hz.
inline std::vector<double> powerSpectrum(const std::vector<float>& x, int bits) {
    const std::size_t size = std::size_t{1} << bits;
    std::vector<double> power(size / 2, 0.0);
    std::vector<std::complex<double>> a(size);
    int segments = 0;
    // Segments overlap by half, and a tail shorter than a segment is left out: with size 8, 20
    // samples give starts 0, 4, 8 and 12. Input shorter than one segment leaves every bin at 0.
    for (std::size_t start = 0; start + size <= x.size(); start += size / 2, ++segments) {
        for (std::size_t i = 0; i < size; ++i) {
            const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(size));
            a[i] = x[start + i] * window;
        }
        // In-place iterative radix-2 transform.
        for (std::size_t i = 1, j = 0; i < size; ++i) {
            // Counts j upwards with its bits reversed, carrying from the top bit down: for size 8,
            // i = 1, 2, 3 gives j = 4, 2, 6. Swapping just when i < j keeps a pair from being
            // swapped back.
            std::size_t bit = size >> 1;
            for (; j & bit; bit >>= 1) j ^= bit;
            j ^= bit;
            if (i < j) std::swap(a[i], a[j]);
        }
        for (std::size_t length = 2; length <= size; length <<= 1) {
            const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi / double(length));
            for (std::size_t i = 0; i < size; i += length) {
                std::complex<double> w = 1;
                for (std::size_t k = 0; k < length / 2; ++k, w *= step) {
                    const auto u = a[i + k], v = a[i + k + length / 2] * w;
                    a[i + k] = u + v;
                    a[i + k + length / 2] = u - v;
                }
            }
        }
        for (std::size_t b = 0; b < size / 2; ++b) power[b] += std::norm(a[b]);
    }
    for (double& p : power) p /= std::max(segments, 1);
    return power;
}

// The mean power per bin between two frequencies.
inline double bandDensity(const std::vector<double>& spectrum, double sampleRate, double low, double high) {
    // The spectrum holds half the transform's bins, so twice its size restores the segment length:
    // 2048 bins at 48000 Hz are 48000 / 4096, about 11.7 Hz apart.
    const double binWidth = sampleRate / double(2 * spectrum.size());
    double sum = 0;
    int bins = 0;
    for (std::size_t b = 0; b < spectrum.size(); ++b) {
        const double f = double(b) * binWidth;
        if (f >= low && f < high) sum += spectrum[b], ++bins;
    }
    return bins ? sum / bins : 0;
}

}  // namespace soundtest
