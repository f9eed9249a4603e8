#pragma once

#include <cstdint>
#include <optional>

#include "Platform/Presence.h"

namespace talvor {

// The displays' power level as X's DPMS and GNOME's power-save mode both give it (0 on,
// 1 standby, 2 suspend, 3 off; anything else unknown), read again and again, turned into the
// moments the displays go to sleep and wake. Any level past "on" is asleep; an unknown level
// changes nothing. They count as awake before the first reading.
class DisplaySleep {
public:
    // displaysSlept when this reading leaves "on", displaysWoke when it comes back to it.
    [[nodiscard]] std::optional<Presence::Event> reading(std::int64_t level);

private:
    bool asleep_ = false;
};

}  // namespace talvor
