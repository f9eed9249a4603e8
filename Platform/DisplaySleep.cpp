/*
 * Turns power levels into events by remembering the last state: readings of 0, 1, 3, 0 give
 * nothing, displaysSlept, nothing, displaysWoke.
 */
#include "Platform/DisplaySleep.h"

namespace talvor {

namespace {

constexpr std::int64_t kOn = 0;
constexpr std::int64_t kOff = 3;

}  // namespace

std::optional<Presence::Event> DisplaySleep::reading(std::int64_t level) {
    if (level < kOn || level > kOff) return std::nullopt;
    const bool asleep = level != kOn;
    if (asleep == asleep_) return std::nullopt;
    asleep_ = asleep;
    return asleep ? Presence::Event::displaysSlept : Presence::Event::displaysWoke;
}

}  // namespace talvor
