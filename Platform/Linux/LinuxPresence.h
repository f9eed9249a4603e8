#pragma once

#include <functional>
#include <vector>

#include <gio/gio.h>

#include "Platform/Presence.h"

namespace talvor {

// Idle time from the X screen-saver extension; sleep and wake from logind's PrepareForSleep
// on the system bus; lock and unlock from a screen saver's ActiveChanged on the session bus.
// A bus that is not there leaves its events unsent. Main loop only.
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
    void subscribe(GBusType type, const char* interface, const char* member, const char* path);
    void send(Event event);

    std::vector<Subscription> subscriptions_;
    std::vector<std::function<void(Event)>> observers_;
    mutable bool warned_ = false;
};

}  // namespace talvor
