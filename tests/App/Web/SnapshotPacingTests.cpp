#include "App/Web/SnapshotPacing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"

namespace talvor {
namespace {

using morvane::MainLoop;
using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

const char* const kSnapshot = R"j({"signedIn":true,"locked":false,"classes":[],"dueToday":3,"next":[],
  "focusMins":0,"timer":{"state":"ready","running":false,"secs":0,"total":0,"endAt":0,"classId":"",
  "sessionTitle":"","kind":"focus"}})j";

// A snapshot text with `dueToday`, long enough to be read on a worker where `long_`.
std::string textOf(int dueToday, bool long_ = false) {
    std::string text = kSnapshot;
    text.replace(text.find("\"dueToday\":3"), 12, "\"dueToday\":" + std::to_string(dueToday));
    if (long_) text += std::string(SnapshotPacing::kReadOnAThread, ' ');
    return text;
}

std::string named(const std::optional<PlannerSnapshot>& snapshot) {
    return snapshot ? std::to_string(snapshot->dueToday) : "none";
}

// The pacing of one page's texts on the virtual loop, and what it does in order: "copy N" as an
// unread text is copied out of its reader, "read N" as a text is read into its snapshot (on a
// worker or not), "told N" as the readers are told. A telling takes `tellingTakes` of the
// pacing's clock.
struct PacingFixture {
    MainLoop loop{MainLoop::Clock::virtualTime};
    Observed<std::optional<PlannerSnapshot>> snapshot;
    std::mutex mutex;
    Strings log;
    MainLoop::Duration spent{0}, tellingTakes{0};
    // Run on the worker as a text is read there, before it is.
    std::function<void(int dueToday)> onRead;
    SnapshotPacing pacing{snapshot,
                          [this](const std::optional<PlannerSnapshot>& told) {
                              add("told " + named(told));
                              spent += tellingTakes;
                          },
                          [this](std::string_view text) {
                              std::optional<PlannerSnapshot> read = PlannerSnapshot::decode(text);
                              if (onRead) onRead(read->dueToday);
                              add("read " + named(read));
                              return read;
                          },
                          [this] { return loop.now() + spent; }};

    void add(std::string line) {
        const std::lock_guard<std::mutex> lock(mutex);
        log.push_back(std::move(line));
    }
    Strings take() {
        const std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(log, {});
    }
    void inHand(int dueToday, bool long_ = false) { pacing.receive(WebView::LongText(textOf(dueToday, long_))); }
    void unread(int dueToday) {
        pacing.receive(WebView::LongText([this, dueToday] {
            add("copy " + std::to_string(dueToday));
            return textOf(dueToday, true);
        }));
    }
};

// The same text as the newest, in hand or once copied, is the same snapshot: it is not read again,
// nor told, not even for a message that needs the snapshot at once.
TEST(SnapshotPacing, TheSameTextAgainIsNotReadAgain) {
    PacingFixture f;
    f.inHand(3);
    f.loop.runUntilIdle();
    EXPECT_EQ(f.take(), (Strings{"read 3", "told 3"}));
    for (int n = 0; n < 3; ++n) {
        f.inHand(3);
        EXPECT_EQ(named(f.pacing.current()), "3");
        f.loop.runUntilIdle();
    }
    f.unread(4);
    f.loop.advance(SnapshotPacing::kQuiet);
    EXPECT_EQ(f.take(), (Strings{"copy 4", "read 4", "told 4"}));
    // The same long text again, unread: copied, and nothing more.
    f.unread(4);
    f.loop.advance(SnapshotPacing::kQuiet);
    EXPECT_EQ(named(f.pacing.current()), "4");
    EXPECT_EQ(f.take(), (Strings{"copy 4"}));
}

// Of a burst of unread texts, only the newest is copied and read, once none has come for the
// quiet spell, and told once; those before it are dropped unread.
TEST(SnapshotPacing, OfABurstOnlyTheNewestIsCopiedOnceTheBurstIsQuiet) {
    PacingFixture f;
    for (int n = 1; n <= 5; ++n) {
        f.unread(n);
        f.loop.advance(5ms);
    }
    f.loop.advance(SnapshotPacing::kQuiet - 5ms - 1ms);
    EXPECT_EQ(f.take(), Strings{});
    EXPECT_FALSE(f.snapshot.get());
    f.loop.advance(1ms);
    EXPECT_EQ(f.take(), (Strings{"copy 5", "read 5", "told 5"}));
    // A text in hand after unread ones is the newest: they are never copied.
    f.unread(6);
    f.inHand(7);
    f.loop.advance(SnapshotPacing::kLongest);
    EXPECT_EQ(f.take(), (Strings{"read 7", "told 7"}));
}

// Unread texts that keep coming are copied and read once none has come for the quiet spell, only
// the newest: nothing of a burst is read or told while it lasts. A page that never pauses has the
// newest read `kLongest` after the first text that waits.
TEST(SnapshotPacing, UnreadTextsThatKeepComingAreReadOnceThePagePauses) {
    const struct {
        int count;
        std::vector<MainLoop::Duration> readAt;
    } cases[] = {
        {30, {290ms + SnapshotPacing::kQuiet}},
        {250, {1000ms, 2000ms, 2490ms + SnapshotPacing::kQuiet}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        PacingFixture f;
        // When each read was, to the millisecond.
        std::vector<MainLoop::Duration> readAt;
        const auto run = [&](MainLoop::Duration span) {
            for (MainLoop::Duration ran{0}; ran < span; ++ran) {
                f.loop.advance(1ms);
                for (const std::string& line : f.take())
                    if (line.starts_with("read")) readAt.push_back(f.loop.now());
            }
        };
        for (int n = 0; n < c.count; ++n) {
            f.unread(n);
            run(10ms);
        }
        run(SnapshotPacing::kQuiet);
        EXPECT_EQ(readAt, c.readAt);
        EXPECT_EQ(named(f.snapshot.get()), std::to_string(c.count - 1));
    }
}

// After a telling that took 20 ms the next waits 19 times as long: a short text that comes in the
// rest is read on the next turn and held, and told at the rest's end; a long one, in hand or
// unread, is not even read before then, so that only the newest is.
TEST(SnapshotPacing, ALongTextDuringARestIsReadOnceTheRestIsOver) {
    PacingFixture f;
    f.tellingTakes = 20ms;
    f.inHand(1);
    f.loop.runUntilIdle();
    EXPECT_EQ(f.take(), (Strings{"read 1", "told 1"}));
    const MainLoop::Duration rest = SnapshotPacing::kRest * 20ms;

    for (const int n : {2, 20}) {
        f.inHand(n);
        f.loop.advance(10ms);
        EXPECT_EQ(f.take(), Strings{"read " + std::to_string(n)});
        EXPECT_EQ(named(f.snapshot.get()), std::to_string(n));
    }
    f.inHand(3, true);
    f.loop.advance(10ms);
    f.unread(4);
    f.loop.advance(10ms);
    f.unread(5);
    f.loop.advance(rest - 40ms - 1ms);
    EXPECT_EQ(f.take(), Strings{});
    EXPECT_EQ(named(f.snapshot.get()), "20");
    f.loop.advance(1ms);
    EXPECT_EQ(f.take(), (Strings{"copy 5", "read 5", "told 5"}));

    // The rest after that telling again, and a burst in it back to what was told: nobody is told.
    f.tellingTakes = 0ms;
    f.inHand(6);
    f.loop.advance(1ms);
    EXPECT_EQ(f.take(), Strings{"read 6"});
    f.inHand(5, true);
    f.loop.advance(rest);
    EXPECT_EQ(f.take(), Strings{"read 5"});
    EXPECT_EQ(named(f.snapshot.get()), "5");
}

// A message that needs the snapshot reads the newest text at once, while an older one is read on
// its worker; that read, ending after, changes nothing, and the newest is told once.
TEST(SnapshotPacing, AReadEndingAfterANewerOneChangesNothing) {
    PacingFixture f;
    f.onRead = [&f](int dueToday) {
        if (dueToday != 1) return;
        // On the worker: the newer text comes and is needed before this read ends.
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> newer = done->get_future();
        f.loop.postFromAnyThread([&f, done] {
            f.inHand(2);
            EXPECT_EQ(named(f.pacing.current()), "2");
            done->set_value();
        });
        newer.wait();
    };
    f.inHand(1, true);
    f.loop.advance(SnapshotPacing::kQuiet);
    EXPECT_EQ(f.take(), (Strings{"read 2", "read 1", "told 2"}));
    EXPECT_EQ(named(f.snapshot.get()), "2");
}

// A burst that comes back to what was told last tells nobody, though what it passed through was
// held; one that passes through it to another tells the other once.
TEST(SnapshotPacing, ABurstBackToWhatWasToldTellsNobody) {
    PacingFixture f;
    f.inHand(1);
    f.loop.runUntilIdle();
    f.take();
    for (const int n : {2, 3, 1}) {
        f.inHand(n);
        EXPECT_EQ(named(f.pacing.current()), std::to_string(n));
    }
    f.loop.runUntilIdle();
    EXPECT_EQ(f.take(), (Strings{"read 2", "read 3", "read 1"}));
    for (const int n : {1, 2}) {
        f.inHand(n);
        EXPECT_EQ(named(f.pacing.current()), std::to_string(n));
    }
    f.loop.runUntilIdle();
    EXPECT_EQ(f.take(), (Strings{"read 2", "told 2"}));
}

// Nothing waiting is read once the pacing is gone.
TEST(SnapshotPacing, NothingIsReadOnceThePacingIsGone) {
    MainLoop loop{MainLoop::Clock::virtualTime};
    Observed<std::optional<PlannerSnapshot>> snapshot;
    Strings log;
    {
        SnapshotPacing pacing{snapshot, [&](const std::optional<PlannerSnapshot>&) { log.push_back("told"); }};
        pacing.receive(WebView::LongText(std::string(kSnapshot)));
        pacing.receive(WebView::LongText([&] {
            log.push_back("copy");
            return std::string(kSnapshot);
        }));
    }
    loop.advance(SnapshotPacing::kLongest);
    EXPECT_EQ(log, Strings{});
}

}  // namespace
}  // namespace talvor
