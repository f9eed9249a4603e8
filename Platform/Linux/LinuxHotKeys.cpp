#include "Platform/Linux/LinuxHotKeys.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <keybinder.h>

#include <X11/Xlib.h>

#include <utility>

#include "Platform/Linux/KeyNames.h"
#include "Platform/Linux/LibraryOnUse.h"
#include "Platform/Linux/SessionBackend.h"

namespace talvor {

namespace {

constexpr morvane::MainLoop::Duration kWatchInterval{25};

struct Keybinder {
    static constexpr const char* kLibrary = "libkeybinder-3.0.so.0";
    decltype(&keybinder_init) init;
    decltype(&keybinder_supported) supported;
    decltype(&keybinder_bind) bind;
    decltype(&keybinder_unbind_all) unbind_all;

    void bindEach(FunctionBinder& binder) {
        binder(init, "keybinder_init");
        binder(supported, "keybinder_supported");
        binder(bind, "keybinder_bind");
        binder(unbind_all, "keybinder_unbind_all");
    }
};

// Once `canGrab` has found it loaded.
const Keybinder& keybinder() {
    return *loadedOnUse<Keybinder>();
}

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

// Each keyboard map change (another keyboard typed on, a layout switched) has keybinder let go of
// every grab and take it again, and a key pressed in between reached the window in front. The
// keyboard is held meanwhile, its keys queued in the server, which hands them on once the grabs
// are back. Not while this process holds it already (a menu open): letting go would close that.
int grabbedKeys = 0;
bool holding = false;

void holdKeyboard(GdkKeymap*, gpointer) {
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
    if (grabbedKeys == 0 || !keyboard || gdk_display_device_is_grabbed(display, keyboard)) return;
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    holding = XGrabKeyboard(x, DefaultRootWindow(x), False, GrabModeAsync, GrabModeSync, CurrentTime) == GrabSuccess;
}

void releaseKeyboard(GdkKeymap*, gpointer) {
    if (!std::exchange(holding, false)) return;
    Display* x = xDisplay();
    XUngrabKeyboard(x, CurrentTime);
    XFlush(x);
}

}  // namespace

LinuxHotKeys::LinuxHotKeys(Log log, Defaults* store) : log_(std::move(log)), store_(store) {}

LinuxHotKeys::~LinuxHotKeys() {
    for (const auto& binding : bindings_) ungrab(*binding);
}

bool LinuxHotKeys::canGrab() {
    // XWayland hands its clients only the keys pressed in its own windows.
    if (!xDisplay() || startingSession().wayland) return false;
    std::string why;
    if (!loadedOnUse<Keybinder>(&why)) {
        if (!std::exchange(warned_, true)) log_("global hot keys are off: " + why);
        return false;
    }
    static const bool initialised = [] {
        // Around keybinder's own handler of the change: connected before it and run after it.
        GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
        g_signal_connect(keymap, "keys-changed", G_CALLBACK(holdKeyboard), nullptr);
        keybinder().init();
        g_signal_connect_after(keymap, "keys-changed", G_CALLBACK(releaseKeyboard), nullptr);
        return true;
    }();
    (void)initialised;
    return keybinder().supported();
}

LinuxHotKeys::Binding* LinuxHotKeys::find(const std::string& name) const {
    for (const auto& binding : bindings_)
        if (binding->name == name) return binding.get();
    return nullptr;
}

bool LinuxHotKeys::bind(const std::string& name, const KeyCombination& keys, std::function<void()> released) {
    auto binding = std::make_unique<Binding>();
    binding->name = name;
    binding->keys = keptHotKeys::read(store_, name, keys);
    binding->released = std::move(released);
    Binding& held = *binding;
    bindings_.push_back(std::move(binding));
    if (!canGrab()) {
        // What holds them off: the session's kind, not the display the windows took (XWayland's
        // is an X11 display all the same). On Wayland the portal's keys in front of these say why.
        if (!startingSession().wayland && !std::exchange(warned_, true))
            log_(
                "global hot keys are off: they need an X11 session, where a program may take keys "
                "pressed in other programs' windows");
        return false;
    }
    return !enabled_ || grab(held);
}

bool LinuxHotKeys::grab(Binding& binding) {
    if (!binding.keys || !binding.accelerator.empty() || !canGrab()) return true;
    const std::string accelerator = binding.keys->accelerator();
    guint keyval = 0;
    GdkModifierType modifiers{};
    gtk_accelerator_parse(accelerator.c_str(), &keyval, &modifiers);
    binding.keycode = keyval ? XKeysymToKeycode(xDisplay(), keyval) : 0;
    if (!keyval || !binding.keycode || !keybinder().bind(accelerator.c_str(), &LinuxHotKeys::pressed, &binding)) {
        log_("could not bind " + binding.keys->displayText() + " for " + binding.name +
             ": another program may hold it");
        return false;
    }
    binding.accelerator = accelerator;
    ++grabbedKeys;
    return true;
}

void LinuxHotKeys::ungrab(Binding& binding) {
    if (!binding.accelerator.empty()) {
        keybinder().unbind_all(binding.accelerator.c_str());
        --grabbedKeys;
    }
    binding.accelerator.clear();
    if (binding.watch) morvane::MainLoop::current().cancel(*binding.watch);
    binding.watch.reset();
}

std::optional<KeyCombination> LinuxHotKeys::combination(const std::string& name) const {
    if (Binding* binding = find(name)) return binding->keys;
    return std::nullopt;
}

void LinuxHotKeys::setCombination(const std::string& name, const KeyCombination& keys) {
    keptHotKeys::keep(store_, name, keys);
    Binding* binding = find(name);
    if (!binding) return;
    ungrab(*binding);
    binding->keys = keys;
    if (enabled_) grab(*binding);
}

void LinuxHotKeys::removeCombination(const std::string& name) {
    keptHotKeys::keep(store_, name, std::nullopt);
    Binding* binding = find(name);
    if (!binding) return;
    ungrab(*binding);
    binding->keys.reset();
}

void LinuxHotKeys::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    for (const auto& binding : bindings_) {
        if (on)
            grab(*binding);
        else
            ungrab(*binding);
    }
}

std::optional<KeyCombination> LinuxHotKeys::combinationFrom(const KeyEvent& event) const {
    return keynames::combinationFrom(event);
}

std::string LinuxHotKeys::displayText(const KeyCombination& keys) const {
    return keynames::label(keys);
}

std::optional<std::string> LinuxHotKeys::keyCharacter(const KeyCombination& keys) const {
    return keynames::character(keys);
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
