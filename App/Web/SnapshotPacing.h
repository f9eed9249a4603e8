#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "App/Services/PlannerSnapshot.h"
#include "App/Web/Observed.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/WebView.h"

namespace talvor {

// The page's snapshot texts, read and told at the loop's pace. The page posts its state freely,
// message after message, each awaiting the answer before the next, so every millisecond spent
// here between two messages is one the page waits:
// - The same text as the newest (or, an unread one once copied, as the one read last) is the
//   same snapshot: it is not read again.
// - Only the newest text is read: one that comes before the one before it was read replaces it,
//   unread; a read under way goes on, and the newest is read once it has ended.
// - A read waits: a text in hand for a later turn, and for the rest's end (below) when it is long
//   (`kReadOnAThread` bytes or more, read on a worker); one still unread behind its reader (whose
//   copy out of the page takes milliseconds for megabytes) until none has come for `kQuiet`, and
//   for the rest's end: a burst costs one copy and one read, and no message of it waits for them
//   or for the telling after them. Only a page that never pauses has one read `kLongest` after
//   the first text that waits.
// - The snapshot read is held in `snapshot` without telling its readers; `tell` tells them and
//   the consumers on a later turn, once a read due before it has ended: once for a burst, with
//   the newest, and not at all for a burst that came back to what was told last. Each consumer
//   compares that with what it saw last, so a change within the burst still reaches it unless a
//   later snapshot of the burst undid it.
// - After a telling that took T, with the tasks it started, the next telling and the long reads
//   wait 19 T: while the page posts snapshot after snapshot, telling takes at most a twentieth of
//   the loop (a change after a quiet spell is told on the next turn).
class SnapshotPacing {
public:
    using Tell = std::function<void(const std::optional<PlannerSnapshot>& snapshot)>;
    // Reads a text into its snapshot, on the loop or on a worker.
    using Read = std::function<std::optional<PlannerSnapshot>(std::string_view text)>;
    // The clock tellings are measured on: the loop's, unless a test counts the time they take.
    using Now = std::function<morvane::MainLoop::Duration()>;
    // The quiet spell outlasts the page's making of its next long text on a busy machine.
    static constexpr morvane::MainLoop::Duration kQuiet{50}, kLongest{1000};
    static constexpr int kRest = 19;
    // A thread of its own costs more than reading a shorter text (about 0.4 ms) on the loop.
    static constexpr std::size_t kReadOnAThread = 64 * 1024;

    // An empty `read` reads with `PlannerSnapshot::decode`; an empty `now` is the loop's clock.
    SnapshotPacing(Observed<std::optional<PlannerSnapshot>>& snapshot, Tell tell, Read read = {}, Now now = {});

    // A snapshot text from the page, in hand or unread.
    void receive(WebView::LongText text);
    // The snapshot of the newest text, read at once if its read has not ended, for a message
    // that needs it now.
    const std::optional<PlannerSnapshot>& current();
    // The texts taken as new so far (not the newest again): the newest stays while this does.
    [[nodiscard]] std::uint64_t newestCount() const { return newestCount_; }

private:
    // What the pacing does, and what waits on it.
    enum class State {
        // Nothing waits: the held snapshot is the newest text's, and told.
        settled,
        // The loop's timer waits, for a later turn at least: the newest text's read (for its
        // burst's quiet, unread; for the rest's end, long), else the telling (for the rest's end).
        waiting,
        // A text is read on a worker: the newest text's read and the telling wait for it.
        reading,
        // A telling's tasks run, which its rest is measured by: every read and telling waits.
        measuring,
    };

    // Arms the loop for what is due next, unless a read or a telling's tasks are under way.
    void next();
    // Does what is due now: the newest text's read, else the telling.
    void step();
    // When the newest text may be read; none once it is held.
    [[nodiscard]] std::optional<morvane::MainLoop::Duration> readDue(morvane::MainLoop::Duration now) const;
    // The newest text, read out of its reader if it is still unread.
    std::shared_ptr<const std::string> newestText();
    void startRead();
    static morvane::Task<void> readOffLoop(SnapshotPacing* pacing, std::weak_ptr<bool> alive, Read read,
                                           std::shared_ptr<const std::string> text, std::uint64_t count);
    // Holds the snapshot of the text counted `count`, unless a later text's is held already.
    void hold(std::optional<PlannerSnapshot> snapshot, std::uint64_t count);
    void tellHeld();

    Observed<std::optional<PlannerSnapshot>>& snapshot_;
    Tell tell_;
    Read read_;
    Now now_;
    State state_ = State::settled;
    // The texts, counted as they come: the newest, and the one the held snapshot was read from.
    std::uint64_t newestCount_ = 0, heldCount_ = 0;
    // The newest text while it is unread; once in hand, `newestText_`.
    std::optional<WebView::LongText> unread_;
    std::shared_ptr<const std::string> newestText_;
    // The text of the last read started: the held snapshot's, once no read is under way.
    std::shared_ptr<const std::string> readText_;
    // On the loop's clock: when the first of the texts that wait to be read came and the last.
    morvane::MainLoop::Duration firstCame_{0}, lastCame_{0};
    // What readers and consumers were last told, kept from the first change after it until the
    // telling that follows, which skips a burst that came back to it.
    std::optional<std::optional<PlannerSnapshot>> told_;
    morvane::MainLoop::Duration restUntil_{0};  // on the loop's clock: no telling, no long read before it
    std::optional<morvane::TimerId> timer_;
    std::uint64_t wakes_ = 0;                                     // the armed wake that counts
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for the reads and wakes posted
};

}  // namespace talvor
