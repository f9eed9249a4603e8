#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Morvane/Runtime/OneShotEvent.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Defaults.h"
#include "Platform/HotKeys.h"
#include "Platform/HotKeysPortal.h"
#include "Platform/Log.h"

namespace talvor {

// Global keys that a Wayland desktop binds for the program through its GlobalShortcuts portal, where
// no program may take keys pressed in other programs' windows. One session lasts the run: every
// declared name is a hot key of it, its title the description the desktop's settings show and
// its combination the preferred trigger. The desktop may bind another trigger, or none, and says
// which (ListShortcuts after each binding, ShortcutsChanged when the student changes one there);
// a key its answer to a binding does not list is off. A press it tells (Activated) runs the
// name's handler on the main loop. A desktop that also tells the key's release has a press held
// until then, so that its repeats run nothing.
//
// The portal is asked at the first binding (or `opened`). A portal still coming up owns its name
// before it answers for GlobalShortcuts: one that offers none is asked again, `kRetries` times a
// second apart, and an answer that comes later still counts. Where no portal runs, none offers
// GlobalShortcuts, or it refuses the session or gives none within 25 s, every name goes to
// `grabs` (the X11 keys, which bind nothing on Wayland) and so does this object's work, until a
// portal gives a session after all. Each new owner of the portal's name (a portal started or
// restarted, whose sessions before are gone) is asked afresh and the keys bound again, a failure
// handled as the first one is. The log says once why keys are off: no portal, none with
// GlobalShortcuts, no session, or the keys the desktop left out. A signal from any sender but the
// portal's unique name, or for another session, is ignored. Main loop only.
class PortalHotKeys final : public HotKeys {
public:
    struct Services {
        HotKeysPortal& portal;
        HotKeys& grabs;
        // Keeps the combinations the student set or removed (`keptHotKeys`), as `grabs` does.
        Defaults* store;
        // A name's title for the student ("Quick add"); "" for the name itself.
        std::function<std::string(const std::string& name)> title;
        Log log;
    };
    explicit PortalHotKeys(Services services);
    ~PortalHotKeys() override;
    PortalHotKeys(const PortalHotKeys&) = delete;
    PortalHotKeys& operator=(const PortalHotKeys&) = delete;

    static constexpr int kRetries = 3;

    // Whether the desktop binds the keys: true once its portal made the session, false once it
    // was found wanting, whichever comes first. Starts asking when no binding has.
    morvane::Task<bool> opened();
    // `changed` runs each time the keys the desktop binds change: bound, left out, off.
    void onChange(std::function<void()> changed) { changed_ = std::move(changed); }

    bool bind(const std::string& name, const KeyCombination& keys, std::function<void()> released) override;
    std::optional<KeyCombination> combination(const std::string& name) const override;
    void setCombination(const std::string& name, const KeyCombination& keys) override;
    void removeCombination(const std::string& name) override;
    void setEnabled(bool on) override;
    std::optional<KeyCombination> combinationFrom(const KeyEvent& event) const override;
    std::string displayText(const KeyCombination& keys) const override;
    std::optional<std::string> keyCharacter(const KeyCombination& keys) const override;
    bool boundByDesktop() const override { return state_ == State::desktop; }
    std::optional<std::string> desktopTrigger(const std::string& name) const override;
    bool desktopBound(const std::string& name) const override;

private:
    enum class State { unasked, asking, desktop, grabs };
    struct Binding {
        std::string name;
        KeyCombination declared;
        std::optional<KeyCombination> keys;
        std::function<void()> released;
        std::string trigger;   // the desktop's words for what it bound
        bool leftOut = false;  // the desktop's last answer to a binding did not name it
        bool held = false;
        bool grabbed = false;  // handed to the grabs
    };
    using Response = HotKeysPortal::Response;

    void start();
    // A round: the portal's name's owner of the moment, asked for its offer and its session.
    void beginRound();
    morvane::Task<void> retrying(int round, std::weak_ptr<int> alive);
    morvane::Task<void> askOffer(int round, std::weak_ptr<int> alive);
    void offered(const std::optional<HotKeysPortal::Offer>& offer);
    morvane::Task<void> makeSession(int round, std::weak_ptr<int> alive);
    void restarted(const std::string& owner);
    // The keys off, for `why` (the log's words).
    void fallBack(const std::string& why);
    // Sends the hot keys and learns what the desktop bound, again while changes come in.
    void rebind();
    morvane::Task<void> sendHotKeys(std::weak_ptr<int> alive);
    // `call`'s answer: the Response to the request of `token`, code 2 when the call was refused.
    morvane::Task<Response> answer(std::string token, morvane::Task<bool> call, std::weak_ptr<int> alive);
    // A request of `path` still unanswered after a while is answered as failed.
    morvane::Task<void> giveUp(std::string path, std::weak_ptr<int> alive);
    std::string nextToken();
    [[nodiscard]] std::string requestPath(const std::string& token) const;
    void listen();
    [[nodiscard]] bool fromPortal(const std::string& sender, const std::string& session) const;
    void activated(const std::string& id, bool pressed);
    // The triggers the desktop tells; `listing`: an answer to a binding, which names every key bound.
    void take(const std::vector<HotKeysPortal::HotKey>& bound, bool listing);
    // The log's word on the keys the desktop's last answer left out, if any.
    void sayLeftOut();
    void say(const std::string& line);
    void tell() const;
    Binding* find(const std::string& name);
    const Binding* find(const std::string& name) const;

    Services services_;
    State state_ = State::unasked;
    morvane::OneShotEvent<bool> decided_;
    std::optional<HotKeysPortal::Offer> offer_;
    std::string owner_;  // the portal's name's owner last heard of
    std::string session_;
    std::map<std::string, morvane::OneShotEvent<Response>> waiting_;  // by request path
    int tokens_ = 0;
    int portalRound_ = 0;        // counts the name's owners: work for one before ends
    bool creating_ = false;      // this round's session asked for
    int offRound_ = -1;          // the round that found the keys off
    bool grabsHeldOff_ = false;  // the grabs switched off for a session that came after all
    bool sending_ = false, changedMeanwhile_ = false;
    bool enabled_ = true;
    bool toldReleases_ = false;
    std::string said_;  // the log's last word on keys off
    std::function<void()> changed_;
    std::vector<Binding> bindings_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace talvor
