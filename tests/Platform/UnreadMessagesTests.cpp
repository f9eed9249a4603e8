#include "Platform/UnreadMessages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"

namespace talvor {
namespace {

using morvane::JSONValue;
using morvane::MainLoop;
using Strings = std::vector<std::string>;

// Each message records when it is read and when its whole reaches the handler.
struct Recorder {
    Strings log;
    void add(UnreadMessages& unread, const std::string& name) {
        unread.add(
            [this, name] {
                log.push_back("read " + name);
                return JSONValue(name);
            },
            [this](JSONValue message) { log.push_back("whole " + message.stringValue().value_or("?")); });
    }
};

// Answered messages are read on a later turn, not in the turn that answered them, in the order
// they came, each once.
TEST(UnreadMessages, AreReadOnALaterTurnInOrderEachOnce) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    UnreadMessages unread;
    Recorder recorder;
    recorder.add(unread, "a");
    recorder.add(unread, "b");
    EXPECT_TRUE(recorder.log.empty());
    EXPECT_FALSE(unread.empty());
    loop.runUntilIdle();
    EXPECT_EQ(recorder.log, (Strings{"read a", "whole a", "read b", "whole b"}));
    EXPECT_TRUE(unread.empty());
    recorder.add(unread, "c");
    loop.runUntilIdle();
    EXPECT_EQ(recorder.log.back(), "whole c");
    EXPECT_EQ(recorder.log.size(), 6u);
}

// A later message is handled after every one before it: reading them all first reaches each
// handler before the turn would, and the turn then finds nothing left.
TEST(UnreadMessages, ALaterMessageFindsTheEarlierOnesRead) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    UnreadMessages unread;
    Recorder recorder;
    recorder.add(unread, "a");
    unread.readAll();
    recorder.log.push_back("later message");
    recorder.add(unread, "b");
    loop.runUntilIdle();
    EXPECT_EQ(recorder.log, (Strings{"read a", "whole a", "later message", "read b", "whole b"}));
}

// A handler that takes a message while the others are read (a message it answers early) finds
// its own read after theirs; none is lost when the list goes before its turn.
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
        loop.runUntilIdle();
        EXPECT_EQ(log, (Strings{"whole a", "whole b", "whole c"}));
        unread.add([] { return JSONValue("d"); }, [&](JSONValue) { log.push_back("whole d"); });
    }
    loop.runUntilIdle();
    EXPECT_EQ(log.size(), 3u);
}

}  // namespace
}  // namespace talvor
