#include "App/Web/SnapshotPacing.h"

#include "Morvane/Runtime/Offload.h"

namespace talvor {

SnapshotPacing::SnapshotPacing(Observed<std::optional<PlannerSnapshot>>& snapshot, Tell tell)
    : snapshot_(snapshot), tell_(std::move(tell)) {}

void SnapshotPacing::receive(std::string text) {
    // The page posts its snapshot again and again unchanged: the same text is the same snapshot.
    if (newestText_ && text == *newestText_) return;
    newestText_ = std::make_shared<const std::string>(std::move(text));
    ++newestTextCount_;
    readNewest();
}

void SnapshotPacing::readNewest() {
    if (reading_ || heldText_ == newestTextCount_) return;
    // A long text that comes while a telling rests is read once the rest is over, and only the
    // newest of those that came meanwhile: the page's burst costs one read, not one a text.
    morvane::MainLoop& loop = morvane::MainLoop::current();
    if (newestText_->size() >= kReadOnAThread && (measuring_ || loop.now() < restUntil_)) {
        if (!measuring_ && !readWaits_) {
            readWaits_ = true;
            loop.after(restUntil_ - loop.now(), [this, alive = std::weak_ptr<bool>(alive_)] {
                if (alive.expired()) return;
                readWaits_ = false;
                readNewest();
            });
        }
        return;
    }
    reading_ = true;
    morvane::spawn(readOffLoop(this, alive_, newestText_, newestTextCount_));
}

morvane::Task<void> SnapshotPacing::readOffLoop(SnapshotPacing* pacing, std::weak_ptr<bool> alive,
                                                std::shared_ptr<const std::string> text, std::uint64_t generation) {
    std::optional<PlannerSnapshot> snapshot;
    if (text->size() < kReadOnAThread) {
        snapshot = PlannerSnapshot::decode(*text);
    } else {
        auto read = [text] { return PlannerSnapshot::decode(*text); };
        snapshot = co_await morvane::offload(std::move(read));
    }
    if (alive.expired()) co_return;
    pacing->reading_ = false;
    pacing->hold(std::move(snapshot), generation);
    if (pacing->fanOutAfterRead_) {
        pacing->fanOutAfterRead_ = false;
        pacing->fanOut();
    }
    pacing->readNewest();
}

const std::optional<PlannerSnapshot>& SnapshotPacing::current() {
    if (heldText_ != newestTextCount_) hold(PlannerSnapshot::decode(*newestText_), newestTextCount_);
    return snapshot_.get();
}

void SnapshotPacing::hold(std::optional<PlannerSnapshot> snapshot, std::uint64_t generation) {
    // A read that ended after a later text was read at once is older than what is held.
    if (generation <= heldText_) return;
    heldText_ = generation;
    if (snapshot == snapshot_.get()) return;
    std::optional<PlannerSnapshot> replaced = snapshot_.exchange(std::move(snapshot));
    if (fanOutPending_) return;
    told_ = std::move(replaced);
    fanOutPending_ = true;
    if (!measuring_) scheduleFanOut();
}

void SnapshotPacing::scheduleFanOut() {
    morvane::MainLoop& loop = morvane::MainLoop::current();
    auto run = [this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired()) fanOut();
    };
    const morvane::MainLoop::Duration now = loop.now();
    if (now >= restUntil_) {
        loop.post(std::move(run));
    } else {
        loop.after(restUntil_ - now, std::move(run));
    }
}

void SnapshotPacing::fanOut() {
    // Once, for the newest text of the burst, whose read is under way or waited for the rest.
    if (reading_ || heldText_ != newestTextCount_) {
        fanOutAfterRead_ = true;
        readNewest();
        return;
    }
    fanOutPending_ = false;
    const std::optional<PlannerSnapshot>& held = snapshot_.get();
    const bool undone = held == told_;
    told_.reset();
    if (undone) return;
    morvane::MainLoop& loop = morvane::MainLoop::current();
    const morvane::MainLoop::Duration started = loop.now();
    tell_(held);
    // What the telling started (a consumer's task starts on a later turn) runs before anything
    // posted after it: the telling's time counts until then.
    measuring_ = true;
    loop.post([this, alive = std::weak_ptr<bool>(alive_), started] {
        if (alive.expired()) return;
        morvane::MainLoop& loop = morvane::MainLoop::current();
        const morvane::MainLoop::Duration ended = loop.now();
        restUntil_ = ended + kRest * (ended - started);
        measuring_ = false;
        if (fanOutPending_) scheduleFanOut();
        readNewest();
    });
}

}  // namespace talvor
