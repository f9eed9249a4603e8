#include "Platform/PortalHotKeys.h"

#include <chrono>
#include <utility>

#include "Morvane/Runtime/Sleep.h"

namespace talvor {

namespace {

constexpr const char* kRequests = "/org/freedesktop/portal/desktop/request/";
constexpr const char* kSessionToken = "talvor";
// No dialog comes before a session: a portal silent this long (a bus call's own limit) has failed.
constexpr morvane::MainLoop::Duration kSessionWait = std::chrono::seconds(25);

}  // namespace

PortalHotKeys::PortalHotKeys(Services services) : services_(std::move(services)) {}

PortalHotKeys::~PortalHotKeys() = default;

void PortalHotKeys::start() {
    if (opening_) return;
    state_ = State::asking;
    opening_ = morvane::spawn(open(alive_));
}

morvane::Task<bool> PortalHotKeys::opened() {
    start();
    const morvane::TaskHandle<bool> opening = *opening_;
    co_return co_await opening;
}

morvane::Task<bool> PortalHotKeys::open(std::weak_ptr<int> alive) {
    listen();
    co_return co_await ask(std::move(alive));
}

morvane::Task<bool> PortalHotKeys::ask(std::weak_ptr<int> alive) {
    const std::optional<ShortcutsPortal::Offer> offer = co_await services_.portal.offer();
    if (alive.expired()) co_return false;
    if (!offer || offer->version == 0) {
        fallBack();
        co_return false;
    }
    offer_ = offer;
    const std::string token = nextToken();
    morvane::spawn(giveUp(requestPath(token), alive));
    morvane::Task<bool> creating = services_.portal.createSession(token, kSessionToken);
    const Response made = co_await answer(token, std::move(creating), alive);
    if (alive.expired()) co_return false;
    if (made.code != 0 || !made.session || made.session->empty()) {
        services_.log("the desktop's shortcuts portal gave no session for the global hot keys");
        fallBack();
        co_return false;
    }
    session_ = *made.session;
    state_ = State::desktop;
    // Not awaited: the desktop may ask the student first, for as long as the student takes.
    rebind();
    co_return true;
}

void PortalHotKeys::restarted(const std::string& owner) {
    // Before the session, its own wait covers a portal that went away.
    if (state_ != State::desktop || owner.empty() || (offer_ && owner == offer_->portal)) return;
    ++portalRound_;
    state_ = State::asking;
    session_.clear();
    sending_ = changedMeanwhile_ = false;
    for (Binding& binding : bindings_) {
        binding.trigger.clear();
        binding.held = false;
    }
    // The requests the portal before took go unanswered: their waits end here.
    for (auto& [path, answered] : std::exchange(waiting_, {}))
        answered.complete(Response{path, 2, std::nullopt, std::nullopt});
    morvane::spawn(ask(alive_));
}

void PortalHotKeys::fallBack() {
    state_ = State::grabs;
    if (!enabled_) services_.grabs.setEnabled(false);
    // The grabs read the combinations kept meanwhile.
    for (Binding& binding : std::exchange(bindings_, {}))
        services_.grabs.bind(binding.name, binding.declared, std::move(binding.released));
}

void PortalHotKeys::rebind() {
    if (state_ != State::desktop) return;
    if (std::exchange(sending_, true)) {
        changedMeanwhile_ = true;
        return;
    }
    morvane::spawn(sendShortcuts(alive_));
}

morvane::Task<void> PortalHotKeys::sendShortcuts(std::weak_ptr<int> alive) {
    const int round = portalRound_;
    const auto gone = [&] { return alive.expired() || round != portalRound_; };
    do {
        changedMeanwhile_ = false;
        std::vector<ShortcutsPortal::Shortcut> asked;
        for (const Binding& binding : bindings_) {
            if (!binding.keys) continue;
            const std::string title = services_.title ? services_.title(binding.name) : "";
            asked.push_back({binding.name, title.empty() ? binding.name : title, binding.keys->portalTrigger()});
        }
        const std::string token = nextToken();
        morvane::Task<bool> binding = services_.portal.bindShortcuts(session_, std::move(asked), token);
        const Response bound = co_await answer(token, std::move(binding), alive);
        if (gone()) co_return;
        if (bound.code != 0) {
            services_.log("the desktop bound none of the global hot keys");
            take({});
            continue;
        }
        const std::string listing = nextToken();
        morvane::Task<bool> listingCall = services_.portal.listShortcuts(session_, listing);
        const Response listed = co_await answer(listing, std::move(listingCall), alive);
        if (gone()) co_return;
        if (listed.code == 0 && listed.shortcuts)
            take(*listed.shortcuts);
        else if (bound.shortcuts)
            take(*bound.shortcuts);
    } while (changedMeanwhile_);
    sending_ = false;
}

morvane::Task<PortalHotKeys::Response> PortalHotKeys::answer(std::string token, morvane::Task<bool> call,
                                                             std::weak_ptr<int> alive) {
    // Waited for before the call goes, which a quick answer may overtake.
    const std::string path = requestPath(token);
    const morvane::OneShotEvent<Response> answered;
    waiting_.insert_or_assign(path, answered);
    const bool sent = co_await std::move(call);
    if (!sent) {
        if (!alive.expired()) waiting_.erase(path);
        co_return Response{path, 2, std::nullopt, std::nullopt};
    }
    co_return co_await answered;
}

morvane::Task<void> PortalHotKeys::giveUp(std::string path, std::weak_ptr<int> alive) {
    const bool slept = co_await morvane::sleep(kSessionWait);
    if (!slept || alive.expired()) co_return;
    const auto found = waiting_.find(path);
    if (found == waiting_.end()) co_return;
    const morvane::OneShotEvent<Response> answered = found->second;
    waiting_.erase(found);
    answered.complete(Response{path, 2, std::nullopt, std::nullopt});
}

std::string PortalHotKeys::nextToken() {
    return "talvor" + std::to_string(++tokens_);
}

std::string PortalHotKeys::requestPath(const std::string& token) const {
    std::string sender = offer_ ? offer_->ours : "";
    if (sender.starts_with(':')) sender.erase(0, 1);
    for (char& c : sender)
        if (c == '.') c = '_';
    return kRequests + sender + "/" + token;
}

void PortalHotKeys::listen() {
    const std::weak_ptr<int> alive = alive_;
    services_.portal.listen({
        .response =
            [this, alive](const std::string& sender, const Response& response) {
                if (alive.expired() || !offer_ || sender != offer_->portal) return;
                const auto found = waiting_.find(response.request);
                if (found == waiting_.end()) return;
                const morvane::OneShotEvent<Response> answered = found->second;
                waiting_.erase(found);
                answered.complete(response);
            },
        .activation =
            [this, alive](const std::string& sender, const std::string& session, const std::string& id, bool pressed) {
                if (!alive.expired() && fromPortal(sender, session)) activated(id, pressed);
            },
        .changed =
            [this, alive](const std::string& sender, const std::string& session,
                          const std::vector<ShortcutsPortal::Shortcut>& bound) {
                if (!alive.expired() && fromPortal(sender, session)) take(bound);
            },
        .restarted =
            [this, alive](const std::string& owner) {
                if (!alive.expired()) restarted(owner);
            },
    });
}

bool PortalHotKeys::fromPortal(const std::string& sender, const std::string& session) const {
    return state_ == State::desktop && offer_ && sender == offer_->portal && session == session_;
}

void PortalHotKeys::activated(const std::string& id, bool pressed) {
    Binding* binding = find(id);
    if (!binding) return;
    if (!pressed) {
        binding->held = false;
        toldReleases_ = true;
        return;
    }
    if (binding->held && toldReleases_) return;  // a repeat of the press held
    binding->held = true;
    if (enabled_ && binding->keys) binding->released();
}

void PortalHotKeys::take(const std::vector<ShortcutsPortal::Shortcut>& bound) {
    for (Binding& binding : bindings_) {
        binding.trigger.clear();
        for (const ShortcutsPortal::Shortcut& shortcut : bound)
            if (shortcut.id == binding.name) binding.trigger = shortcut.trigger;
    }
}

PortalHotKeys::Binding* PortalHotKeys::find(const std::string& name) {
    for (Binding& binding : bindings_)
        if (binding.name == name) return &binding;
    return nullptr;
}

const PortalHotKeys::Binding* PortalHotKeys::find(const std::string& name) const {
    for (const Binding& binding : bindings_)
        if (binding.name == name) return &binding;
    return nullptr;
}

bool PortalHotKeys::bind(const std::string& name, const KeyCombination& keys, std::function<void()> released) {
    if (state_ == State::grabs) return services_.grabs.bind(name, keys, std::move(released));
    bindings_.push_back({name, keys, keptHotKeys::read(services_.store, name, keys), std::move(released), "", false});
    start();
    rebind();
    return true;
}

std::optional<KeyCombination> PortalHotKeys::combination(const std::string& name) const {
    if (state_ == State::grabs) return services_.grabs.combination(name);
    const Binding* binding = find(name);
    return binding ? binding->keys : std::nullopt;
}

void PortalHotKeys::setCombination(const std::string& name, const KeyCombination& keys) {
    if (state_ == State::grabs) return services_.grabs.setCombination(name, keys);
    keptHotKeys::keep(services_.store, name, keys);
    if (Binding* binding = find(name)) binding->keys = keys;
    rebind();
}

void PortalHotKeys::removeCombination(const std::string& name) {
    if (state_ == State::grabs) return services_.grabs.removeCombination(name);
    keptHotKeys::keep(services_.store, name, std::nullopt);
    if (Binding* binding = find(name)) binding->keys.reset();
    rebind();
}

void PortalHotKeys::setEnabled(bool on) {
    if (state_ == State::grabs) return services_.grabs.setEnabled(on);
    enabled_ = on;
}

std::optional<KeyCombination> PortalHotKeys::combinationFrom(const KeyEvent& event) const {
    return services_.grabs.combinationFrom(event);
}

std::string PortalHotKeys::displayText(const KeyCombination& keys) const {
    return services_.grabs.displayText(keys);
}

std::optional<std::string> PortalHotKeys::keyCharacter(const KeyCombination& keys) const {
    return services_.grabs.keyCharacter(keys);
}

std::optional<std::string> PortalHotKeys::desktopTrigger(const std::string& name) const {
    if (state_ != State::desktop) return std::nullopt;
    const Binding* binding = find(name);
    if (!binding) return std::nullopt;
    return binding->keys ? binding->trigger : "";
}

}  // namespace talvor
