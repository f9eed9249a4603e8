#pragma once

#include <array>
#include <vector>

namespace morvane {

// A one-channel dynamics compressor in single precision, with the fixed settings of a web
// audio compressor node built in: 6 ms look-ahead, release zones 0.09, 0.16, 0.42 and 0.98,
// no post-gain, fully wet. State carries from one `process` to the next, so calls whose
// lengths are multiples of 32 behave like one continuous stream; the output lags the input
// by the look-ahead (288 frames at 48 kHz, 264 at 44.1 kHz).
//
// The arithmetic must not be contracted into fused multiply-adds: its source is built with
// -ffp-contract=off (and never -ffast-math), so results are the same on every build.
class ChromeCompressor {
public:
    explicit ChromeCompressor(float sampleRate);

    // Compresses `input` in blocks of 32 frames; the last input.size() % 32 outputs are 0,
    // and an input shorter than 32 gives zeros (only the curve and look-ahead are set up).
    [[nodiscard]] std::vector<float> process(const std::vector<float>& input, float threshold, float knee, float ratio,
                                             float attack, float release);

private:
    static constexpr int kDelayLength = 1024;
    static constexpr int kBlockFrames = 32;

    float updateCurve(float threshold, float knee, float ratio);
    float kAtSlope(float desiredSlope) const;
    float kneeCurve(float x, float k) const;
    float saturate(float x, float k) const;

    float sampleRate_;
    float detectorAverage_ = 0;
    float compressorGain_ = 1;
    float maxAttackCompressionDiffDb_ = -1;
    std::array<float, kDelayLength> preDelay_{};
    int readIndex_ = 0;
    int writeIndex_ = 256;
    int lastPreDelayFrames_ = 256;
    // -1 everywhere: the first call always computes the curve.
    float dbThreshold_ = -1;
    float dbKnee_ = -1;
    float ratio_ = -1;
    float linearThreshold_ = -1;
    float slope_ = -1;
    float kneeThreshold_ = -1;
    float kneeThresholdDb_ = -1;
    float ykneeThresholdDb_ = -1;
    float knee_ = -1;
};

}  // namespace morvane
