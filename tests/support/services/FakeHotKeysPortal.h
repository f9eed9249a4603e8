#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Morvane/Runtime/OneShotEvent.h"
#include "Platform/HotKeysPortal.h"
#include "tests/support/services/CallLog.h"

namespace testsupport {

// A desktop's GlobalShortcuts portal, recording each call ("portal.bind talvor2 quickAdd=LOGO+ALT+space
// (Quick add)"); the test answers requests and sends signals as the portal (`kPortal`) or as
// anyone else on the bus.
class FakeHotKeysPortal final : public talvor::HotKeysPortal {
public:
    static constexpr const char* kPortal = ":1.7";
    static constexpr const char* kOurs = ":1.42";
    static constexpr const char* kSession = "/org/freedesktop/portal/desktop/session/1_42/talvor";

    explicit FakeHotKeysPortal(CallLog& log) : log_(log) {}

    // What `offer` answers: none for no portal, version 0 for one without GlobalShortcuts.
    std::optional<Offer> offered = Offer{1, kPortal, kOurs};
    // The calls refused with an error reply.
    bool refuseCalls = false;
    // `offer` answers only when the test completes its question here, in the order asked.
    bool holdOffers = false;
    std::vector<morvane::OneShotEvent<std::optional<Offer>>> heldOffers;

    void listen(Signals signals) override {
        log_.add("portal.listen");
        signals_ = std::move(signals);
    }
    morvane::Task<std::optional<Offer>> offer() override {
        log_.add("portal.offer");
        if (!holdOffers) co_return offered;
        const morvane::OneShotEvent<std::optional<Offer>> answered = heldOffers.emplace_back();
        co_return co_await answered;
    }
    morvane::Task<bool> createSession(std::string handleToken, std::string sessionToken) override {
        log_.add("portal.createSession " + handleToken + " " + sessionToken);
        return request(!refuseCalls, requests_);
    }
    morvane::Task<bool> bindShortcuts(std::string session, std::vector<HotKey> hotKeys,
                                      std::string handleToken) override {
        std::string line = "portal.bind " + handleToken + (session == kSession ? "" : " in " + session);
        for (const HotKey& hotKey : hotKeys)
            line += " " + hotKey.id + "=" + hotKey.trigger + " (" + hotKey.description + ")";
        log_.add(line);
        return request(!refuseCalls, requests_);
    }
    morvane::Task<bool> listShortcuts(std::string session, std::string handleToken) override {
        log_.add("portal.list " + handleToken + (session == kSession ? "" : " in " + session));
        return request(!refuseCalls, requests_);
    }
    // The calls whose answers the program still waits for: each call's task lives as long as
    // the wait for its Response.
    [[nodiscard]] long awaited() const { return requests_.use_count() - 1; }

    // The object path of the request of `token`, for our name.
    static std::string request(const std::string& token) {
        return "/org/freedesktop/portal/desktop/request/1_42/" + token;
    }
    void respond(const std::string& token, std::uint32_t code, std::optional<std::string> session,
                 std::optional<std::vector<HotKey>> hotKeys = std::nullopt, const std::string& sender = kPortal) {
        signals_.response(sender, {request(token), code, std::move(session), std::move(hotKeys)});
    }
    // The session made, as the portal answers the first request.
    void sessionMade() { respond("talvor1", 0, kSession); }
    void bound(const std::string& token, const std::vector<HotKey>& hotKeys) {
        respond(token, 0, std::nullopt, hotKeys);
    }
    void activate(const std::string& id, bool pressed = true, const std::string& sender = kPortal,
                  const std::string& session = kSession) {
        signals_.activation(sender, session, id, pressed);
    }
    void change(const std::vector<HotKey>& hotKeys, const std::string& sender = kPortal) {
        signals_.changed(sender, kSession, hotKeys);
    }
    // The portal restarted as `owner`, which `offer` names from then on.
    void restart(const std::string& owner) {
        if (offered) offered->portal = owner;
        signals_.restarted(owner);
    }

private:
    static morvane::Task<bool> request(bool sent, std::shared_ptr<int> held) {
        (void)held;
        co_return sent;
    }

    CallLog& log_;
    std::shared_ptr<int> requests_ = std::make_shared<int>(0);
    Signals signals_;
};

}  // namespace testsupport
