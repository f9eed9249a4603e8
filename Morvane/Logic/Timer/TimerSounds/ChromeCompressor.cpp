/*
 * Evens out the loudness of a mono signal by turning loud passages down and raising the whole
 * result by a fixed make-up gain. Each call to process first brings the static curve up to date,
 * then works in blocks: the detector level left by the previous block sets the gain to aim for,
 * and every sample updates the detector and moves the gain a step towards that aim. The gain is
 * applied to a delayed copy of the input, so it can start falling before a peak reaches the
 * output. Detector, gain, delay line and curve persist between calls.
 */
#include "Morvane/Logic/Timer/TimerSounds/ChromeCompressor.h"

#include <algorithm>
#include <cmath>

namespace morvane {
namespace {

// Written as the literal 1.5707963f, which is the float just below π/2, not float(π/2):
// the gain warp and its inverse use this value, so it is kept.
constexpr float kHalfPi = 1.5707963f;
constexpr float kSmallestNormal = 1.1754944e-38f;

// Half amplitude is about -6 dB. Zero gives minus infinity, which is why process tests its results
// with isfinite.
float decibels(float linear) {
    return 20.0f * std::log10(linear);
}
float linear(float decibels) {
    return std::pow(10.0f, decibels * 0.05f);
}

// The adaptive release polynomial: each coefficient is the sum of its terms in the four
// release zones, scaled by the release length.
struct ReleaseCoefficients {
    float a, b, c, d, e;
};

// The sums make the polynomial pass through the four zones at x = 0, 1, 2 and 3. For a release of
// 12000 frames it gives about 1080, 1920, 5040 and 11760 frames there, with a smooth path between
// them.
ReleaseCoefficients releaseCoefficients(float releaseFrames) {
    const float y1 = releaseFrames * 0.09f, y2 = releaseFrames * 0.16f, y3 = releaseFrames * 0.42f,
                y4 = releaseFrames * 0.98f;
    return {
        1.0f * y1 + 1.8432219e-16f * y2 + -1.9373394e-16f * y3 + 8.824516e-18f * y4,
        -1.578832f * y1 + 2.3305838f * y2 + -0.9141194f * y3 + 0.16236775f * y4,
        0.5334143f * y1 + -1.2727368f * y2 + 0.9258856f * y3 + -0.1865631f * y4,
        0.087834634f * y1 + -0.1694163f * y2 + 0.08588058f * y3 + -0.004298914f * y4,
        -0.042416882f * y1 + 0.11156938f * y2 + -0.097646765f * y3 + 0.028494263f * y4,
    };
}

}  // namespace

ChromeCompressor::ChromeCompressor(float sampleRate) : sampleRate_(sampleRate) {}

// Up to the threshold the level passes unchanged. Above it the curve flattens towards threshold +
// 1/k, and both parts meet at the threshold because the exponential is 1 there.
float ChromeCompressor::kneeCurve(float x, float k) const {
    if (x < linearThreshold_) return x;
    return (1.0f - std::exp((x - linearThreshold_) * -k)) / k + linearThreshold_;
}

// Past the knee the curve is a straight line in decibels, starting where the knee ends. At a ratio
// of 12, another 12 dB of input adds 1 dB of output.
float ChromeCompressor::saturate(float x, float k) const {
    if (x >= kneeThreshold_) return linear((decibels(x) - kneeThresholdDb_) * slope_ + ykneeThresholdDb_);
    return kneeCurve(x, k);
}

// Geometric bisection for the exponent whose knee ends with the wanted slope.
float ChromeCompressor::kAtSlope(float desiredSlope) const {
    const float x = linear(dbThreshold_ + dbKnee_);
    float lo = 0.1f, hi = 10000.0f, k = 5.0f;
    for (int i = 0; i < 15; ++i) {
        float m = 1.0f;
        if (!(x < linearThreshold_)) {
            // The slope is measured in decibels across a step of 0.1% at the end of the knee.
            const float x2 = x * 1.001f;
            m = (decibels(kneeCurve(x2, k)) - decibels(kneeCurve(x, k))) / (decibels(x2) - decibels(x));
        }
        // A larger k bends harder and lowers the slope, so a slope that is too small makes k the
        // new upper bound.
        if (m < desiredSlope) {
            hi = k;
        } else {
            lo = k;
        }
        k = std::sqrt(lo * hi);
    }
    return k;
}

// Unchanged settings reuse the stored curve. Otherwise the order matters: kAtSlope reads the
// threshold and knee fields, and the knee's end level needs both k and kneeThreshold_.
float ChromeCompressor::updateCurve(float threshold, float knee, float ratio) {
    if (threshold == dbThreshold_ && knee == dbKnee_ && ratio == ratio_) return knee_;
    dbThreshold_ = threshold;
    linearThreshold_ = linear(threshold);
    dbKnee_ = knee;
    ratio_ = ratio;
    slope_ = 1.0f / ratio;
    const float k = kAtSlope(1.0f / ratio);
    kneeThresholdDb_ = threshold + knee;
    kneeThreshold_ = linear(threshold + knee);
    ykneeThresholdDb_ = decibels(kneeCurve(kneeThreshold_, k));
    knee_ = k;
    return k;
}

std::vector<float> ChromeCompressor::process(const std::vector<float>& input, float threshold, float knee, float ratio,
                                             float attack, float release) {
    const std::size_t n = input.size();
    std::vector<float> output(n, 0.0f);
    const float k = updateCurve(threshold, knee, ratio);
    // Makes up for part of the loss at full scale: if the curve brings 1.0 down to 0.5, the gain
    // is 2 to the power 0.6, about 1.52.
    const float makeUpGain = std::pow(1.0f / saturate(1.0f, k), 0.6f);

    // A rate that is not a positive finite number gets no look-ahead rather than an index
    // outside the delay line.
    const float lookAhead = sampleRate_ * 0.006f;
    const int frames = lookAhead >= 1.0f ? static_cast<int>(std::min(lookAhead, float(kDelayLength - 1))) : 0;
    // The distance between the two indices is the lag. sampleRate_ does not change after
    // construction, so the delay line is cleared on the first call at most, and later calls keep
    // the sound still inside it.
    if (frames != lastPreDelayFrames_) {
        lastPreDelayFrames_ = frames;
        preDelay_.fill(0.0f);
        readIndex_ = 0;
        writeIndex_ = frames;
    }
    if (n < kBlockFrames) return output;

    const ReleaseCoefficients kR = releaseCoefficients(release * sampleRate_);
    const float attackFrames = std::max(0.001f, attack) * sampleRate_;
    const float detectorReleaseFrames = sampleRate_ * 0.0025f;

    for (std::size_t block = 0; block < n / kBlockFrames; ++block) {
        const float d = std::isfinite(detectorAverage_) ? detectorAverage_ : 1.0f;
        // Pre-warped for the sine below.
        const float desiredGain = std::asin(d) / kHalfPi;
        float compressionDiffDb = decibels(compressorGain_ / desiredGain);
        float envelopeRate;
        // The gain has to rise, so this block releases; -1 marks that no attack is in progress.
        if (desiredGain > compressorGain_) {
            maxAttackCompressionDiffDb_ = -1.0f;
            float x;
            if (!std::isfinite(compressionDiffDb)) {
                x = 2.75f;
            } else if (compressionDiffDb <= -12.0f) {
                x = 0.0f;
            } else {
                // Maps -12 to 0 dB onto 0 to 3, the polynomial's zones: -8 dB gives 1.
                x = (std::min(compressionDiffDb, 0.0f) + 12.0f) * 0.25f;
            }
            const float x2 = x * x, x3 = x2 * x, x4 = x2 * x2;
            const float releaseLength = kR.a + kR.b * x + kR.c * x2 + kR.d * x3 + kR.e * x4;
            // A factor per frame that lifts the gain by 5 dB over releaseLength frames.
            envelopeRate = linear(5.0f / releaseLength);
        } else {
            if (!std::isfinite(compressionDiffDb)) compressionDiffDb = 1.0f;
            // Keeps the largest difference seen during this attack, so the attack does not slow
            // down as the gap closes.
            if (maxAttackCompressionDiffDb_ == -1.0f || maxAttackCompressionDiffDb_ < compressionDiffDb) {
                maxAttackCompressionDiffDb_ = compressionDiffDb;
            }
            envelopeRate = 1.0f - std::pow(0.25f / std::max(0.5f, maxAttackCompressionDiffDb_), 1.0f / attackFrames);
        }

        float detector = d;
        for (int frame = 0; frame < kBlockFrames; ++frame) {
            const float x = input[block * kBlockFrames + static_cast<std::size_t>(frame)];
            // Written before the read below, so with no look-ahead the same sample comes straight
            // back.
            preDelay_[static_cast<std::size_t>(writeIndex_)] = x;
            const float a = std::fabs(x);
            const float attenuation = a <= 0.0001f ? 1.0f : saturate(a, k) / a;
            const float releaseRate = linear(std::max(2.0f, -decibels(attenuation)) / detectorReleaseFrames) - 1.0f;
            // The detector recovers gradually but drops to a lower value at once, so a sudden peak
            // registers in full.
            if (attenuation > detector) {
                detector = detector + (attenuation - detector) * releaseRate;
            } else {
                detector = detector + (attenuation - detector) * 1.0f;
            }
            detector = std::min(1.0f, detector);
            if (!std::isfinite(detector)) detector = 1.0f;
            detectorAverage_ = detector;

            // Attack rates are below 1 and close a fraction of the gap each frame; release rates
            // multiply the gain, capped at 1.
            if (envelopeRate < 1.0f) {
                compressorGain_ = compressorGain_ + (desiredGain - compressorGain_) * envelopeRate;
            } else {
                compressorGain_ = std::min(1.0f, compressorGain_ * envelopeRate);
            }
            output[block * kBlockFrames + static_cast<std::size_t>(frame)] =
                std::sin(compressorGain_ * kHalfPi) * makeUpGain * preDelay_[static_cast<std::size_t>(readIndex_)];
            readIndex_ = (readIndex_ + 1) % kDelayLength;
            writeIndex_ = (writeIndex_ + 1) % kDelayLength;
        }
        // Values below the normal float range are cleared so that the state does not linger in
        // slow subnormal arithmetic.
        if (std::fabs(detectorAverage_) < kSmallestNormal) detectorAverage_ = 0.0f;
        if (std::fabs(compressorGain_) < kSmallestNormal) compressorGain_ = 0.0f;
    }
    return output;
}

}  // namespace morvane
