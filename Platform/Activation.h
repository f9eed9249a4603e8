#pragma once

namespace talvor {

// Whether the program shows among the desktop's running programs, and bringing it to the front.
class Activation {
public:
    // `regular`: a program in the task bar; `accessory`: only its status item and its windows.
    enum class Policy { regular, accessory };

    virtual ~Activation() = default;

    virtual void setPolicy(Policy policy) = 0;
    // Brings the program's window in front of other programs' windows, when it has one.
    virtual void activate() = 0;
};

}  // namespace talvor
