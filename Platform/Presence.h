#pragma once

#include <functional>

namespace talvor {

// Whether the student is at the machine: the time since the last input of any kind, and the
// moments the machine sleeps and wakes, the displays sleep and wake, and the screen locks and
// unlocks.
class Presence {
public:
    enum class Event { willSleep, didWake, displaysSlept, displaysWoke, screenLocked, screenUnlocked };

    virtual ~Presence() = default;

    // Seconds since the last key press or pointer move; 0 when the desktop cannot tell.
    [[nodiscard]] virtual double secondsSinceLastInput() const = 0;
    // `observer` runs on the main loop for every event, from then on.
    virtual void observe(std::function<void(Event)> observer) = 0;
};

}  // namespace talvor
