#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Runtime/MainLoop.h"

namespace talvor {

// The page's messages already answered whose long text is still to be read: each is read and
// handed on in the order they came, once none has come for `kQuiet` (at most `kLongest` after
// the first unread came), or before the next message is handled, whichever comes first.
// Reading a snapshot of megabytes takes milliseconds that the page would otherwise wait for its
// answer, and its next message with it; of a burst of states that each replaces the last, only
// the last is read. Main loop only.
class UnreadMessages {
public:
    using Read = std::function<morvane::JSONValue()>;
    using Whole = std::function<void(morvane::JSONValue message)>;
    static constexpr morvane::MainLoop::Duration kQuiet{20}, kLongest{100};

    // Reads `read` later and gives `whole` what it read. With `newestOnly`, the message added
    // last, when it was added so too, is dropped unread.
    void add(Read read, Whole whole, bool newestOnly = false);
    // Reads every message still unread, in order: before any later message.
    void readAll();
    [[nodiscard]] bool empty() const { return unread_.empty(); }

private:
    struct Unread {
        Read read;
        Whole whole;
        bool newestOnly = false;
    };
    std::deque<Unread> unread_;
    morvane::MainLoop::Duration firstCame_{0};
    std::optional<morvane::TimerId> timer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for the timer
};

}  // namespace talvor
