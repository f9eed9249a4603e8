#pragma once

#include <gio/gio.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/HotKeysPortal.h"
#include "Platform/Linux/GObjectHandle.h"

namespace talvor {

// The desktop portal's GlobalShortcuts on the session bus, over GDBus. The portal may be started
// by the first call (the bus activates it), so nothing here waits for it synchronously. The
// signals are heard from every sender: the hot keys check who sent them. Main loop only.
class DBusHotKeysPortal final : public HotKeysPortal {
public:
    DBusHotKeysPortal();
    ~DBusHotKeysPortal() override;
    DBusHotKeysPortal(const DBusHotKeysPortal&) = delete;
    DBusHotKeysPortal& operator=(const DBusHotKeysPortal&) = delete;

    void listen(Signals signals) override;
    morvane::Task<std::optional<Offer>> offer() override;
    morvane::Task<bool> createSession(std::string handleToken, std::string sessionToken) override;
    morvane::Task<bool> bindShortcuts(std::string session, std::vector<HotKey> hotKeys,
                                      std::string handleToken) override;
    morvane::Task<bool> listShortcuts(std::string session, std::string handleToken) override;

private:
    using Reply = std::shared_ptr<GVariant>;
    // The reply of one call, none for an error reply or no bus; `unowned` tells whether nobody
    // owned `name`.
    morvane::Task<Reply> call(const char* name, const char* path, const char* interface, const char* method,
                              GVariant* parameters, const GVariantType* replyType, bool* unowned = nullptr);
    morvane::Task<bool> callPortal(const char* method, GVariant* parameters);
    void subscribe(const char* interface, const char* member, const char* path, GDBusSignalCallback heard);
    static void responded(GDBusConnection*, const gchar* sender, const gchar* path, const gchar*, const gchar*,
                          GVariant* parameters, gpointer self);
    static void activated(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* member,
                          GVariant* parameters, gpointer self);
    static void changed(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
                        GVariant* parameters, gpointer self);
    static void ownerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                             GVariant* parameters, gpointer self);

    GObjectHandle<GDBusConnection> bus_;
    GObjectHandle<GCancellable> cancellable_;
    std::vector<guint> subscriptions_;
    Signals signals_;
};

}  // namespace talvor
