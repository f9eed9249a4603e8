#include "Platform/UnreadMessages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"

namespace talvor {
namespace {

using morvane::JSONValue;
using morvane::MainLoop;
using Strings = std::vector<std::string>;

using namespace std::chrono_literals;

// Each message records when it is read and when its whole reaches the handler.
struct Recorder {
    Strings log;
    void add(UnreadMessages& unread, const std::string& name, bool newestOnly = false) {
        unread.add(
            [this, name] {
                log.push_back("read " + name);
                return JSONValue(name);
            },
            [this](JSONValue message) { log.push_back("whole " + message.stringValue().value_or("?")); }, newestOnly);
    }
};

// Answered messages are read once none has come for a while, not in the turn that answered
// them, in the order they came, each once.
TEST(UnreadMessages, AreReadOnceNoneHasComeForAWhileInOrderEachOnce) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    UnreadMessages unread;
    Recorder recorder;
    recorder.add(unread, "a");
    loop.advance(10ms);
    recorder.add(unread, "b");
    loop.runUntilIdle();
    loop.advance(UnreadMessages::kQuiet - 1ms);
    EXPECT_TRUE(recorder.log.empty());
    EXPECT_FALSE(unread.empty());
    loop.advance(1ms);
    EXPECT_EQ(recorder.log, (Strings{"read a", "whole a", "read b", "whole b"}));
    EXPECT_TRUE(unread.empty());
    recorder.add(unread, "c");
    loop.advance(UnreadMessages::kQuiet);
    EXPECT_EQ(recorder.log.back(), "whole c");
    EXPECT_EQ(recorder.log.size(), 6u);
}

// Messages that keep coming are read at most `kLongest` after the first of them came.
TEST(UnreadMessages, MessagesThatKeepComingAreReadWithinTheLongestWait) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    UnreadMessages unread;
    Recorder recorder;
    std::vector<MainLoop::Duration> readAt;
    for (int n = 0; n < 30; ++n) {
        recorder.add(unread, std::to_string(n));
        const std::size_t before = recorder.log.size();
        loop.advance(10ms);
        if (recorder.log.size() > before) readAt.push_back(loop.now());
    }
    EXPECT_EQ(readAt, (std::vector<MainLoop::Duration>{100ms, 200ms, 300ms}));
    EXPECT_EQ(recorder.log.size(), 60u);
}

// Of the states that replace one another, only the newest still unread is read; a message of
// another kind between them keeps both.
TEST(UnreadMessages, OnlyTheNewestOfTheStatesThatReplaceOneAnotherIsRead) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    UnreadMessages unread;
    Recorder recorder;
    recorder.add(unread, "s1", true);
    recorder.add(unread, "s2", true);
    recorder.add(unread, "other");
    recorder.add(unread, "s3", true);
    recorder.add(unread, "s4", true);
    loop.advance(UnreadMessages::kQuiet);
    EXPECT_EQ(recorder.log, (Strings{"read s2", "whole s2", "read other", "whole other", "read s4", "whole s4"}));
    recorder.add(unread, "s5", true);
    unread.readAll();
    recorder.add(unread, "s6", true);
    loop.advance(UnreadMessages::kQuiet);
    EXPECT_EQ(recorder.log.size(), 10u);
    EXPECT_EQ(recorder.log.back(), "whole s6");
}

// A later message is handled after every one before it: reading them all first reaches each
// handler before the wait would, and the wait then finds nothing left.
TEST(UnreadMessages, ALaterMessageFindsTheEarlierOnesRead) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    UnreadMessages unread;
    Recorder recorder;
    recorder.add(unread, "a");
    unread.readAll();
    recorder.log.push_back("later message");
    recorder.add(unread, "b");
    loop.advance(UnreadMessages::kLongest);
    EXPECT_EQ(recorder.log, (Strings{"read a", "whole a", "later message", "read b", "whole b"}));
}

// A handler that takes a message while the others are read (a message it answers early) finds
// its own read after theirs; none is read once the list is gone.
TEST(UnreadMessages, AMessageAddedWhileReadingComesAfterAndNoneOutlivesTheList) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    Strings log;
    {
        UnreadMessages unread;
        unread.add([] { return JSONValue("a"); },
                   [&](JSONValue) {
                       log.push_back("whole a");
                       unread.add([] { return JSONValue("c"); }, [&](JSONValue) { log.push_back("whole c"); });
                   });
        unread.add([] { return JSONValue("b"); }, [&](JSONValue) { log.push_back("whole b"); });
        loop.advance(UnreadMessages::kQuiet);
        EXPECT_EQ(log, (Strings{"whole a", "whole b", "whole c"}));
        unread.add([] { return JSONValue("d"); }, [&](JSONValue) { log.push_back("whole d"); });
    }
    loop.advance(UnreadMessages::kLongest);
    EXPECT_EQ(log.size(), 3u);
}

}  // namespace
}  // namespace talvor
