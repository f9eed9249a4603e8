#pragma once

#include <cstdint>

namespace bench {

// The seeded generator of tools/xorshift32.js, so that node's side of a benchmark runs on the
// same data: x ^= x << 13, x >> 17, x << 5.
struct Xorshift32 {
    std::uint32_t x;
    std::uint32_t operator()() {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    }
};

}  // namespace bench
