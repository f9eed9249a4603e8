#pragma once

#include <functional>

namespace talvor {

// The desktop's Do Not Disturb: notifications held back while the student asked for quiet.
class DoNotDisturb {
public:
    virtual ~DoNotDisturb() = default;
    // `observer` runs on the main loop each time Do Not Disturb turns on or off, from then on;
    // when it is already on, it is first told so at once, as a change to on would be: a quiet
    // kept from yesterday is as much the student's as one turned on today.
    virtual void observe(std::function<void(bool on)> observer) = 0;
};

}  // namespace talvor
