#pragma once

#include <filesystem>
#include <string>

#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TestData.h"

namespace testsupport {

// A property of the display's root window as xprop prints it, "" when it cannot be read.
inline std::string rootProperty(const std::string& name) {
    return runCommand("xprop -root " + name).value_or("");
}

// openbox on the test's display, its output in the folder's openbox.log, until the value goes.
class WindowManager {
public:
    explicit WindowManager(const std::filesystem::path& folder)
        : log_(folder / "openbox.log"), process_({"openbox", "--sm-disable"}, log_) {}

    // Whether it came to manage the display (the root window names it), waited for.
    [[nodiscard]] bool managing() const {
        return waitFor([] { return rootProperty("_NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos; },
                       kEventWait);
    }
    [[nodiscard]] std::string log() const { return readFile(log_); }

private:
    std::filesystem::path log_;
    ChildProcess process_;
};

}  // namespace testsupport
