#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/desktop/StandInService.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TestData.h"

namespace testsupport {

// GNOME's and KDE's dark style as GTK 3 programs learn it: the desktop portal's colour scheme
// (1 dark, 0 none), from a python3-dbusmock stand-in on the test's session bus, whose
// SettingChanged signals the test sends through `kMock`.
class DarkPortal {
public:
    static constexpr const char* kMock =
        "gdbus call --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop "
        "--method org.freedesktop.DBus.Mock.";

    explicit DarkPortal(const std::filesystem::path& folder, std::uint32_t scheme = 1)
        : output_(folder / "portal.out"),
          portal_(standInService({"--session", "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                  "org.freedesktop.portal.Settings", "--method", "org.freedesktop.portal.Settings",
                                  "ReadOne", "ss", "v",
                                  "ret = dbus.UInt32(" + std::to_string(scheme) + ", variant_level=1)"}),
                  output_) {}

    // Whether the stand-in came up and answers the colour scheme.
    bool ready() const {
        const std::string read =
            "gdbus call --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop "
            "--method org.freedesktop.portal.Settings.ReadOne org.freedesktop.appearance color-scheme 2>&1";
        return waitFor([&] { return runCommand(read).value_or("").starts_with("(<"); }, kEventWait);
    }
    std::string log() const { return readFile(output_); }

private:
    std::filesystem::path output_;
    ChildProcess portal_;
};

}  // namespace testsupport
