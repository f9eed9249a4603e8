#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"

namespace testsupport {

// The ordered record of what the recording fakes were asked to do, one line per call,
// stamped with the loop's time: "@1500 windows.showMainWindow".
class CallLog {
public:
    explicit CallLog(morvane::MainLoop& loop) : loop_(loop) {}

    void add(const std::string& call) { lines_.push_back("@" + std::to_string(loop_.now().count()) + " " + call); }
    // The lines so far, leaving the log empty.
    std::vector<std::string> take() { return std::exchange(lines_, {}); }
    [[nodiscard]] bool empty() const { return lines_.empty(); }

private:
    morvane::MainLoop& loop_;
    std::vector<std::string> lines_;
};

}  // namespace testsupport
