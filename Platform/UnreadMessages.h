#pragma once

#include <deque>
#include <functional>
#include <memory>

#include "Morvane/JSON/JSONValue.h"

namespace talvor {

// The page's messages already answered whose long text is still to be read: each is read and
// handed on in the order they came, on a later turn of the loop, or before the next message is
// handled, whichever comes first. Reading a snapshot of megabytes takes milliseconds that the
// page would otherwise wait for its answer, and its next message with it. Main loop only.
class UnreadMessages {
public:
    using Read = std::function<morvane::JSONValue()>;
    using Whole = std::function<void(morvane::JSONValue message)>;

    // Reads `read` later and gives `whole` what it read.
    void add(Read read, Whole whole);
    // Reads every message still unread, in order: before any later message.
    void readAll();
    [[nodiscard]] bool empty() const { return unread_.empty(); }

private:
    struct Unread {
        Read read;
        Whole whole;
    };
    std::deque<Unread> unread_;
    bool posted_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for the posted turn
};

}  // namespace talvor
