#pragma once

#include <functional>
#include <vector>

#include <gio/gio.h>

#include "Platform/Presence.h"

namespace talvor {

// Idle time from the X screen-saver extension, else (Wayland) from GNOME's idle monitor or the
// screen saver's session idle time on the session bus; sleep and wake from logind's PrepareForSleep
// on the system bus; lock and unlock from a screen saver's ActiveChanged on the session bus and
// from logind's session (its Lock and Unlock, and its LockedHint, also as it stands at start),
// so that every desktop's locker counts. A bus that is not there leaves its events unsent.
// Main loop only.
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
    void watchSession(const char* path);
    void send(Event event);

    std::vector<Subscription> subscriptions_;
    // Ends the asks of logind still under way when the presence goes.
    GCancellable* cancellable_;
    std::vector<std::function<void(Event)>> observers_;
    mutable bool warned_ = false;
};

}  // namespace talvor
