#pragma once

namespace talvor {

// Whether the program starts when the user logs in.
class LoginItem {
public:
    virtual ~LoginItem() = default;

    [[nodiscard]] virtual bool isEnabled() const = 0;
    // False when the change could not be made.
    virtual bool setEnabled(bool enabled) = 0;
};

}  // namespace talvor
