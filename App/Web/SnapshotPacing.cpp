/*
 * Turns a stream of page texts into held snapshots and paced tellings. A text is counted on
 * arrival, then one scheduler picks the earliest due work, a read or a telling, and arms a single
 * wake for it. Reads on a worker and tellings block that scheduler while they run, and each
 * restarts it when it ends. The two counters decide whether a read is still owed and whether a
 * finished one is outdated.
 */
#include "App/Web/SnapshotPacing.h"

#include <algorithm>

#include "Morvane/Runtime/Offload.h"

namespace talvor {

using Duration = morvane::MainLoop::Duration;

SnapshotPacing::SnapshotPacing(Observed<std::optional<PlannerSnapshot>>& snapshot, Tell tell, Read read, Now now)
    : snapshot_(snapshot), tell_(std::move(tell)), read_(std::move(read)), now_(std::move(now)) {
    if (!read_) read_ = [](std::string_view text) { return PlannerSnapshot::decode(text); };
    if (!now_) now_ = [] { return morvane::MainLoop::current().now(); };
}

void SnapshotPacing::receive(WebView::LongText text) {
    // The page posts its snapshot again and again unchanged: the same text is the same snapshot.
    if (!text.unread() && newestText_ && text.text() == *newestText_) return;
    const Duration now = now_();
    // Equal counts mean nothing was waiting, so this text opens a new burst and starts the
    // `kLongest` cap.
    if (heldCount_ == newestCount_) firstCame_ = now;
    lastCame_ = now;
    ++newestCount_;
    if (text.unread()) {
        unread_ = std::move(text);
        newestText_.reset();
    } else {
        unread_.reset();
        newestText_ = std::make_shared<const std::string>(text.take());
    }
    next();
}

std::optional<Duration> SnapshotPacing::readDue(Duration now) const {
    if (heldCount_ == newestCount_) return std::nullopt;
    if (!unread_) return newestText_->size() < kReadOnAThread ? now : std::max(restUntil_, now);
    // With unread texts every 30 ms from 0, the one at 990 would be due at 1040, but the cap makes
    // it 1000.
    return std::max({std::min(lastCame_ + kQuiet, firstCame_ + kLongest), restUntil_, now});
}

void SnapshotPacing::next() {
    // Both states end by calling `next` themselves, so returning here loses no work.
    if (state_ == State::reading || state_ == State::measuring) return;
    morvane::MainLoop& loop = morvane::MainLoop::current();
    if (timer_) loop.cancel(*std::exchange(timer_, std::nullopt));
    const Duration now = now_();
    std::optional<Duration> due = readDue(now);
    // The telling waits for a read due before it.
    if (told_ && (!due || *due > std::max(now, restUntil_))) due = std::max(now, restUntil_);
    if (!due) {
        state_ = State::settled;
        return;
    }
    state_ = State::waiting;
    // A posted wake has no timer to cancel. Its number makes it void once a later one is armed.
    auto wake = [this, alive = std::weak_ptr<bool>(alive_), wake = ++wakes_] {
        if (alive.expired() || wake != wakes_) return;
        timer_.reset();
        step();
    };
    if (*due <= now) {
        loop.post(std::move(wake));
    } else {
        timer_ = loop.after(*due - now, std::move(wake));
    }
}

void SnapshotPacing::step() {
    const Duration now = now_();
    // Due times are worked out afresh, and a wake that finds nothing due arms another.
    const std::optional<Duration> due = readDue(now);
    if (due && *due <= now) return startRead();
    if (told_ && now >= restUntil_) return tellHeld();
    next();
}

std::shared_ptr<const std::string> SnapshotPacing::newestText() {
    if (unread_) {
        newestText_ = std::make_shared<const std::string>(unread_->take());
        unread_.reset();
    }
    return newestText_;
}

void SnapshotPacing::startRead() {
    std::shared_ptr<const std::string> text = newestText();
    // A burst that came back to the text read last needs no read.
    if (readText_ && *text == *readText_) {
        heldCount_ = newestCount_;
        return next();
    }
    readText_ = text;
    if (text->size() < kReadOnAThread) {
        hold(read_(*text), newestCount_);
        return next();
    }
    state_ = State::reading;
    morvane::spawn(readOffLoop(this, alive_, read_, std::move(text), newestCount_));
}

morvane::Task<void> SnapshotPacing::readOffLoop(SnapshotPacing* pacing, std::weak_ptr<bool> alive, Read read,
                                                std::shared_ptr<const std::string> text, std::uint64_t count) {
    // The worker gets its own reader and shares the text, so it touches no member of the pacing.
    auto work = [read = std::move(read), text = std::move(text)] { return read(*text); };
    std::optional<PlannerSnapshot> snapshot = co_await morvane::offload(std::move(work));
    if (alive.expired()) co_return;
    // Leaving `reading` must come before `next`, which returns at once in that state.
    pacing->state_ = State::settled;
    pacing->hold(std::move(snapshot), count);
    pacing->next();
}

const std::optional<PlannerSnapshot>& SnapshotPacing::current() {
    if (heldCount_ != newestCount_) {
        readText_ = newestText();
        // A worker may still be reading an older text. Its lower count makes `hold` discard that
        // result.
        hold(read_(*readText_), newestCount_);
        next();
    }
    return snapshot_.get();
}

void SnapshotPacing::hold(std::optional<PlannerSnapshot> snapshot, std::uint64_t count) {
    // A read that ended after a later text was read at once is older than what is held.
    if (count <= heldCount_) return;
    heldCount_ = count;
    if (snapshot == snapshot_.get()) return;
    std::optional<PlannerSnapshot> replaced = snapshot_.exchange(std::move(snapshot));
    // Only the first replaced value is kept. For A, then B, then C before a telling, this stays A,
    // so a return to A is told to nobody.
    if (!told_) told_.emplace(std::move(replaced));
}

void SnapshotPacing::tellHeld() {
    const std::optional<PlannerSnapshot>& held = snapshot_.get();
    const bool undone = held == *told_;
    told_.reset();
    if (undone) return next();
    const Duration started = now_();
    // Set before `tell_`, so a text received during the telling cannot arm a wake.
    state_ = State::measuring;
    tell_(held);
    // What the telling started (a consumer's task starts on a later turn) runs before anything
    // posted after it: the telling's time counts until then.
    morvane::MainLoop::current().post([this, alive = std::weak_ptr<bool>(alive_), started] {
        if (alive.expired()) return;
        const Duration ended = now_();
        // A telling of 5 ms is followed by 95 ms of rest, so it takes 5 of 100 ms.
        restUntil_ = ended + kRest * (ended - started);
        state_ = State::settled;
        next();
    });
}

}  // namespace talvor
