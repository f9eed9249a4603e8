#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "Platform/Linux/GObjectHandle.h"
#include "Platform/Log.h"
#include "Platform/NotificationServer.h"
#include "Platform/WaitingNotifications.h"

namespace talvor {

// The session's notification server (org.freedesktop.Notifications) over GDBus. Each request
// is one Notify call: the program's name, the id of the notification it replaces, the icon
// (the program's own, installed under its application id), the title, the subtitle as the body's first line, the actions ("default",
// then the category's buttons), the hints "desktop-entry" and "sound-name" or
// "suppress-sound", and the server's own time-out. Bodies are escaped where the server reads
// markup.
//
// While no server owns the name, the newest requests wait (`WaitingNotifications`) and go out
// in order once one does; the first that has to make room is logged. A choice
// counts only when ActionInvoked comes from the name's current owner, for a notification
// this process showed, with "default" or one of its category's buttons; a notification that
// closes is forgotten without a word.
class DBusNotificationServer final : public NotificationServer {
public:
    static constexpr const char* kBusName = "org.freedesktop.Notifications";
    static constexpr const char* kDesktopEntry = "com.talvorplanner.TalvorPlanner";
    static constexpr const char* kIcon = kDesktopEntry;

    // The session bus; a program without one shows nothing and says so once.
    explicit DBusNotificationServer(Log log);
    // A bus of the caller's own.
    DBusNotificationServer(GDBusConnection* connection, Log log);
    ~DBusNotificationServer() override;
    DBusNotificationServer(const DBusNotificationServer&) = delete;
    DBusNotificationServer& operator=(const DBusNotificationServer&) = delete;

    void setCategories(std::vector<Notifications::Category> categories) override;
    void show(const Notifications::Request& request) override;
    [[nodiscard]] std::vector<std::string> delivered() const override;
    void setResponseHandler(std::function<void(Notifications::Response response)> handler) override;

    // The Notify parameters for `request`, as this server sends them (the tests read them).
    [[nodiscard]] static GVariant* notifyParameters(const Notifications::Request& request,
                                                    const std::vector<Notifications::Action>& actions,
                                                    std::uint32_t replaces, bool markup);

private:
    struct Shown {
        std::uint32_t id;
        Notifications::Request request;
    };
    struct Call;

    void appeared(const char* owner);
    void capabilitiesRead(const Call& call, GVariant* reply, const GError* error);
    void vanished();
    void send(const Notifications::Request& request);
    void notifyAnswered(const Call& call, GVariant* reply, const GError* error);
    // To the owner `call` names; takes over `call` and the floating `parameters`.
    void callServer(const char* method, GVariant* parameters, const GVariantType* replyType, Call* call);
    void notified(const Notifications::Request& request, std::uint32_t id);
    void signal(const char* sender, const char* name, GVariant* parameters);
    [[nodiscard]] std::vector<Notifications::Action> actionsOf(const std::string& category) const;

    Log log_;
    GObjectHandle<GDBusConnection> connection_;
    GObjectHandle<GCancellable> cancellable_;
    unsigned watch_ = 0;
    std::vector<unsigned> subscriptions_;
    std::optional<std::string> owner_;  // the server's unique name, once its capabilities are read
    bool markup_ = false;
    WaitingNotifications waiting_;
    bool droppedLogged_ = false;  // since the server was last there
    std::vector<Shown> shown_;
    std::vector<Notifications::Category> categories_;
    std::function<void(Notifications::Response)> handler_;
};

}  // namespace talvor
