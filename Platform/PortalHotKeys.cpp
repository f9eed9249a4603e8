/*
 * Gets global keys bound through the desktop's portal, and hands them to a second HotKeys object
 * when that fails. The first bind or opened installs the signal handlers and starts a round, which
 * goes from offer to session to a binding pass; a new owner of the portal's name starts another.
 * Requests wait in waiting_ under their path until a Response, a refusal, a timeout or a new owner
 * ends them. A coroutine that resumes checks the alive token before it touches a member, and the
 * round number where the portal's owner matters.
 */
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
// Between two questions to a portal that has not yet offered GlobalShortcuts.
constexpr morvane::MainLoop::Duration kRetryGap = std::chrono::seconds(1);
constexpr const char* kOff =
    "global hot keys are off: a Wayland session lets no program take keys pressed in other programs' windows, "
    "XWayland's included, and ";

}  // namespace

PortalHotKeys::PortalHotKeys(Services services) : services_(std::move(services)) {}

// alive_ goes with the object, so suspended coroutines and the portal's handlers find their weak
// references expired.
PortalHotKeys::~PortalHotKeys() = default;

void PortalHotKeys::start() {
    if (state_ != State::unasked) return;
    state_ = State::asking;
    // The handlers are in place before the first question, so that no answer or signal can come
    // ahead of them.
    listen();
    beginRound();
}

morvane::Task<bool> PortalHotKeys::opened() {
    start();
    // A copy held in the coroutine's frame, so that the wait does not lean on a member.
    const morvane::OneShotEvent<bool> decided = decided_;
    co_return co_await decided;
}

void PortalHotKeys::beginRound() {
    // A session request still pending for the former owner must not block this round's offer. Its
    // coroutine sees the newer round and leaves the flag alone.
    creating_ = false;
    morvane::spawn(retrying(portalRound_, alive_));
}

morvane::Task<void> PortalHotKeys::retrying(int round, std::weak_ptr<int> alive) {
    // The alive test comes first: the others read members, which are gone once it has expired.
    const auto settled = [&] {
        return alive.expired() || round != portalRound_ || creating_ || state_ == State::desktop || offRound_ == round;
    };
    // With kRetries at 3 the portal is asked at about 0, 1, 2 and 3 seconds, and the keys fall
    // back at about 4.
    for (int asked = 0; asked <= kRetries; ++asked) {
        // Spawned rather than awaited, so that a slow answer does not delay the next question.
        morvane::spawn(askOffer(round, alive));
        const bool slept = co_await morvane::sleep(kRetryGap);
        if (!slept || settled()) co_return;
    }
    fallBack("the desktop's portal offers no GlobalShortcuts");
}

morvane::Task<void> PortalHotKeys::askOffer(int round, std::weak_ptr<int> alive) {
    const std::optional<HotKeysPortal::Offer> offer = co_await services_.portal.offer();
    // An answer after the retries still counts, for the owner it was asked of.
    if (!alive.expired() && round == portalRound_) offered(offer);
}

void PortalHotKeys::offered(const std::optional<HotKeysPortal::Offer>& offer) {
    // Questions overlap, so several offers may arrive in one round; the first usable one makes the
    // session. State grabs is let through, which is how a late offer still wins the keys back.
    if (creating_ || state_ == State::desktop) return;
    if (!offer) {
        // Nobody owns the name: nothing to wait for, and whoever takes it is asked.
        fallBack("no desktop portal is running");
        return;
    }
    if (offer->version == 0) return;  // asked again, or off once the retries are spent
    // Set before the session is asked for: requestPath builds on the offer's own name, and the
    // Response handler compares senders with its portal.
    offer_ = offer;
    owner_ = offer->portal;
    creating_ = true;
    morvane::spawn(makeSession(portalRound_, alive_));
}

morvane::Task<void> PortalHotKeys::makeSession(int round, std::weak_ptr<int> alive) {
    const std::string token = nextToken();
    // The clock covers the call and its answer. Binding requests get no such limit, since the
    // student may be deciding.
    morvane::spawn(giveUp(requestPath(token), alive));
    morvane::Task<bool> creating = services_.portal.createSession(token, kSessionToken);
    const Response made = co_await answer(token, std::move(creating), alive);
    // restarted answers the old waits with code 2; without the round check that failure would turn
    // off the keys of the new round.
    if (alive.expired() || round != portalRound_) co_return;
    creating_ = false;
    if (made.code != 0 || !made.session || made.session->empty()) {
        fallBack("the desktop's GlobalShortcuts portal gave no session");
        co_return;
    }
    session_ = *made.session;
    // Off before: the grabs let go of what they took meanwhile.
    if (state_ == State::grabs && enabled_) {
        services_.grabs.setEnabled(false);
        grabsHeldOff_ = true;
    }
    state_ = State::desktop;
    said_.clear();
    decided_.complete(true);
    tell();
    // Not awaited: the desktop may ask the student first, for as long as the student takes.
    rebind();
}

void PortalHotKeys::restarted(const std::string& owner) {
    // An empty owner means that nobody holds the name now, so there is nobody to ask. The owner
    // whose offer was already taken needs no second round.
    if (state_ == State::unasked || owner.empty() || owner == owner_) return;
    owner_ = owner;
    // Raised before the old waits are completed below, so that the coroutines they wake see that
    // their round is over.
    ++portalRound_;
    // State grabs stays as it is: the grabs keep the keys until the new owner has made a session.
    if (state_ == State::desktop) state_ = State::asking;
    session_.clear();
    // A pass of the old round returns without clearing sending_. Left true, it would make each
    // later rebind only note a change and send nothing.
    sending_ = changedMeanwhile_ = false;
    for (Binding& binding : bindings_) {
        binding.trigger.clear();
        // A release the old portal never told would otherwise make the first press under the new
        // one look like a repeat.
        binding.leftOut = binding.held = false;
    }
    // The requests the portal before took go unanswered: their waits end here.
    for (auto& [path, answered] : std::exchange(waiting_, {}))
        answered.complete(Response{path, 2, std::nullopt, std::nullopt});
    tell();
    beginRound();
}

void PortalHotKeys::fallBack(const std::string& why) {
    // Ends this round's retries, even when the keys were already with the grabs and only the log
    // line may be new.
    offRound_ = portalRound_;
    if (state_ != State::grabs) {
        state_ = State::grabs;
        // The grabs are switched only where needed: off if the keys were disabled meanwhile, on
        // again if a session had held them off.
        if (!enabled_ || std::exchange(grabsHeldOff_, false)) services_.grabs.setEnabled(enabled_);
        // The grabs read the combinations kept meanwhile.
        for (Binding& binding : bindings_)
            if (!std::exchange(binding.grabbed, true))
                services_.grabs.bind(binding.name, binding.declared, binding.released);
        decided_.complete(false);
        tell();
    }
    say(kOff + why);
}

void PortalHotKeys::rebind() {
    // Bindings made before the session need no queue: makeSession calls this once the session
    // stands, and the pass reads the whole list.
    if (state_ != State::desktop) return;
    // One pass at a time. Three changes during a pass set the flag three times and cost one
    // further pass.
    if (std::exchange(sending_, true)) {
        changedMeanwhile_ = true;
        return;
    }
    morvane::spawn(sendHotKeys(alive_));
}

morvane::Task<void> PortalHotKeys::sendHotKeys(std::weak_ptr<int> alive) {
    const int round = portalRound_;
    const auto gone = [&] { return alive.expired() || round != portalRound_; };
    do {
        // Cleared before the bindings are read, so that a change during any wait below brings
        // another pass.
        changedMeanwhile_ = false;
        std::vector<HotKeysPortal::HotKey> asked;
        for (const Binding& binding : bindings_) {
            // A name whose combination was removed is not sent, and is not counted as left out
            // later.
            if (!binding.keys) continue;
            const std::string title = services_.title ? services_.title(binding.name) : "";
            asked.push_back({binding.name, title.empty() ? binding.name : title, binding.keys->portalTrigger()});
        }
        const std::string token = nextToken();
        morvane::Task<bool> binding = services_.portal.bindShortcuts(session_, std::move(asked), token);
        const Response bound = co_await answer(token, std::move(binding), alive);
        if (gone()) co_return;
        if (bound.code != 0) {
            // A refused binding counts as an empty listing, which marks the names left out. The
            // continue goes on to the loop's condition, so changes made meanwhile are still sent.
            take({}, true);
            continue;
        }
        const std::string listing = nextToken();
        morvane::Task<bool> listingCall = services_.portal.listShortcuts(session_, listing);
        const Response listed = co_await answer(listing, std::move(listingCall), alive);
        if (gone()) co_return;
        // The listing is preferred; if it fails, the keys named in the binding's own answer stand
        // in, or none if it named none.
        if (listed.code == 0 && listed.hotKeys)
            take(*listed.hotKeys, true);
        else
            take(bound.hotKeys.value_or(std::vector<HotKeysPortal::HotKey>{}), true);
    } while (changedMeanwhile_);
    // Nothing is awaited between the loop's last test and this line, so no change can slip in
    // between and be lost.
    sending_ = false;
}

morvane::Task<PortalHotKeys::Response> PortalHotKeys::answer(std::string token, morvane::Task<bool> call,
                                                             std::weak_ptr<int> alive) {
    // Waited for before the call goes, which a quick answer may overtake.
    const std::string path = requestPath(token);
    const morvane::OneShotEvent<Response> answered;
    waiting_.insert_or_assign(path, answered);
    const bool sent = co_await std::move(call);
    // A refused call brings no Response to wait for, so its entry is dropped and a failure made up
    // here.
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
    // No entry means that the request was answered or ended in time.
    if (found == waiting_.end()) co_return;
    const morvane::OneShotEvent<Response> answered = found->second;
    // Erased before completing, so that whatever the completion wakes finds the request already
    // gone.
    waiting_.erase(found);
    answered.complete(Response{path, 2, std::nullopt, std::nullopt});
}

std::string PortalHotKeys::nextToken() {
    // The count runs on through new rounds, so a late Response to an old request cannot match a
    // newer one.
    return "talvor" + std::to_string(++tokens_);
}

// The path is worked out here rather than learned from the call, so that the wait can begin first.
// With our bus name ":1.42" and token "talvor3" it ends in "request/1_42/talvor3".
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
                          const std::vector<HotKeysPortal::HotKey>& bound) {
                if (!alive.expired() && fromPortal(sender, session)) take(bound, false);
            },
        .restarted =
            [this, alive](const std::string& owner) {
                if (!alive.expired()) restarted(owner);
            },
    });
}

bool PortalHotKeys::fromPortal(const std::string& sender, const std::string& session) const {
    // While a new owner is being asked the state is not desktop, so late signals of the old
    // session are dropped.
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
    // Held counts only once some release has been told. On a desktop that tells none, held stays
    // true after the first press, yet each later press still runs the handler.
    if (binding->held && toldReleases_) return;  // a repeat of the press held
    binding->held = true;
    if (enabled_ && binding->keys) binding->released();
}

// Both kinds of answer replace the triggers. A change signal can clear leftOut for a name it
// lists, but only a listing can set it.
void PortalHotKeys::take(const std::vector<HotKeysPortal::HotKey>& bound, bool listing) {
    for (Binding& binding : bindings_) {
        binding.trigger.clear();
        bool named = false;
        // Ids of no name of ours count for nothing; a repeated one once.
        for (const HotKeysPortal::HotKey& hotKey : bound)
            if (hotKey.id == binding.name) {
                binding.trigger = hotKey.trigger;
                named = true;
            }
        if (named || listing) binding.leftOut = !named;
    }
    if (listing) sayLeftOut();
    tell();
}

void PortalHotKeys::sayLeftOut() {
    std::string leftOut;
    std::size_t asked = 0, left = 0;
    for (const Binding& binding : bindings_) {
        if (!binding.keys) continue;
        ++asked;
        if (!binding.leftOut) continue;
        ++left;
        const std::string title = services_.title ? services_.title(binding.name) : "";
        leftOut += (leftOut.empty() ? "" : ", ") + (title.empty() ? binding.name : title);
    }
    // Forgetting the last line lets the same complaint be logged again if keys are left out later.
    // Tested first, so that 0 left out of 0 asked is not reported as none bound.
    if (left == 0)
        said_.clear();
    else if (left == asked)
        say(std::string(kOff) + "the desktop's GlobalShortcuts portal bound none of them");
    else
        say("some global hot keys are off: the desktop's GlobalShortcuts portal bound only some of them, not " +
            leftOut);
}

void PortalHotKeys::say(const std::string& line) {
    if (std::exchange(said_, line) != line) services_.log(line);
}

void PortalHotKeys::tell() const {
    if (changed_) changed_();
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
    const bool off = state_ == State::grabs;
    // The kept combination is read here, beside the declared one. The handler is copied, since the
    // grabs may need it below or in a later fallBack.
    bindings_.push_back({name, keys, keptHotKeys::read(services_.store, name, keys), released, "", false, false, off});
    if (off) return services_.grabs.bind(name, keys, std::move(released));
    start();
    rebind();
    // True says only that the name was taken on; desktopBound tells how the desktop answered.
    return true;
}

std::optional<KeyCombination> PortalHotKeys::combination(const std::string& name) const {
    if (state_ == State::grabs) return services_.grabs.combination(name);
    const Binding* binding = find(name);
    return binding ? binding->keys : std::nullopt;
}

void PortalHotKeys::setCombination(const std::string& name, const KeyCombination& keys) {
    // Updated even while the grabs do the work, so that a session made later sends the current
    // combination.
    if (Binding* binding = find(name)) binding->keys = keys;
    if (state_ == State::grabs) return services_.grabs.setCombination(name, keys);
    keptHotKeys::keep(services_.store, name, keys);
    rebind();
}

void PortalHotKeys::removeCombination(const std::string& name) {
    if (Binding* binding = find(name)) binding->keys.reset();
    if (state_ == State::grabs) return services_.grabs.removeCombination(name);
    keptHotKeys::keep(services_.store, name, std::nullopt);
    rebind();
}

void PortalHotKeys::setEnabled(bool on) {
    enabled_ = on;
    // With a session nothing is sent: the desktop keeps its bindings, and activated drops the
    // presses while disabled.
    if (state_ == State::grabs) services_.grabs.setEnabled(on);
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
    // None means no session or an unknown name; an empty text means that the combination was
    // removed or no trigger has been told.
    if (state_ != State::desktop) return std::nullopt;
    const Binding* binding = find(name);
    if (!binding) return std::nullopt;
    return binding->keys ? binding->trigger : "";
}

bool PortalHotKeys::desktopBound(const std::string& name) const {
    const Binding* binding = find(name);
    // leftOut starts false, so a name with a combination counts as bound until the desktop's first
    // answer.
    return state_ == State::desktop && binding && binding->keys && !binding->leftOut;
}

}  // namespace talvor
