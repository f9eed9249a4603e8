#pragma once

#include <cstdint>
#include <functional>

#include "Platform/HotKeys.h"

namespace talvor {

// Sees the key presses and left-button clicks meant for the program's own windows before they
// act, and may swallow them. A press of a modifier key alone is not shown. Also tells when the
// window the page shows in loses the keyboard focus. Main loop only; a handler may remove its
// own monitor.
class KeyMonitor {
public:
    struct Event {
        enum class Kind { key, click, focusLost } kind = Kind::key;
        KeyEvent key;  // for a key
    };
    enum class Verdict { pass, swallow };
    using Handler = std::function<Verdict(const Event& event)>;
    using Token = std::uint64_t;

    virtual ~KeyMonitor() = default;
    virtual Token install(Handler handler) = 0;
    virtual void remove(Token token) = 0;
    // Whether the page's window has the keyboard focus, so that the keys pressed now are meant
    // for the page.
    [[nodiscard]] virtual bool pageInFront() const = 0;
};

}  // namespace talvor
