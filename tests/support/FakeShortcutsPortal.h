#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/ShortcutsPortal.h"
#include "tests/support/CallLog.h"

namespace testsupport {

// A desktop's shortcuts portal, recording each call ("portal.bind talvor2 quickAdd=LOGO+ALT+space
// (Quick add)"); the test answers requests and sends signals as the portal (`kPortal`) or as
// anyone else on the bus.
class FakeShortcutsPortal final : public talvor::ShortcutsPortal {
public:
    static constexpr const char* kPortal = ":1.7";
    static constexpr const char* kOurs = ":1.42";
    static constexpr const char* kSession = "/org/freedesktop/portal/desktop/session/1_42/talvor";

    explicit FakeShortcutsPortal(CallLog& log) : log_(log) {}

    // What `offer` answers: none for a desktop without GlobalShortcuts.
    std::optional<Offer> offered = Offer{1, kPortal, kOurs};
    // The calls refused with an error reply.
    bool refuseCalls = false;

    void listen(Signals signals) override {
        log_.add("portal.listen");
        signals_ = std::move(signals);
    }
    morvane::Task<std::optional<Offer>> offer() override {
        log_.add("portal.offer");
        co_return offered;
    }
    morvane::Task<bool> createSession(std::string handleToken, std::string sessionToken) override {
        log_.add("portal.createSession " + handleToken + " " + sessionToken);
        co_return !refuseCalls;
    }
    morvane::Task<bool> bindShortcuts(std::string session, std::vector<Shortcut> shortcuts,
                                      std::string handleToken) override {
        std::string line = "portal.bind " + handleToken + (session == kSession ? "" : " in " + session);
        for (const Shortcut& shortcut : shortcuts)
            line += " " + shortcut.id + "=" + shortcut.trigger + " (" + shortcut.description + ")";
        log_.add(line);
        co_return !refuseCalls;
    }
    morvane::Task<bool> listShortcuts(std::string session, std::string handleToken) override {
        log_.add("portal.list " + handleToken + (session == kSession ? "" : " in " + session));
        co_return !refuseCalls;
    }

    // The object path of the request of `token`, for our name.
    static std::string request(const std::string& token) {
        return "/org/freedesktop/portal/desktop/request/1_42/" + token;
    }
    void respond(const std::string& token, std::uint32_t code, std::optional<std::string> session,
                 std::optional<std::vector<Shortcut>> shortcuts = std::nullopt, const std::string& sender = kPortal) {
        signals_.response(sender, {request(token), code, std::move(session), std::move(shortcuts)});
    }
    // The session made, as the portal answers the first request.
    void sessionMade() { respond("talvor1", 0, kSession); }
    void bound(const std::string& token, const std::vector<Shortcut>& shortcuts) {
        respond(token, 0, std::nullopt, shortcuts);
    }
    void activate(const std::string& id, bool pressed = true, const std::string& sender = kPortal,
                  const std::string& session = kSession) {
        signals_.activation(sender, session, id, pressed);
    }
    void change(const std::vector<Shortcut>& shortcuts, const std::string& sender = kPortal) {
        signals_.changed(sender, kSession, shortcuts);
    }
    // The portal restarted as `owner`, which `offer` names from then on.
    void restart(const std::string& owner) {
        if (offered) offered->portal = owner;
        signals_.restarted(owner);
    }

private:
    CallLog& log_;
    Signals signals_;
};

}  // namespace testsupport
