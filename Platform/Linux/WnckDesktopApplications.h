#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "Platform/DesktopApplications.h"
#include "Platform/FrontApplication.h"
#include "Platform/Linux/GObjectHandle.h"
#include "Platform/Linux/SignalConnection.h"
#include "Platform/Log.h"
#include "Platform/WindowApplication.h"

// libwnck's types, kept out of the header: its X11 headers define words that clash with ours.
using WnckHandle = struct _WnckHandle;
using WnckScreen = struct _WnckScreen;
using WnckWindow = struct _WnckWindow;

namespace talvor {

struct WnckFunctions;

// The desktop's applications on X11, through the window manager's view of the windows
// (libwnck): an application is the windows of one process, named by its desktop-file id.
// Hiding minimises every window of that application; quitting asks each of its main windows to
// close, as the window's own close button does, and only while it shows no dialog: never a
// signal, which a program cannot decline and which would lose its unsaved work. This
// program's windows are never touched, nor those of another user's process (the process's user
// from /proc, its number from the X server's record of the window's client, else from the
// window's _NET_WM_PID). libwnck is loaded when the windows are first looked at;
// without it, `log` says so once and these are the headless ones. Main loop only; needs an X11
// display.
class WnckDesktopApplications final : public DesktopApplications {
public:
    WnckDesktopApplications(std::string ownId, std::function<bool()> selfActive, Log log = {});
    // Over an X11 display, these; elsewhere (Wayland shows other programs' windows to no one)
    // the headless ones, after one line to `log` saying so.
    [[nodiscard]] static std::unique_ptr<DesktopApplications> forDisplay(
        std::string ownId, std::function<bool()> selfActive, const std::function<void(const std::string&)>& log);
    ~WnckDesktopApplications() override;
    WnckDesktopApplications(const WnckDesktopApplications&) = delete;
    WnckDesktopApplications& operator=(const WnckDesktopApplications&) = delete;

    [[nodiscard]] std::optional<RunningApplication> frontmost() const override;
    [[nodiscard]] std::vector<RunningApplication> running() const override;
    [[nodiscard]] std::optional<RunningApplication> application(std::int64_t processId) const override;
    [[nodiscard]] std::optional<std::string> location(const std::string& id) const override;
    bool open(const std::string& id) override;

    void hide(const RunningApplication& application) override;
    void unhide(const RunningApplication& application) override;
    void activate(const RunningApplication& application) override;
    void terminate(const RunningApplication& application) override;

    void observeActivations(Activation observer) override;

private:
    [[nodiscard]] std::string idOf(WnckWindow* window) const;
    [[nodiscard]] std::vector<WnckWindow*> windowsOf(const RunningApplication& application) const;
    [[nodiscard]] std::optional<RunningApplication> applicationOf(std::int64_t processId, WnckWindow* active) const;
    [[nodiscard]] bool mine(const RunningApplication& application) const;
    // Whether the installed entry `id` is a terminal emulator.
    [[nodiscard]] bool terminal(const std::string& id) const;
    // A launch always tells; an active window only when its application came to the front.
    void send(WnckWindow* window, bool launched);
    // The screen, read whole at the first use: not at the program's start, which it would slow.
    [[nodiscard]] WnckScreen* screen() const;

    std::string ownId_;
    Log log_;
    // What stands in for libwnck where it is missing.
    HeadlessDesktopApplications unavailable_;
    mutable const WnckFunctions* wnck_ = nullptr;
    mutable GObjectHandle<WnckHandle> handle_;
    mutable WnckScreen* screen_ = nullptr;
    mutable bool screenRead_ = false;
    GObjectHandle<GAppInfoMonitor> monitor_;
    // The installed entries, read again once the desktop says they changed.
    mutable std::optional<std::vector<DesktopEntryFacts>> entries_;
    // Each window's application as first named, until the window closes or the entries change.
    mutable std::map<gulong, std::string> ids_;
    std::vector<Activation> observers_;
    FrontApplication front_;
    SignalConnection activeChanged_, applicationOpened_, entriesChanged_;
    mutable SignalConnection windowClosed_;
};

}  // namespace talvor
