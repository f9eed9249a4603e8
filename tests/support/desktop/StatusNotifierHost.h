#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/desktop/StandInService.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TestData.h"

// A desktop's status-notifier host as the program meets it on the test's private bus: a
// python3-dbusmock stand-in for the watcher, which answers the item's registration, logs it and
// says a host is there; and what a host does with the item (gdbus, as a host calls it).
namespace testsupport {

inline std::string gdbusCall(const std::string& destination, const std::string& path, const std::string& method,
                             const std::string& arguments) {
    return runCommand("gdbus call --session --dest " + destination + " --object-path " + path + " --method " + method +
                      " " + arguments + " 2>&1")
        .value_or("");
}

// A text argument for gdbus, as a GVariant string literal through the shell.
inline std::string gdbusText(const std::string& value) {
    return "\"'" + value + "'\"";
}

class StatusNotifierWatcher {
public:
    static constexpr const char* kName = "org.kde.StatusNotifierWatcher";

    // Its log and output in `folder`. Ready once `ready()`: the item's registration is answered.
    explicit StatusNotifierWatcher(const std::filesystem::path& folder)
        : log_(folder / "watcher.log"),
          output_(folder / "watcher.out"),
          mock_(standInService({"--session", "-l", log_.string(), kName, "/StatusNotifierWatcher", kName, "--method",
                                kName, "RegisterStatusNotifierItem", "s", "", "", "--property", kName,
                                "IsStatusNotifierHostRegistered", "True"}),
                output_) {}

    [[nodiscard]] bool ready() const {
        return waitFor(
            [&] {
                return gdbusCall(kName, "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties.Get",
                                 gdbusText(kName) + " " + gdbusText("IsStatusNotifierHostRegistered"))
                    .starts_with("(<true>");
            },
            testsupport::kEventWait);
    }
    // Whether an item registered by this path.
    [[nodiscard]] bool registered(const std::string& itemPath) const {
        return readFile(log_).find("RegisterStatusNotifierItem \"" + itemPath) != std::string::npos;
    }
    [[nodiscard]] std::string log() const { return readFile(log_) + readFile(output_); }

private:
    std::filesystem::path log_, output_;
    ChildProcess mock_;
};

// Clicks the entry with this label in the menu of the item `service`'s `itemPath` exports, as a
// host clicks it: whether the menu has it.
inline bool clickItemMenuEntry(const std::string& service, const std::string& itemPath, const std::string& label) {
    const std::string answer = gdbusCall(service, itemPath, "org.freedesktop.DBus.Properties.Get",
                                         gdbusText("org.kde.StatusNotifierItem") + " " + gdbusText("Menu"));
    const auto open = answer.find("'/"), close = answer.find("'", open + 1);
    if (open == std::string::npos || close == std::string::npos) return false;
    const std::string menuPath = answer.substr(open + 1, close - open - 1);
    const std::string layout = gdbusCall(service, menuPath, "com.canonical.dbusmenu.GetLayout", "-- 0 -1 \"[]\"");
    const auto at = layout.find("'label': <'" + label + "'>");
    if (at == std::string::npos) return false;
    // The entry's identifier opens its tuple: "(<id>, {... 'label': <'...'> ...".
    const auto entry = layout.rfind("(", at);
    const int id = std::stoi(layout.substr(entry + 1));
    gdbusCall(service, menuPath, "com.canonical.dbusmenu.Event",
              std::to_string(id) + " " + gdbusText("clicked") + " \"<0>\" 0");
    return true;
}

}  // namespace testsupport
