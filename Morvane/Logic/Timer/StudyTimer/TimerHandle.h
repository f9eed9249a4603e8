#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace morvane {

// A host timer as the study timer knows it: a number handed out by the host, given back to
// clear the timer, and never interpreted.
struct TimerHandle {
    std::int64_t id = 0;
    friend bool operator==(TimerHandle, TimerHandle) = default;
};

}  // namespace morvane

template <>
struct std::hash<morvane::TimerHandle> {
    std::size_t operator()(morvane::TimerHandle handle) const noexcept { return std::hash<std::int64_t>()(handle.id); }
};
