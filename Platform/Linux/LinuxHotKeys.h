#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "Platform/HotKeys.h"
#include "Platform/Log.h"

namespace talvor {

// Global keys through libkeybinder on X11. Keybinder calls on every press, the keyboard's
// repeats included; a binding here answers the first press only, then watches the key
// (XQueryKeymap every 25 ms) and runs its handler once when the key is up. Without X11 (a
// Wayland session) nothing binds, and the log says so once. Main loop only.
class LinuxHotKeys final : public HotKeys {
public:
    explicit LinuxHotKeys(Log log);
    ~LinuxHotKeys() override;
    LinuxHotKeys(const LinuxHotKeys&) = delete;
    LinuxHotKeys& operator=(const LinuxHotKeys&) = delete;

    bool bind(const std::string& name, const KeyCombination& keys, std::function<void()> released) override;

private:
    struct Binding {
        std::string accelerator;
        unsigned keycode = 0;
        std::function<void()> released;
        std::optional<morvane::TimerId> watch;  // while the key is held
    };
    static void pressed(const char* keystring, void* data);

    Log log_;
    bool warned_ = false;
    std::vector<std::unique_ptr<Binding>> bindings_;
};

}  // namespace talvor
