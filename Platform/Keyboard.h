#pragma once

namespace talvor {

// Reads the keyboard's modifier state and posts synthesized keys. Main loop only.
class Keyboard {
public:
    virtual ~Keyboard() = default;

    // Whether Shift, Ctrl, Alt or Super is held (Caps Lock and the like are not looked at).
    [[nodiscard]] virtual bool modifiersDown() const = 0;
    // Posts the copy key (down, then up) to the application in front.
    virtual void postCopy() = 0;
    // Whether a posted copy key can reach another application at all.
    [[nodiscard]] virtual bool canPostCopy() const { return true; }
};

// A synthesized Ctrl+C would reach a terminal as an interrupt of its program: nothing is
// posted, and as nothing waits on held keys then, none reads as held.
class HeadlessKeyboard final : public Keyboard {
public:
    [[nodiscard]] bool modifiersDown() const override { return false; }
    void postCopy() override {}
    [[nodiscard]] bool canPostCopy() const override { return false; }
};

}  // namespace talvor
