// A listening aid for the timer's sounds (not built by CMake, not run by the tests): writes
// 32-bit float mono WAV files at 48 kHz into the folder given (default: the current one):
// each focus loop once and three times over (to hear the seam), the dry alarm cycle, and
// the compressed first and settled cycles.
//
//   g++ -std=c++20 -O2 -ffp-contract=off -I. tools/timer_sounds_wav.cpp \
//       Morvane/Logic/Timer/TimerSounds/*.cpp -o /tmp/timer-sounds-wav && /tmp/timer-sounds-wav /tmp
//   sox /tmp/brown.wav -n stats     # DC offset about 0; brown's RMS near -18.4 dBFS
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Morvane/Logic/Timer/TimerSounds/TimerSounds.h"

namespace {

constexpr std::uint32_t kRate = 48000;

void put32(std::FILE* f, std::uint32_t v) {
    const unsigned char bytes[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                                    std::uint8_t(v >> 24)};
    std::fwrite(bytes, 1, 4, f);
}
void put16(std::FILE* f, std::uint16_t v) {
    const unsigned char bytes[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
    std::fwrite(bytes, 1, 2, f);
}

bool writeWav(const std::string& path, const std::vector<float>& samples) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const auto dataBytes = std::uint32_t(samples.size() * 4);
    std::fwrite("RIFF", 1, 4, f);
    put32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 3);  // IEEE float
    put16(f, 1);  // mono
    put32(f, kRate);
    put32(f, kRate * 4);
    put16(f, 4);
    put16(f, 32);
    std::fwrite("data", 1, 4, f);
    put32(f, dataBytes);
    for (const float s : samples) {
        std::uint32_t bits;
        static_assert(sizeof bits == sizeof s);
        __builtin_memcpy(&bits, &s, 4);
        put32(f, bits);
    }
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace morvane;
    const std::string folder = argc > 1 ? std::string(argv[1]) + "/" : "";
    std::mt19937_64 engine(2026);
    const auto random = [&] { return double(engine() >> 11) * 0x1.0p-53; };
    bool ok = true;
    for (const char* sound : {"brown", "rain", "waves"}) {
        const auto loop = TimerSounds::focusLoop(sound, kRate, random);
        std::vector<float> thrice;
        for (int i = 0; i < 3; ++i) thrice.insert(thrice.end(), loop.begin(), loop.end());
        ok = writeWav(folder + sound + ".wav", loop) && writeWav(folder + sound + "-x3.wav", thrice) && ok;
    }
    const auto [first, loop] = TimerSounds::alarmCycles(kRate);
    ok = writeWav(folder + "alarm-dry.wav", TimerSounds::alarmDry(kRate, 67200)) && ok;
    ok = writeWav(folder + "alarm-first.wav", first) && writeWav(folder + "alarm-loop.wav", loop) && ok;
    if (!ok) std::fprintf(stderr, "could not write every file\n");
    return ok ? 0 : 1;
}
