#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Defaults.h"
#include "Platform/HotKeys.h"
#include "Platform/Log.h"

namespace talvor {

// Global keys through libkeybinder on X11. Keybinder calls on every press, the keyboard's
// repeats included; a binding here answers the first press only, then watches the key
// (XQueryKeymap every 25 ms) and runs its handler once when the key is up. Without X11 (a
// Wayland session, where the desktop may bind them instead: PortalHotKeys, which says why they are
// off there) or keybinder, nothing binds, and the log says so once; keybinder is loaded at the first binding. A combination the
// student set or removed is kept in `store` (`keptHotKeys`). Main loop only.
class LinuxHotKeys final : public HotKeys {
public:
    explicit LinuxHotKeys(Log log, Defaults* store = nullptr);
    ~LinuxHotKeys() override;
    LinuxHotKeys(const LinuxHotKeys&) = delete;
    LinuxHotKeys& operator=(const LinuxHotKeys&) = delete;

    bool bind(const std::string& name, const KeyCombination& keys, std::function<void()> released) override;
    std::optional<KeyCombination> combination(const std::string& name) const override;
    void setCombination(const std::string& name, const KeyCombination& keys) override;
    void removeCombination(const std::string& name) override;
    void setEnabled(bool on) override;
    std::optional<KeyCombination> combinationFrom(const KeyEvent& event) const override;
    std::string displayText(const KeyCombination& keys) const override;
    std::optional<std::string> keyCharacter(const KeyCombination& keys) const override;

private:
    struct Binding {
        std::string name;
        std::optional<KeyCombination> keys;
        std::string accelerator;  // while grabbed
        unsigned keycode = 0;
        std::function<void()> released;
        std::optional<morvane::TimerId> watch;  // while the key is held
    };
    static void pressed(const char* keystring, void* data);
    bool grab(Binding& binding);
    void ungrab(Binding& binding);
    [[nodiscard]] bool canGrab();
    Binding* find(const std::string& name) const;

    Log log_;
    Defaults* store_;
    bool warned_ = false;
    bool enabled_ = true;
    std::vector<std::unique_ptr<Binding>> bindings_;
};

}  // namespace talvor
