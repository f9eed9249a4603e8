#include "Platform/Linux/LinuxHotKeys.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <keybinder.h>

#include <X11/Xlib.h>

#include <utility>

namespace talvor {

namespace {

constexpr morvane::MainLoop::Duration kWatchInterval{25};

Display* xDisplay() {
    GdkDisplay* display = gdk_display_get_default();
    return display && GDK_IS_X11_DISPLAY(display) ? GDK_DISPLAY_XDISPLAY(display) : nullptr;
}

bool isDown(unsigned keycode) {
    Display* display = xDisplay();
    if (!display) return false;
    char keys[32] = {};
    XQueryKeymap(display, keys);
    return keycode < 256 && (keys[keycode / 8] & (1 << (keycode % 8))) != 0;
}

}  // namespace

LinuxHotKeys::LinuxHotKeys(Log log) : log_(std::move(log)) {}

LinuxHotKeys::~LinuxHotKeys() {
    for (const auto& binding : bindings_) {
        keybinder_unbind_all(binding->accelerator.c_str());
        if (binding->watch) morvane::MainLoop::current().cancel(*binding->watch);
    }
}

bool LinuxHotKeys::bind(const std::string& name, const KeyCombination& keys, std::function<void()> released) {
    static const bool initialised = [] {
        keybinder_init();
        return true;
    }();
    (void)initialised;
    if (!keybinder_supported() || !xDisplay()) {
        if (!std::exchange(warned_, true))
            log_("global hot keys need an X11 session; " + name + " and the others are off");
        return false;
    }
    auto binding = std::make_unique<Binding>();
    binding->accelerator = keys.accelerator();
    guint keyval = 0;
    GdkModifierType modifiers{};
    gtk_accelerator_parse(binding->accelerator.c_str(), &keyval, &modifiers);
    binding->keycode = XKeysymToKeycode(xDisplay(), keyval);
    binding->released = std::move(released);
    if (!keyval || !binding->keycode ||
        !keybinder_bind(binding->accelerator.c_str(), &LinuxHotKeys::pressed, binding.get())) {
        log_("could not bind " + keys.displayText() + " for " + name + ": another program may hold it");
        return false;
    }
    bindings_.push_back(std::move(binding));
    return true;
}

void LinuxHotKeys::pressed(const char* keystring, void* data) {
    (void)keystring;
    auto& binding = *static_cast<Binding*>(data);
    if (binding.watch) return;  // a repeat of the press being watched
    auto& loop = morvane::MainLoop::current();
    binding.watch = loop.every(kWatchInterval, [&binding, &loop] {
        if (isDown(binding.keycode)) return;
        loop.cancel(*binding.watch);
        binding.watch.reset();
        binding.released();
    });
}

}  // namespace talvor
