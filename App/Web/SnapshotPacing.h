#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/Services/PlannerSnapshot.h"
#include "App/Web/Observed.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Task.h"

namespace talvor {

// The page's snapshot texts, read and told at the loop's pace.
//
// A changed text is read on a later turn, a long one on a worker thread, one read at a time,
// while the page goes on: of the texts that came during a read, the newest is read next, and of
// the long ones that came while a telling rests (below), the newest once the rest is over. The
// snapshot it gives is held in `snapshot` without telling its readers; `tell` tells them and the
// consumers on a later turn, once the read under way has ended, once for a burst of snapshots,
// with the newest, and not at all for a burst that came back to what was told last. Each
// consumer compares that with what it saw last, so a change within the burst still reaches it
// unless a later snapshot of the burst undid it. While the page posts snapshot after snapshot,
// telling takes at most a twentieth of the loop: after a telling that took T, with the tasks it
// started, the next waits 19 T (a change after a quiet spell is told on the next turn). The
// page's next message, which waits for the loop, is otherwise held by every telling.
class SnapshotPacing {
public:
    using Tell = std::function<void(const std::optional<PlannerSnapshot>& snapshot)>;

    SnapshotPacing(Observed<std::optional<PlannerSnapshot>>& snapshot, Tell tell);

    // A snapshot text from the page; the same text as the newest is the same snapshot.
    void receive(std::string text);
    // The snapshot of the newest text, read at once if its read has not ended, for a message
    // that needs it now.
    const std::optional<PlannerSnapshot>& current();

private:
    void readNewest();
    static morvane::Task<void> readOffLoop(SnapshotPacing* pacing, std::weak_ptr<bool> alive,
                                           std::shared_ptr<const std::string> text, std::uint64_t generation);
    void hold(std::optional<PlannerSnapshot> snapshot, std::uint64_t generation);
    void scheduleFanOut();
    void fanOut();

    Observed<std::optional<PlannerSnapshot>>& snapshot_;
    Tell tell_;
    // What readers and consumers were last told, kept from the first change after it until
    // the fan-out that follows, which skips a burst that came back to it.
    std::optional<PlannerSnapshot> told_;
    bool fanOutPending_ = false;
    // The newest snapshot text, counted: the held snapshot was read from the text of `heldText_`
    // (this alone sets the snapshot).
    std::shared_ptr<const std::string> newestText_;
    std::uint64_t newestTextCount_ = 0, heldText_ = 0;
    bool reading_ = false;
    // The telling waits for the read under way.
    bool fanOutAfterRead_ = false;
    // A long text waits for the rest's end to be read.
    bool readWaits_ = false;
    // A telling's tasks are running: the next telling is set once they have.
    bool measuring_ = false;
    static constexpr int kRest = 19;
    // A thread of its own costs more than reading a shorter text (about 0.4 ms) on the loop.
    static constexpr std::size_t kReadOnAThread = 64 * 1024;
    morvane::MainLoop::Duration restUntil_{0};                    // on the loop's clock: no telling before it
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for the posted reads and fan-outs
};

}  // namespace talvor
