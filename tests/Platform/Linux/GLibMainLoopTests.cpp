#include "Platform/Linux/GLibMainLoop.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Offload.h"
#include "Morvane/Runtime/Sleep.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Linux/GObjectHandle.h"
#include "Platform/Linux/GSourceHandle.h"
#include "Platform/Linux/SignalConnection.h"
#include "tests/support/desktop/GLibLoop.h"

// The project's loop inside GLib's, as the program runs it: no display is needed, since GTK's
// non-window objects emit their signals without one.
namespace talvor {
namespace {

using namespace std::chrono_literals;
using morvane::MainLoop;
using morvane::Task;

int iterationsUntil(const std::function<bool()>& done) {
    return testsupport::iterationsUntil(done, 10s);
}

Task<void> nap(bool& woke) {
    co_await morvane::sleep(50ms);
    woke = true;
}

TEST(GLibMainLoop, ATaskSleeping50msWakesWithinOneBlockingIteration) {
    MainLoop loop(MainLoop::Clock::real);
    GLibMainLoop glib(loop);
    bool woke = false;
    const auto started = std::chrono::steady_clock::now();
    morvane::spawn(nap(woke));
    const int iterations = iterationsUntil([&] { return woke; });
    EXPECT_TRUE(woke);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 50ms);
    // Start the task, learn the new deadline, sleep until it: no polling in between. (The
    // 100 ms guard cannot come first.)
    EXPECT_LE(iterations, 4);
}

TEST(GLibMainLoop, GtkSignalHandlersAndTimersTakeTurnsOnOneThread) {
    MainLoop loop(MainLoop::Clock::real);
    GLibMainLoop glib(loop);
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::string> log;
    bool otherThread = false;
    const GObjectHandle<GtkAdjustment> adjustment(gtk_adjustment_new(0, 0, 100, 1, 10, 0));
    SignalConnection changed =
        SignalConnection::connect<void(GtkAdjustment*)>(adjustment.get(), "value-changed", [&](GtkAdjustment*) {
            otherThread |= std::this_thread::get_id() != mainThread;
            log.push_back("signal");
        });
    // GLib's own timer drives the GTK object; the project's timer runs beside it.
    const guint nudge = g_timeout_add(
        15,
        [](gpointer data) -> gboolean {
            auto* target = static_cast<GtkAdjustment*>(data);
            gtk_adjustment_set_value(target, gtk_adjustment_get_value(target) + 1);
            return G_SOURCE_CONTINUE;
        },
        adjustment.get());
    const morvane::TimerId tick = loop.every(10ms, [&] {
        otherThread |= std::this_thread::get_id() != mainThread;
        log.push_back("timer");
    });
    iterationsUntil([&] { return std::count(log.begin(), log.end(), "signal") >= 4; });
    g_source_remove(nudge);
    loop.cancel(tick);
    EXPECT_FALSE(otherThread);
    // Interleaved: a timer between two signals and a signal between two timers.
    const auto firstSignal = std::find(log.begin(), log.end(), "signal");
    const auto lastSignal = std::find(log.rbegin(), log.rend(), "signal").base();
    EXPECT_NE(std::find(firstSignal, lastSignal, "timer"), lastSignal);
    const auto firstTimer = std::find(log.begin(), log.end(), "timer");
    const auto lastTimer = std::find(log.rbegin(), log.rend(), "timer").base();
    EXPECT_NE(std::find(firstTimer, lastTimer, "signal"), lastTimer);

    // The handler goes with its connection.
    changed.disconnect();
    gtk_adjustment_set_value(adjustment.get(), 50);
    EXPECT_EQ(std::count(log.begin(), log.end(), "signal"), 4);
}

// Each second's tick of a running timer is one turn of GLib's loop: the source tells GLib when
// it is next due without waking GLib from inside GLib's own turn, which would cost each tick a
// second turn with its polls and reads.
TEST(GLibMainLoop, ATimerTickIsOneTurnOfGLibsLoop) {
    MainLoop loop(MainLoop::Clock::real);
    GLibMainLoop glib(loop);
    int ticks = 0;
    const morvane::TimerId tick = loop.every(20ms, [&] { ++ticks; });
    const int iterations = iterationsUntil([&] { return ticks == 10; });
    loop.cancel(tick);
    EXPECT_EQ(ticks, 10);
    EXPECT_LE(iterations, 12);
}

Task<void> fetch(std::vector<std::string>& log, std::thread::id mainThread) {
    auto work = [mainThread] {
        std::this_thread::sleep_for(30ms);  // long enough for GLib to be asleep in its poll
        return std::this_thread::get_id() != mainThread;
    };
    const bool offThread = co_await morvane::offload(std::move(work));
    log.push_back(std::string("worked ") + (offThread ? "elsewhere" : "here"));
    log.push_back(std::string("resumed ") + (std::this_thread::get_id() == mainThread ? "here" : "elsewhere"));
}

TEST(GLibMainLoop, OffloadedWorkWakesGLibAndResumesOnTheLoopThread) {
    MainLoop loop(MainLoop::Clock::real);
    GLibMainLoop glib(loop);
    std::vector<std::string> log;
    const auto fetching = morvane::spawn(fetch(log, std::this_thread::get_id()));
    const int iterations = iterationsUntil([&] { return fetching.isDone(); });
    EXPECT_EQ(log, (std::vector<std::string>{"worked elsewhere", "resumed here"}));
    EXPECT_LE(iterations, 4);
}

// A library that runs GLib's context from a thread of its own while the loop's thread is between
// turns (the calendar registry's disposal does, on a GIO worker) finds nothing to do there: the
// loop's work, and GLib's other callbacks, wait for the loop's thread.
TEST(GLibMainLoop, AnotherThreadRunningTheContextLeavesTheWorkToTheLoopThread) {
    MainLoop loop(MainLoop::Clock::real);
    GLibMainLoop glib(loop);
    std::vector<std::thread::id> ranOn;
    loop.post([&] { ranOn.push_back(std::this_thread::get_id()); });
    g_idle_add_once(
        [](gpointer ranOn) {
            static_cast<std::vector<std::thread::id>*>(ranOn)->push_back(std::this_thread::get_id());
        },
        &ranOn);
    bool pending = true, iterated = true;
    std::thread([&] {
        pending = g_main_context_pending(nullptr);
        iterated = g_main_context_iteration(nullptr, FALSE);
    }).join();
    EXPECT_FALSE(pending);
    EXPECT_FALSE(iterated);
    EXPECT_TRUE(ranOn.empty());
    iterationsUntil([&] { return ranOn.size() == 2; });
    EXPECT_EQ(ranOn, std::vector<std::thread::id>(2, std::this_thread::get_id()));
}

Task<void> keepSleeping(std::vector<std::chrono::milliseconds>& lateness, int times) {
    auto& loop = MainLoop::current();
    for (int i = 0; i < times; ++i) {
        const auto due = loop.now() + 300ms;
        co_await morvane::sleep(300ms);
        lateness.push_back(loop.now() - due);
    }
}

// Nothing but the loop's own source may wake GLib here: no guard timer, as in the program,
// where a deadline that GLib is not told of stalls every timer behind it. A watchdog thread
// wakes the context once at the limit, so that a fault fails the test instead of hanging it.
TEST(GLibMainLoop, TimersFromEveryKindOfCallerRunOnTimeWithNoOtherWakeUp) {
    MainLoop loop(MainLoop::Clock::real);
    GLibMainLoop glib(loop);
    std::vector<std::chrono::milliseconds> slept;
    std::vector<std::chrono::milliseconds> late;
    auto lateness = [&loop, &late](MainLoop::Duration due) { late.push_back(loop.now() - due); };

    // Each sleep is scheduled from inside the source's dispatch, by the timer that ended the last.
    const auto sleeping = morvane::spawn(keepSleeping(slept, 8));

    // From a GTK signal handler, which GLib's own timer sets off.
    const GObjectHandle<GtkAdjustment> adjustment(gtk_adjustment_new(0, 0, 100, 1, 10, 0));
    SignalConnection changed =
        SignalConnection::connect<void(GtkAdjustment*)>(adjustment.get(), "value-changed", [&](GtkAdjustment*) {
            const auto due = loop.now() + 700ms;
            loop.after(700ms, [&lateness, due] { lateness(due); });
        });
    g_timeout_add_once(
        150, [](gpointer data) { gtk_adjustment_set_value(static_cast<GtkAdjustment*>(data), 1); }, adjustment.get());

    // From another thread, handed over while GLib sleeps.
    std::thread other([&loop, &lateness] {
        std::this_thread::sleep_for(450ms);
        loop.postFromAnyThread([&loop, &lateness] {
            const auto due = loop.now() + 900ms;
            loop.after(900ms, [&lateness, due] { lateness(due); });
        });
    });

    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool gaveUp = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!finished.wait_for(lock, 10s, [&] { return done; })) {
            gaveUp = true;
            g_main_context_wakeup(nullptr);
        }
    });
    int iterations = 0;
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (gaveUp || (sleeping.isDone() && late.size() == 2)) break;
        }
        g_main_context_iteration(nullptr, TRUE);
        ++iterations;
    }
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
    other.join();

    EXPECT_FALSE(gaveUp);
    EXPECT_EQ(slept.size(), 8u);
    EXPECT_EQ(late.size(), 2u);
    for (const auto& each : {slept, late}) {
        for (const auto lateBy : each) {
            EXPECT_GE(lateBy, 0ms);
            EXPECT_LT(lateBy, 150ms);
        }
    }
    // GLib slept until each deadline instead of turning round in a busy wait.
    EXPECT_LT(iterations, 200);
}

// The tests' own wait: a check slower than its wake-up timer (a screen read on a busy machine)
// still lets GTK draw, whose sources are less urgent than the default.
TEST(GLibLoop, ASlowCheckLeavesRoomForLessUrgentWork) {
    bool drawn = false;
    const guint redraw = g_idle_add_full(
        GDK_PRIORITY_REDRAW,
        [](gpointer drawn) -> gboolean {
            *static_cast<bool*>(drawn) = true;
            return G_SOURCE_REMOVE;
        },
        &drawn, nullptr);
    const bool met = testsupport::iterateUntil(
        [&] {
            std::this_thread::sleep_for(150ms);
            return drawn;
        },
        3s);
    if (!drawn) g_source_remove(redraw);
    EXPECT_TRUE(met);
}

TEST(SignalConnection, OutlivingItsObjectIsHarmless) {
    int calls = 0;
    SignalConnection connection;
    {
        const GObjectHandle<GtkAdjustment> adjustment(gtk_adjustment_new(0, 0, 100, 1, 10, 0));
        connection = SignalConnection::connect<void(GtkAdjustment*)>(adjustment.get(), "value-changed",
                                                                     [&calls](GtkAdjustment*) { ++calls; });
        gtk_adjustment_set_value(adjustment.get(), 1);
    }
    connection.disconnect();
    EXPECT_EQ(calls, 1);
}

TEST(SignalConnection, ADeferredHandlerActsATurnLaterOnlyWhileItsOwnerLives) {
    int calls = 0;
    auto alive = std::make_shared<int>(0);
    const GObjectHandle<GtkAdjustment> adjustment(gtk_adjustment_new(0, 0, 100, 1, 10, 0));
    SignalConnection::deferredForObjectLifetime(adjustment.get(), "value-changed", alive, [&calls] { ++calls; });
    gtk_adjustment_set_value(adjustment.get(), 1);
    EXPECT_EQ(calls, 0);  // not inside the signal
    EXPECT_TRUE(testsupport::iterateUntil([&] { return calls == 1; }, 5s));
    gtk_adjustment_set_value(adjustment.get(), 2);
    alive.reset();
    testsupport::loopMoment();
    EXPECT_EQ(calls, 1);
}

gboolean count(gpointer runs) {
    ++*static_cast<int*>(runs);
    return G_SOURCE_CONTINUE;
}

TEST(GSourceHandle, RemovesItsSourceWhenItGoesAndLetsOneThatEndedGo) {
    int runs = 0;
    { const GSourceHandle dropped(g_idle_add(&count, &runs)); }
    testsupport::loopMoment();
    EXPECT_EQ(runs, 0);

    GSourceHandle first(g_idle_add(&count, &runs));
    GSourceHandle moved = std::move(first);
    EXPECT_FALSE(first);
    first.reset();  // nothing of its own: the source runs on
    EXPECT_TRUE(testsupport::iterateUntil([&] { return runs > 0; }, 5s));
    moved = GSourceHandle();
    const int before = runs;
    testsupport::loopMoment();
    EXPECT_EQ(runs, before);

    // A source that ends itself, releasing its handle: the handle removes nothing more.
    struct Once {
        GSourceHandle source;
        bool ran = false;
    } once;
    once.source = GSourceHandle(g_idle_add(
        [](gpointer data) -> gboolean {
            auto* me = static_cast<Once*>(data);
            me->source.release();
            me->ran = true;
            return G_SOURCE_REMOVE;
        },
        &once));
    const guint id = once.source.get();
    EXPECT_TRUE(testsupport::iterateUntil([&] { return once.ran; }, 5s));
    EXPECT_FALSE(once.source);
    EXPECT_EQ(g_main_context_find_source_by_id(nullptr, id), nullptr);
}

}  // namespace
}  // namespace talvor
