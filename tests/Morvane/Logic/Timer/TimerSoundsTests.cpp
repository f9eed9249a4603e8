// The focus loops and the alarm: lengths, the order the random source is read in, level,
// seam, spectrum and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/Timer/TimerSounds/TimerSounds.h"
#include "tests/Morvane/Logic/Timer/SoundAnalysis.h"
#include "tests/support/fixtures/TestData.h"

namespace TimerSounds = morvane::TimerSounds;
using namespace soundtest;

namespace {

// A seeded uniform source in [0, 1) that remembers what it handed out.
struct RecordedRandom {
    explicit RecordedRandom(std::uint64_t seed) : engine(seed) {}
    double operator()() {
        // Shifting by 11 keeps the top 53 bits, as many as a double holds exactly. The largest
        // result is 1 - 2^-53, so 1.0 never comes out; the sound functions reject that value.
        drawn.push_back(double(engine() >> 11) * 0x1.0p-53);
        return drawn.back();
    }
    std::mt19937_64 engine;
    std::vector<double> drawn;
};

std::vector<float> loopOf(std::string_view sound, double rate, std::uint64_t seed, std::size_t* calls = nullptr) {
    RecordedRandom random(seed);
    // The lambda captures the source by reference. The draws are therefore recorded in this
    // object, and the count read afterwards is right even if the callable itself is copied.
    auto out = TimerSounds::focusLoop(sound, rate, [&] { return random(); });
    if (calls) *calls = random.drawn.size();
    return out;
}

// Compares bit patterns instead of values, so 0.0 and -0.0 count as different and a NaN equals the
// same NaN.
bool identical(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](float x, float y) {
               return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y);
           });
}

// The highest sample allowed, 0.6125: multiplied by 1.6 it gives 0.98. It is a float because the
// samples are.
constexpr float kPeakLimit = float(0.98 / 1.6);

}  // namespace

TEST(TimerSounds, LoopLengthsAndRandomCallCounts) {
    for (const double rate : {48000.0, 44100.0}) {
        SCOPED_TRACE(rate);
        // n is twelve seconds of samples and N adds the half second that is blended into the
        // start: 576000 + 24000 = 600000 at 48000 Hz. Brown draws once for each of the N samples,
        // waves twice.
        const std::size_t n = rate == 48000 ? 576000 : 529200, N = n + std::size_t(std::round(rate * 0.5));
        std::size_t calls = 0;
        EXPECT_EQ(loopOf("brown", rate, 1, &calls).size(), n);
        EXPECT_EQ(calls, N);
        EXPECT_EQ(loopOf("waves", rate, 1, &calls).size(), n);
        EXPECT_EQ(calls, 2 * N);
    }
    // Rain: N for the bed, then per drop four draws and one per drop sample; replayed here.
    RecordedRandom random(7);
    const auto rain = TimerSounds::focusLoop("rain", 48000, [&] { return random(); });
    ASSERT_EQ(rain.size(), 576000u);
    const double N = 600000;
    std::size_t position = 600000;
    int drops = 0;
    // Each pass reads one drop's header and jumps over its samples. The first draw gives the start
    // p and the fourth the decay: a draw of 0.5 gives 0.008 * 48000 = 384 samples, so the drop
    // lasts 5 * 384 = 1920 and position moves by 1924. A drop that starts near the end is cut at N
    // and draws less.
    while (position < random.drawn.size()) {
        const double p = std::floor(N * random.drawn[position]);
        const double tau = (random.drawn[position + 3] * 0.01 + 0.003) * 48000;
        position += 4 + std::size_t(std::min(std::round(tau * 5), N - p));
        ++drops;
    }
    EXPECT_EQ(drops, 475);
    // Ending exactly on the last draw shows that the replay stayed in step. One draw too many or
    // too few would make every later header be read from the wrong place.
    EXPECT_EQ(position, random.drawn.size());
}

// Any positive rate makes a loop, however short: the rows of tools/timer_sounds_oracle.js
// run from 1 down to a rate whose loop holds no sample. The source is the golden-ratio
// sequence the script uses. Brown and rain are exact; the waves go through cos and pow, whose
// last bit may differ between libraries.
TEST(TimerSounds, RatesBelowOneMakeShortLoopsAsNodeDoes) {
    using morvane::JSONValue;
    const JSONValue oracle =
        morvane::JSONParser::parse(testsupport::readFile(testsupport::fixture("timer/low_rates.json")));
    for (const JSONValue& row : *oracle["rows"]->arrayValue()) {
        const double rate = *row["rate"]->numberValue();
        SCOPED_TRACE(rate);
        for (const char* sound : {"brown", "rain", "waves"}) {
            SCOPED_TRACE(sound);
            const JSONValue expected = *row[sound];
            std::uint64_t k = 0;
            // k is both the sequence index and the call counter. The sequence starts 0, 0.618,
            // 0.236.
            const auto loop =
                TimerSounds::focusLoop(sound, rate, [&] { return std::fmod(double(k++) * 0.6180339887498949, 1); });
            EXPECT_EQ(double(k), *expected["calls"]->numberValue());
            const auto& samples = *expected["samples"]->arrayValue();
            // The sizes must agree before the loop below indexes both arrays.
            ASSERT_EQ(loop.size(), samples.size());
            for (std::size_t i = 0; i < loop.size(); ++i) {
                const auto want = float(*samples[i].numberValue());
                if (std::string_view(sound) == "waves") {
                    EXPECT_NEAR(loop[i], want, 1e-6) << i;
                } else {
                    EXPECT_EQ(std::bit_cast<std::uint32_t>(loop[i]), std::bit_cast<std::uint32_t>(want)) << i;
                }
            }
        }
        const auto cycles = TimerSounds::alarmCycles(rate);
        const auto length = std::size_t(*row["alarmLength"]->numberValue());
        EXPECT_EQ(cycles.first.size(), length);
        EXPECT_EQ(cycles.loop.size(), length);
    }
}

TEST(TimerSounds, SameSequenceSameSamplesAndUnknownNamesAreWaves) {
    for (const char* sound : {"brown", "rain", "waves"}) {
        SCOPED_TRACE(sound);
        EXPECT_TRUE(identical(loopOf(sound, 16000, 11), loopOf(sound, 16000, 11)));
        EXPECT_FALSE(identical(loopOf(sound, 16000, 11), loopOf(sound, 16000, 12)));
    }
    const auto waves = loopOf("waves", 22050, 3);
    // Names are matched exactly: "Brown" with a capital and the empty string both fall through to
    // waves, with the same draws and the same samples.
    for (const char* other : {"off", "", "Brown", "ocean"})
        EXPECT_TRUE(identical(loopOf(other, 22050, 3), waves)) << other;
}

// A draw of 0.5 makes each step 2 * 0.5 - 1 = 0, so the signal never leaves zero. Its level is
// zero too, and a plain 0.12 / rms gain would turn it into NaN; the expected result is silence at
// full length.
TEST(TimerSounds, ConstantHalfGivesSilentBrown) {
    const auto brown = TimerSounds::focusLoop("brown", 48000, [] { return 0.5; });
    ASSERT_EQ(brown.size(), 576000u);
    EXPECT_EQ(peak(brown), 0.0);
}

TEST(TimerSounds, LevelMeanAndPeakLimit) {
    for (const char* sound : {"brown", "rain", "waves"}) {
        for (const std::uint64_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::string(sound) + " seed " + std::to_string(seed));
            const auto loop = loopOf(sound, seed == 1 ? 48000 : 16000, seed);
            const double level = rms(loop), top = peak(loop);
            EXPECT_LT(std::fabs(mean(loop)), 1e-6);
            EXPECT_LE(top, kPeakLimit);
            // Two outcomes are valid. Either the loop reaches an rms of 0.12 with its peak under
            // the limit, or the peak would have gone over, and the gain was lowered until the peak
            // sits on the limit and the rms stays below 0.12.
            const bool atLevel = std::fabs(level - 0.12) < 1e-5 && top < kPeakLimit;
            const bool limited = std::fabs(top - kPeakLimit) <= 1e-7 && level < 0.12;
            EXPECT_TRUE(atLevel || limited) << "rms " << level << " peak " << top;
        }
    }
}

// Repeats the whole brown calculation from the recorded draws and demands exact equality, so the
// order of operations and each rounding to float matter. Changing either here or in the generator
// breaks the match.
TEST(TimerSounds, BrownFirstSampleFollowsTheStepsWithFloatStores) {
    const double rate = 48000;
    RecordedRandom random(5);
    const auto loop = TimerSounds::focusLoop("brown", rate, [&] { return random(); });
    const std::size_t n = 576000, c = 24000;
    std::vector<float> b(n + c);
    double s = 0;
    // The running value s stays a double; only the stored copy is rounded to float, and the
    // rounding does not feed into the next step. A first draw of 0.75 gives 0.5 * 0.02 / 1.02 =
    // 0.0098.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = float(s = (s + (2 * random.drawn[i] - 1) * 0.02) / 1.02);
    // At g = 0 the first sample becomes b[n], the one that follows b[n - 1] in the unfaded signal.
    // That is why the jump from the loop's end back to its start is an ordinary step.
    b[0] = float(b[n] * std::sqrt(1.0) + std::sqrt(0.0) * b[0]);  // the seam at g = 0
    for (std::size_t i = 1; i < c; ++i) {
        const double g = double(i) / double(c);
        // The squares of the two weights add up to 1, which keeps the power of the blend steady:
        // at g = 0.25 they are 0.866 and 0.5.
        b[i] = float(b[n + i] * std::sqrt(1 - g) + std::sqrt(g) * b[i]);
    }
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += b[i];
    const double m = sum / double(n);
    double Q = 0, P = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // The level and the peak are measured on the values after they are stored as floats, not
        // on the exact differences.
        b[i] = float(b[i] - m);
        Q += double(b[i]) * b[i];
        P = std::max(P, double(std::fabs(b[i])));
    }
    double G = 0.12 / std::sqrt(Q / double(n));
    // For example, an rms of 0.1 with a peak of 0.6 gives G = 1.2, and 0.6 * 1.2 * 1.6 = 1.152 is
    // too high. G drops to 0.98 / 0.96 = 1.021 and the peak lands on 0.6125.
    if (P * G * 1.6 > 0.98) G = 0.98 / (P * 1.6);
    // The first sample has been through the blend and the last has not, so the two cover both
    // parts of the loop.
    EXPECT_EQ(loop[0], float(b[0] * G));
    EXPECT_EQ(loop[n - 1], float(b[n - 1] * G));
}

TEST(TimerSounds, LoopsWrapWithoutAClick) {
    for (const char* sound : {"brown", "rain", "waves"}) {
        SCOPED_TRACE(sound);
        const auto loop = loopOf(sound, 16000, 9);
        double sum = 0;
        // The typical step between neighbours is the yardstick: the jump from the last sample to
        // the first may be at most four times its rms.
        for (std::size_t i = 1; i < loop.size(); ++i) sum += std::pow(double(loop[i]) - loop[i - 1], 2);
        const double stepRms = std::sqrt(sum / double(loop.size() - 1));
        EXPECT_LE(std::fabs(double(loop.front()) - loop.back()), 4 * stepRms);
    }
}

TEST(TimerSounds, SpectralShapes) {
    const double rate = 48000;
    // Brown noise falls by about 6 dB an octave: density ratio near 4 between octaves.
    const auto spectrum = powerSpectrum(loopOf("brown", rate, 21), 12);
    const double ratio = bandDensity(spectrum, rate, 1000, 2000) / bandDensity(spectrum, rate, 2000, 4000);
    EXPECT_GT(ratio, 3.0);
    EXPECT_LT(ratio, 5.5);

    // Waves swell to their crest at 3 s and 9 s, the second at 0.8 of the level.
    const auto waves = loopOf("waves", rate, 21);
    // Half a second at 48000 Hz, so the twelve-second loop gives 24 levels.
    const std::size_t window = 24000;
    std::vector<double> levels;
    for (std::size_t start = 0; start + window <= waves.size(); start += window)
        levels.push_back(rms(waves, start, start + window));
    // Returns an index into the whole of `levels`, not into the searched range, so the second
    // crest comes out between 12 and 23.
    const auto crest = [&](std::size_t from, std::size_t to) {
        return std::size_t(std::max_element(levels.begin() + long(from), levels.begin() + long(to)) - levels.begin());
    };
    const std::size_t first = crest(0, 12), second = crest(12, 24);
    // Turns a window index into the time of its centre: window 5 covers 2.5 to 3 s and is centred
    // on 2.75 s. Indices 4 to 7 pass.
    EXPECT_NEAR(double(first) * 0.5 + 0.25, 3.0, 1.0);
    EXPECT_NEAR(double(second) * 0.5 + 0.25, 9.0, 1.0);
    EXPECT_GT(levels[second] / levels[first], 0.7);
    EXPECT_LT(levels[second] / levels[first], 0.9);
}

TEST(TimerSounds, AlarmLengthsAndSilences) {
    struct Case {
        double rate;
        std::size_t frames;
    };
    for (const Case c : {Case{48000, 67200}, Case{44100, 61740}}) {
        SCOPED_TRACE(c.rate);
        const auto [first, loop] = TimerSounds::alarmCycles(c.rate);
        ASSERT_EQ(first.size(), c.frames);
        ASSERT_EQ(loop.size(), c.frames);
        // The frames left over after the last full group of 32 must be zero in the repeating
        // cycle. 61740 = 1929 * 32 + 12 leaves twelve, while 67200 divides evenly, so only the
        // 44100 Hz case exercises this.
        const std::size_t tail = c.frames % 32;
        for (std::size_t i = c.frames - tail; i < c.frames; ++i) EXPECT_EQ(loop[i], 0.0f);
        EXPECT_EQ(tail, c.rate == 44100 ? 12u : 0u);

        const auto dry = TimerSounds::alarmDry(c.rate, std::int64_t(c.frames));
        // Beeps start every 0.4 s and last 0.35 s. At 48000 Hz the second runs from 19200 to
        // 36000, and the silence after it lasts until 38400.
        for (const double start : {0.0, 0.4, 0.8}) {
            const auto s = std::size_t(std::round(c.rate * start)),
                       e = std::size_t(std::round((start + 0.35) * c.rate));
            EXPECT_EQ(dry[s], 0.0f);
            EXPECT_GT(rms(dry, s, e), 0.1);
            // Silent from the end of this beep to the next (or to the end of the cycle).
            const auto next = std::size_t(std::round((start + 0.4) * c.rate));
            EXPECT_EQ(peak(std::vector<float>(dry.begin() + long(e), dry.begin() + long(std::min(next, dry.size())))),
                      0.0);
        }
    }
}

TEST(TimerSounds, AlarmTonesAndHarmonics) {
    const double rate = 48000;
    const auto dry = TimerSounds::alarmDry(rate, 67200);
    // Beep one: high part 0..7200, low part 7200..16800.
    const double high880 = tonePower(dry, 880, rate, 0, 7200), high660 = tonePower(dry, 660, rate, 0, 7200);
    const double low880 = tonePower(dry, 880, rate, 7200, 16800), low660 = tonePower(dry, 660, rate, 7200, 16800);
    EXPECT_GT(high880, 100 * high660);
    EXPECT_GT(low660, 100 * low880);
    // 1760 and 1320 Hz are the second harmonics of the two tones. Their near absence shows that
    // the tones hold odd harmonics only.
    EXPECT_LT(tonePower(dry, 1760, rate, 0, 7200), high880 * 1e-4);
    EXPECT_LT(tonePower(dry, 1320, rate, 7200, 16800), low660 * 1e-4);

    // At 8000 Hz only the first two odd harmonics fit below half the rate.
    const auto narrow = TimerSounds::alarmDry(8000, 11200);
    // 880 and 2640 Hz lie below 4000 Hz, but the fifth harmonic at 4400 Hz does not.
    const double fundamental = tonePower(narrow, 880, 8000, 0, 1200);
    EXPECT_GT(tonePower(narrow, 2640, 8000, 0, 1200), fundamental / 20);
    // 3600 Hz is where a 4400 Hz harmonic would fold back at this rate (8000 - 4400), so power
    // there would mean it had not been left out.
    for (const double f : {1760.0, 3520.0, 3600.0})
        EXPECT_LT(tonePower(narrow, f, 8000, 0, 1200), fundamental * 1e-3) << f;

    // At 1760 Hz the 880 Hz part is not below half the rate: silent; the 660 Hz part sounds.
    const auto low = TimerSounds::alarmDry(1760, 2464);
    // The high part lasts 0.15 s, which is 264 samples at 1760 Hz, and the beep ends at 0.35 s,
    // sample 616.
    EXPECT_EQ(peak(std::vector<float>(low.begin(), low.begin() + 264)), 0.0);
    EXPECT_GT(peak(std::vector<float>(low.begin() + 264, low.begin() + 616)), 0.01);
}

TEST(TimerSounds, BadRatesAndSourcesGiveEmptyArrays) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Covers zero of both signs, the smallest negative double, NaN, infinity and a finite rate
    // that is too large. The random source is valid here, so the rate alone must cause the empty
    // result.
    for (const double rate : {0.0, -0.0, -48000.0, -5e-324, nan, 1e12, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(rate);
        EXPECT_TRUE(loopOf("rain", rate, 1).empty());
        const auto cycles = TimerSounds::alarmCycles(rate);
        EXPECT_TRUE(cycles.first.empty() && cycles.loop.empty());
        EXPECT_TRUE(TimerSounds::alarmDry(rate, 100).empty());
    }
    EXPECT_TRUE(TimerSounds::alarmDry(48000, -5).empty());
    // Draws must lie in [0, 1): 1.0 itself is already out of range.
    for (const double bad : {1.0, nan, -0.25, 2.0}) {
        for (const char* sound : {"brown", "rain", "waves"}) {
            SCOPED_TRACE(std::string(sound) + " " + std::to_string(bad));
            EXPECT_TRUE(TimerSounds::focusLoop(sound, 8000, [&] { return bad; }).empty());
        }
    }
    // A source that goes bad only when the drops start.
    int calls = 0;
    // At 8000 Hz the bed takes 96000 + 4000 = 100000 draws, so call 100001 is the first one for a
    // drop. The result must be empty even though the bed was already complete, and the count below
    // proves that the source was read that far.
    EXPECT_TRUE(TimerSounds::focusLoop("rain", 8000, [&] { return ++calls > 100000 ? 1.0 : 0.25; }).empty());
    EXPECT_GT(calls, 100000);
}
