#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Morvane/Runtime/Task.h"

namespace talvor {

// The desktop's GlobalShortcuts portal (org.freedesktop.portal.GlobalShortcuts of
// org.freedesktop.portal.Desktop), where a Wayland desktop binds a program's global keys for it:
// its calls, and the signals heard on the bus, each with the unique name that sent it (anyone
// may send a signal of that name). A call the portal answers later names its request by a token
// of the caller's choosing; the answer is a Response signal from the request's object,
// /org/freedesktop/portal/desktop/request/<our name without ':', '.' as '_'>/<token>.
class HotKeysPortal {
public:
    struct HotKey {
        std::string id;
        std::string description;
        // Asked for: the preferred trigger (`KeyCombination::portalTrigger`), "" for none. Told:
        // the desktop's words for the trigger it bound, "" for none.
        std::string trigger;
        friend bool operator==(const HotKey&, const HotKey&) = default;
    };
    // The portal on the bus: the interface's version, the unique name serving it, and ours.
    struct Offer {
        std::uint32_t version = 0;
        std::string portal;
        std::string ours;
    };
    // A request's Response: 0 done, 1 cancelled by the student, 2 failed; with a session's
    // handle (CreateSession) or the hot keys bound (BindShortcuts, ListShortcuts).
    struct Response {
        std::string request;  // the request's object path
        std::uint32_t code = 2;
        std::optional<std::string> session;
        std::optional<std::vector<HotKey>> hotKeys;
    };
    struct Signals {
        std::function<void(const std::string& sender, const Response& response)> response;
        // Activated (`pressed`) or Deactivated, of a hot key of a session.
        std::function<void(const std::string& sender, const std::string& session, const std::string& id, bool pressed)>
            activation;
        // The student changed the session's triggers in the desktop's settings.
        std::function<void(const std::string& sender, const std::string& session, const std::vector<HotKey>&)> changed;
        // The portal's well-known name got a new owner, told by the bus itself: the portal
        // restarted, and the sessions of the one before are gone. `owner`: its unique name.
        std::function<void(const std::string& owner)> restarted;
    };

    virtual ~HotKeysPortal() = default;

    // Starts hearing the signals, before the first call so that no answer goes unheard.
    virtual void listen(Signals signals) = 0;
    // None when nobody owns the portal's name; version 0 when its owner answers no GlobalShortcuts
    // (a portal without it, or one still coming up).
    virtual morvane::Task<std::optional<Offer>> offer() = 0;
    // Each false when the portal refused the call itself (an error reply); its answer comes as
    // a Response.
    virtual morvane::Task<bool> createSession(std::string handleToken, std::string sessionToken) = 0;
    virtual morvane::Task<bool> bindShortcuts(std::string session, std::vector<HotKey> hotKeys,
                                              std::string handleToken) = 0;
    virtual morvane::Task<bool> listShortcuts(std::string session, std::string handleToken) = 0;
};

}  // namespace talvor
