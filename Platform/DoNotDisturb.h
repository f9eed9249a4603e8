#pragma once

#include <functional>

namespace talvor {

// The desktop's Do Not Disturb: notifications held back while the student asked for quiet.
class DoNotDisturb {
public:
    virtual ~DoNotDisturb() = default;
    // `observer` runs on the main loop each time Do Not Disturb turns on or off, from then on.
    virtual void observe(std::function<void(bool on)> observer) = 0;
};

}  // namespace talvor
