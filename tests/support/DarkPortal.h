#pragma once

#include <filesystem>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestData.h"
#include "tests/support/WaitFor.h"

namespace testsupport {

// GNOME's and KDE's dark style as GTK 3 programs learn it: the desktop portal's colour scheme,
// from a python3-dbusmock stand-in on the test's session bus.
class DarkPortal {
public:
    explicit DarkPortal(const std::filesystem::path& folder)
        : output_(folder / "portal.out"),
          portal_({"/usr/bin/python3", "-m", "dbusmock", "--session", "org.freedesktop.portal.Desktop",
                   "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings"},
                  output_) {}

    // Whether the stand-in came up and now answers that the desktop prefers dark.
    bool saysDark() const {
        const std::string darkStyle =
            "gdbus call --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop "
            "--method org.freedesktop.DBus.Mock.AddMethod org.freedesktop.portal.Settings ReadOne ss v "
            "'ret = dbus.UInt32(1, variant_level=1)' 2>&1";
        return waitFor([&] { return runCommand(darkStyle).value_or("").starts_with("()"); }, kEventWait);
    }
    std::string log() const { return readFile(output_); }

private:
    std::filesystem::path output_;
    ChildProcess portal_;
};

}  // namespace testsupport
