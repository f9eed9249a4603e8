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
#include "Platform/Log.h"
#include "Platform/ShortcutsPortal.h"

namespace talvor {

// Global keys that a Wayland desktop binds for the program through its shortcuts portal, where
// no program may take keys pressed in other programs' windows. One session lasts the run: every
// declared name is a shortcut of it, its title the description the desktop's settings show and
// its combination the preferred trigger. The desktop may bind another trigger, or none, and says
// which (ListShortcuts after each binding, ShortcutsChanged when the student changes one there);
// a press it tells (Activated) runs the name's handler on the main loop. A desktop that also tells
// the key's release has a press held until then, so that its repeats run nothing.
//
// The portal is asked at the first binding (or `opened`). Where none offers GlobalShortcuts, or
// it refuses the session or gives none within 25 s, every name goes to `grabs` (the X11 keys, which log why they are off)
// and all of this object's work from then on. A portal that restarts once it made the session
// (its name gets a new owner) is asked for a new one and the keys bound again, a failure handled
// as the first one is. A signal from any sender but the portal's unique
// name, or for another session, is ignored. Main loop only.
class PortalHotKeys final : public HotKeys {
public:
    struct Services {
        ShortcutsPortal& portal;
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

    // Whether the desktop binds the keys: true once its portal made the session, false once it
    // was found wanting. Starts asking when no binding has.
    morvane::Task<bool> opened();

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

private:
    enum class State { unasked, asking, desktop, grabs };
    struct Binding {
        std::string name;
        KeyCombination declared;
        std::optional<KeyCombination> keys;
        std::function<void()> released;
        std::string trigger;  // the desktop's words for what it bound
        bool held = false;
    };
    using Response = ShortcutsPortal::Response;

    void start();
    morvane::Task<bool> open(std::weak_ptr<int> alive);
    // The offer and the session, then the keys bound.
    morvane::Task<bool> ask(std::weak_ptr<int> alive);
    void restarted(const std::string& owner);
    void fallBack();
    // Sends the shortcuts and learns what the desktop bound, again while changes come in.
    void rebind();
    morvane::Task<void> sendShortcuts(std::weak_ptr<int> alive);
    // `call`'s answer: the Response to the request of `token`, code 2 when the call was refused.
    morvane::Task<Response> answer(std::string token, morvane::Task<bool> call, std::weak_ptr<int> alive);
    // A request of `path` still unanswered after a while is answered as failed.
    morvane::Task<void> giveUp(std::string path, std::weak_ptr<int> alive);
    std::string nextToken();
    [[nodiscard]] std::string requestPath(const std::string& token) const;
    void listen();
    [[nodiscard]] bool fromPortal(const std::string& sender, const std::string& session) const;
    void activated(const std::string& id, bool pressed);
    void take(const std::vector<ShortcutsPortal::Shortcut>& bound);
    Binding* find(const std::string& name);
    const Binding* find(const std::string& name) const;

    Services services_;
    State state_ = State::unasked;
    std::optional<morvane::TaskHandle<bool>> opening_;
    std::optional<ShortcutsPortal::Offer> offer_;
    std::string session_;
    std::map<std::string, morvane::OneShotEvent<Response>> waiting_;  // by request path
    int tokens_ = 0;
    int portalRound_ = 0;  // counts the portal's restarts: work for one before ends
    bool sending_ = false, changedMeanwhile_ = false;
    bool enabled_ = true;
    bool toldReleases_ = false;
    std::vector<Binding> bindings_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace talvor
