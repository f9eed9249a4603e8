#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

// The study timer's sounds, made as mono float samples for the host to play: three seamless
// focus loops and the end-of-run alarm. Nothing is stored; the same sample rate and random
// sequence always give the same samples, bit for bit.
//
// Arithmetic is in doubles; a value is rounded to float only where it is stored into a
// sample array. The source is built with -ffp-contract=off, like the compressor's.
//
// A sample rate that is not a number above 0 and up to kMaxSampleRate gives empty arrays,
// and so does a random source that returns anything outside [0, 1): a drop can then never
// start outside its buffer. Rates below 1 are taken as they come: 0.5 gives a loop of 6
// samples, and a rate under 1/24 a loop of none.
namespace morvane::TimerSounds {

inline constexpr double loopSeconds = 12.0;
inline constexpr double crossfadeSeconds = 0.5;
// The highest rate audio hardware offers, four times the usual 192 kHz.
inline constexpr double kMaxSampleRate = 768000.0;

// One loop of round(sampleRate × 12) samples that runs on seamlessly from its last sample
// to its first: "brown", "rain", or waves for any other name ("waves", "off", …). Its mean
// is 0 and its RMS 0.12, unless the peak limit lowers it: no sample exceeds 0.98 / 1.6, the
// largest playback gain. `random` is called N times for brown, 2N for waves, and N plus
// 4 per drop plus 1 per drop sample for rain (N = loop plus crossfade samples).
[[nodiscard]] std::vector<float> focusLoop(std::string_view sound, double sampleRate,
                                           const std::function<double()>& random);

struct AlarmCycles {
    std::vector<float> first;  // the first 1.4 s cycle, after the compressor's look-ahead silence
    std::vector<float> loop;   // the settled cycle, repeated after the first
};

// Two compressed 1.4 s cycles of three falling beeps (880 then 660 Hz square waves).
[[nodiscard]] AlarmCycles alarmCycles(double sampleRate);

// The uncompressed cycle in `frames` samples: beeps at 0, 0.4 and 0.8 s, each 0.15 s at
// 880 Hz then 0.2 s at 660 Hz, silent elsewhere. Negative `frames` give an empty array.
[[nodiscard]] std::vector<float> alarmDry(double sampleRate, std::int64_t frames);

}  // namespace morvane::TimerSounds
