#pragma once

namespace talvor {

// The desktop's alert sound: what a command plays when it could not act.
class SystemBeep {
public:
    virtual ~SystemBeep() = default;
    virtual void beep() = 0;
};

}  // namespace talvor
