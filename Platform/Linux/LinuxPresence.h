#pragma once

#include <functional>
#include <vector>

#include <gio/gio.h>

#include "Platform/DisplaySleep.h"
#include "Platform/Linux/GSourceHandle.h"
#include "Platform/Presence.h"

namespace talvor {

// Idle time from the X screen-saver extension, else (Wayland) from GNOME's idle monitor or the
// screen saver's session idle time on the session bus; sleep and wake from logind's PrepareForSleep
// on the system bus; the displays' sleep and wake from X's DPMS power level (read every two
// seconds: this X has no DPMS events) and from GNOME's display configuration (its PowerSaveMode,
// also as it stands at start); lock and unlock from a screen saver's ActiveChanged on the session
// bus and from logind's session (its Lock and Unlock, and its LockedHint, also as it stands at
// start), so that every desktop's locker counts. Where both tell of the displays, each does:
// the idle watcher takes a repeat as nothing new. A bus or extension that is not there leaves its
// events unsent. Main loop only.
class LinuxPresence final : public Presence {
public:
    LinuxPresence();
    ~LinuxPresence() override;
    LinuxPresence(const LinuxPresence&) = delete;
    LinuxPresence& operator=(const LinuxPresence&) = delete;

    [[nodiscard]] double secondsSinceLastInput() const override;
    void observe(std::function<void(Event)> observer) override;

private:
    struct Subscription {
        GDBusConnection* bus;
        guint id;
    };
    static void onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                         GVariant* parameters, gpointer self);
    void subscribe(GBusType type, const char* sender, const char* interface, const char* member, const char* path,
                   const char* argument0 = nullptr);
    // Asks `name` for its `property` once, without starting it; `use` gets the value unless the
    // ask fails or the presence goes first.
    void readProperty(GBusType type, const char* name, const char* path, const char* interface, const char* property,
                      void (LinuxPresence::*use)(GVariant* value));
    void watchSession(const char* path);
    void lockedAtStart(GVariant* value);
    void powerSaveMode(GVariant* value);
    void watchDpms();
    static gboolean readDpms(gpointer self);
    void send(Event event);

    std::vector<Subscription> subscriptions_;
    // Ends the asks of logind still under way when the presence goes.
    GCancellable* cancellable_;
    std::vector<std::function<void(Event)>> observers_;
    DisplaySleep dpms_;
    DisplaySleep powerSaveMode_;
    GSourceHandle dpmsPoll_;
    mutable bool warned_ = false;
};

}  // namespace talvor
