// The compressor as a stream: look-ahead, block boundaries, silence, and the settling of
// the alarm over repeated cycles.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Morvane/Logic/Timer/TimerSounds/ChromeCompressor.h"
#include "Morvane/Logic/Timer/TimerSounds/TimerSounds.h"
#include "tests/Morvane/Logic/Timer/SoundAnalysis.h"

using morvane::ChromeCompressor;

namespace {

// Takes the compressor by reference because it carries state between calls: two runs on one object
// are two stretches of one stream, while a new object starts over. The fixed settings leave the
// input and the sample rate as what differs between tests.
std::vector<float> run(ChromeCompressor& compressor, const std::vector<float>& input) {
    return compressor.process(input, -12, 30, 12, 0.003f, 0.25f);
}

std::vector<float> tone(std::size_t frames, double rate) {
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = float(0.8 * std::sin(2 * 3.141592653589793 * 440 * double(i) / rate));
    return out;
}

// Compares bit patterns, not values: 0.0f and -0.0f count as different, and a NaN matches a NaN
// with the same bits, which == would refuse.
bool identical(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i])) return false;
    }
    return true;
}

}  // namespace

TEST(ChromeCompressor, LeadingZerosAreTheLookAhead) {
    struct Case {
        float rate;
        std::size_t zeros;
    };
    // Both counts are 6 ms of frames rounded down: 48000 × 0.006 = 288, and 44100 × 0.006 = 264.6
    // gives 264.
    for (const Case c : {Case{48000, 288}, Case{44100, 264}}) {
        SCOPED_TRACE(c.rate);
        ChromeCompressor compressor(c.rate);
        // A constant non-zero input makes the first non-zero output frame mark the exact end of
        // the delay.
        const auto out = run(compressor, std::vector<float>(4096, 0.5f));
        for (std::size_t i = 0; i < c.zeros; ++i) ASSERT_EQ(out[i], 0.0f) << i;
        EXPECT_NE(out[c.zeros], 0.0f);
    }
}

TEST(ChromeCompressor, SilenceAndShortInputs) {
    ChromeCompressor compressor(48000);
    const auto silent = run(compressor, std::vector<float>(9600, 0.0f));
    EXPECT_EQ(soundtest::peak(silent), 0.0);
    // All three lengths are below one 32-frame block, 31 being the longest such input. The output
    // keeps the input's length but holds zeros.
    for (const std::size_t n : {0u, 1u, 31u}) {
        ChromeCompressor fresh(48000);
        const auto out = run(fresh, std::vector<float>(n, 0.9f));
        EXPECT_EQ(out.size(), n);
        EXPECT_EQ(soundtest::peak(out), 0.0);
        // Nothing entered the delay line: a later stream starts as on a fresh compressor.
        ChromeCompressor reference(48000);
        EXPECT_TRUE(identical(run(fresh, tone(2048, 48000)), run(reference, tone(2048, 48000))));
    }
}

TEST(ChromeCompressor, SplitCallsMatchOneCall) {
    const auto input = tone(8192, 48000);
    for (const std::size_t cut : {32u, 1024u, 4000u}) {
        SCOPED_TRACE(cut);
        // Two objects are needed, since a shared one would enter the split run with the state left
        // by the whole run.
        ChromeCompressor whole(48000), split(48000);
        const auto once = run(whole, input);
        auto parts = run(split, std::vector<float>(input.begin(), input.begin() + long(cut)));
        const auto rest = run(split, std::vector<float>(input.begin() + long(cut), input.end()));
        parts.insert(parts.end(), rest.begin(), rest.end());
        if (cut % 32 == 0) {
            EXPECT_TRUE(identical(once, parts));
        } else {
            // A partial block is dropped, so the stream no longer lines up.
            EXPECT_FALSE(identical(once, parts));
        }
    }
}

TEST(ChromeCompressor, AlarmSettlesAfterFourCycles) {
    const auto cycles = morvane::TimerSounds::alarmCycles(48000);
    EXPECT_FALSE(identical(cycles.first, cycles.loop));
    // Later cycles start with the previous cycle's last look-ahead frames: silence here.
    for (std::size_t i = 0; i < 288; ++i) ASSERT_EQ(cycles.first[i], 0.0f);

    const auto dry = morvane::TimerSounds::alarmDry(48000, 67200);
    ChromeCompressor compressor(48000);
    std::vector<std::vector<float>> runs;
    // One compressor takes the same dry cycle five times, so each run starts from the state the
    // previous one left. 67200 frames are 2100 whole blocks of 32, so no frames are lost between
    // cycles.
    for (int i = 0; i < 5; ++i) runs.push_back(run(compressor, dry));
    EXPECT_TRUE(identical(runs[0], cycles.first));
    EXPECT_TRUE(identical(runs[3], cycles.loop));
    const auto &fourth = runs[3], &fifth = runs[4];
    double difference = 0, level = 0;
    for (std::size_t i = 0; i < fifth.size(); ++i) {
        difference += std::pow(double(fifth[i]) - fourth[i], 2);
        level += double(fourth[i]) * fourth[i];
    }
    // The root of the summed squared differences over the summed squares of the fourth run is a
    // relative error, independent of loudness and length. Below 1e-3 the fifth cycle differs by
    // less than a thousandth, so repeating the fourth stands in for the later ones.
    EXPECT_LT(std::sqrt(difference / level), 1e-3);
    EXPECT_LE(soundtest::peak(cycles.loop), 1.0);
    EXPECT_GT(soundtest::rms(cycles.loop), 0.05);
}
