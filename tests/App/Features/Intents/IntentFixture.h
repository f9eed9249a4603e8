#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unicode/timezone.h>

#include "App/Features/Intents/IntentError.h"
#include "App/Features/Intents/IntentServices.h"
#include "App/Web/WebController.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/IntentsHost.h"
#include "tests/support/fixtures/SteppedClock.h"
#include "tests/support/program/FakeWebHost.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShell.h"

namespace talvor::testing {

using morvane::MainLoop;
using Instant = PlannerSnapshot::Instant;

// The instant of a New York wall time on 2025-03-04 (UTC-5), plus `ms`.
inline Instant newYork(int hour, int minute, int second, int ms = 0) {
    return Instant(std::chrono::milliseconds((1741064400LL + hour * 3600 + minute * 60 + second) * 1000 + ms));
}

// What a finished task came to, and when on the virtual clock.
template <class T>
struct Settled {
    std::optional<T> value;
    std::optional<std::string> error;  // what() of the failure
    std::int64_t at = -1;
};

// The intents' world: a web controller over a recording page, the windows fake, the headless
// host, and a user in New York (en-US) whose clock starts at `clock.start` and runs with the loop.
struct IntentFixture {
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    testsupport::FakeWindows windows{log};
    testsupport::FakeWebView* view = nullptr;
    WebController web{dependencies()};
    IntentsHost host;
    testsupport::LoopClock clock{loop, newYork(10, 0, 0)};
    std::optional<NextSessionStart> nextSession;
    IntentServices services{web, windows, host, calendar(), startNextSession(), [](const QuickAddPreview& preview) {
                                return "<" + preview.title.value_or("") + ">";
                            }};

    IntentFixture() {
        morvane::spawn(web.start());
        loop.runUntilIdle();
        log.take();
    }

    WebController::Dependencies dependencies() {
        return testsupport::fakeWebHost(defaults, log, view, {}, MainLoop::Duration(600'000'000));
    }

    UserCalendar calendar() {
        return UserCalendar{clock,
                            std::shared_ptr<const icu::TimeZone>(icu::TimeZone::createTimeZone("America/New_York")),
                            icu::Locale("en", "US")};
    }

    std::function<morvane::Task<std::optional<NextSessionStart>>()> startNextSession() {
        return [this]() -> morvane::Task<std::optional<NextSessionStart>> {
            log.add("timer.startNextSession");
            co_return nextSession;
        };
    }

    // The page has loaded; the log starts empty.
    void pageReady() {
        view->loadEvent(WebView::LoadEvent::finished);
        loop.runUntilIdle();
        log.take();
    }

    // Runs the task until it ends, up to a minute of virtual time.
    template <class T>
    Settled<T> settle(morvane::Task<T> task) {
        auto settled = std::make_shared<Settled<T>>();
        auto collect = [](morvane::Task<T> running, std::shared_ptr<Settled<T>> into,
                          MainLoop& loop) -> morvane::Task<void> {
            try {
                T value = co_await std::move(running);
                into->value = std::move(value);
            } catch (const std::exception& failure) {
                into->error = failure.what();
            }
            into->at = loop.now().count();
        };
        morvane::spawn(collect(std::move(task), settled, loop));
        loop.runUntilIdle();
        for (int step = 0; step < 600 && settled->at < 0; ++step) loop.advance(MainLoop::Duration(100));
        return std::move(*settled);
    }

    IntentOutcome perform(const std::string& name, IntentValues values = {}) {
        auto outcome = settle(host.perform(name, std::move(values)));
        return *outcome.value;
    }
};

// A signed-in, unlocked planner with a ready timer.
inline PlannerSnapshot signedIn() {
    PlannerSnapshot snapshot;
    snapshot.signedIn = true;
    snapshot.timer.state = "ready";
    return snapshot;
}

inline PlannerSnapshot::Item item(std::string id, std::string title, std::string due, std::string classId = "") {
    return {std::move(id), std::move(title), std::move(due), std::move(classId)};
}

}  // namespace talvor::testing
