#include "App/QuitGate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Web/WebController.h"
#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/program/FakeWebHost.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShell.h"

namespace talvor {
namespace {

using morvane::JSONValue;
using morvane::MainLoop;

// A quit against the web host over the fake page; `terminate` is logged.
struct QuitFixture {
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    testsupport::FakeWebView* view = nullptr;
    WebController host{testsupport::fakeWebHost(defaults, log, view)};
    QuitHandshake quit{[this] { return host.flushBeforeQuit(); }, [this] { log.add("terminate"); }};

    explicit QuitFixture(bool ready) {
        morvane::spawn(host.start());
        loop.runUntilIdle();
        if (ready) view->loadEvent(WebView::LoadEvent::finished);
        log.take();
    }
    std::vector<std::string> terminations() {
        std::vector<std::string> out;
        for (const std::string& line : log.take())
            if (line.ends_with(" terminate")) out.push_back(line);
        return out;
    }
};

TEST(QuitHandshake, TheFirstOfFlushAndTimerLetsTheQuitGoOnOnce) {
    {  // Offline: the flush returns at once; the timer later finds the gate closed.
        QuitFixture f(false);
        f.quit.request();
        f.loop.runUntilIdle();
        EXPECT_EQ(f.terminations(), std::vector<std::string>{"@0 terminate"});
        f.loop.advance(MainLoop::Duration(5000));
        EXPECT_TRUE(f.terminations().empty());
    }
    {  // Pending for ever, each answer 10 ms late: 30 queries outlast the wait.
        QuitFixture f(true);
        f.view->callTime = MainLoop::Duration(10);
        for (int i = 0; i < 40; ++i) f.view->answers.push_back({JSONValue(true), std::nullopt});
        f.quit.request();
        f.loop.advance(MainLoop::Duration(3199));
        EXPECT_TRUE(f.terminations().empty());
        f.loop.advance(MainLoop::Duration(1));
        EXPECT_EQ(f.terminations(), std::vector<std::string>{"@3200 terminate"});
        f.loop.advance(MainLoop::Duration(5000));
        EXPECT_TRUE(f.terminations().empty());
    }
    {  // Instant answers: the flush gives up after 30 queries, 100 ms apart.
        QuitFixture f(true);
        for (int i = 0; i < 40; ++i) f.view->answers.push_back({JSONValue(true), std::nullopt});
        f.quit.request();
        f.loop.advance(MainLoop::Duration(5000));
        EXPECT_EQ(f.terminations(), std::vector<std::string>{"@3000 terminate"});
    }
    {  // The page has uploaded after 0.3 s.
        QuitFixture f(true);
        for (int i = 0; i < 4; ++i) f.view->answers.push_back({JSONValue(true), std::nullopt});
        f.quit.request();
        f.loop.advance(MainLoop::Duration(5000));
        EXPECT_EQ(f.terminations(), std::vector<std::string>{"@300 terminate"});
    }
    {  // A page that never answers (a dialog of its own open): the timer.
        QuitFixture f(true);
        f.view->callTime = MainLoop::Duration(3'600'000);
        f.quit.request();
        f.loop.advance(MainLoop::Duration(5000));
        EXPECT_EQ(f.terminations(), std::vector<std::string>{"@3200 terminate"});
    }
    {  // Two requests each have their own gate.
        QuitFixture f(false);
        f.quit.request();
        f.quit.request();
        f.loop.advance(MainLoop::Duration(5000));
        EXPECT_EQ(f.terminations(), (std::vector<std::string>{"@0 terminate", "@0 terminate"}));
    }
}

}  // namespace
}  // namespace talvor
