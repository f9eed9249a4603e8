/*
 * Checks what LinuxPresence reports while mocked D-Bus services change state. Each test body runs
 * twice. Without kChildVariable it starts a bus, hands its address to passesInChild and returns;
 * in the child, where the variable is set, it skips that branch and makes the LinuxPresence under
 * test. The logind mock is started by the parent, the session bus mocks by the child. State meant
 * to exist at start has to be set before LinuxPresence is made, and a mock has to answer a call
 * before it is given any state.
 */
#include "Platform/Linux/LinuxPresence.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/desktop/StandInService.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"

// Lock and unlock from logind's session, and idle time from the desktop's idle monitors, against
// python3-dbusmock on a private bus that stands for the system or the session bus. GLib takes a
// bus's address once per process, so the checks run in a child of this test program started
// with it.
namespace talvor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Events = std::vector<Presence::Event>;

// Its presence, not its value, tells the two halves of a test apart. Without it the child would
// take the parent's branch and start a child of its own.
constexpr const char* kChildVariable = "TALVOR_PRESENCE_CHILD";

using testsupport::waitFor;

// Calls one method on the system bus through the gdbus tool, so the address comes from this
// process's environment. Callers take a returned value as success. The arguments go through a
// shell, so they need its quoting.
std::optional<std::string> logind(const std::string& path, const std::string& method, const std::string& arguments) {
    return testsupport::runCommand("gdbus call --system --dest org.freedesktop.login1 --object-path " + path +
                                   " --method " + method + " " + arguments + " 2>&1");
}

// A bus of the test's own, while `bus` runs: its address.
std::string startBus(testsupport::TemporaryFolder& folder, std::optional<testsupport::ChildProcess>& bus) {
    // The daemon prints its address to standard output, which goes to the log read below. It stays
    // in the foreground, so the child process held in `bus` is the daemon itself. The session
    // configuration serves for a system bus too, since it lets an ordinary user's mock own the
    // service names.
    bus.emplace(std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=1"},
                folder.path() / "bus.log");
    std::string address;
    waitFor(
        [&] {
            // The log is opened anew at each try, as the daemon may not have written its address
            // yet. When the wait runs out, the result may be empty or some other line, which is
            // why callers check for the "unix:" prefix.
            std::ifstream in(folder.path() / "bus.log");
            return std::getline(in, address) && address.starts_with("unix:");
        },
        testsupport::kEventWait);
    return address;
}

// Runs this test again in a child with `environment`; whether it passed there.
void passesInChild(const std::string& test, const std::vector<std::string>& environment,
                   const testsupport::TemporaryFolder& folder) {
    const fs::path output = folder.path() / "child.log";
    std::vector<std::string> variables = environment;
    variables.push_back(std::string(kChildVariable) + "=1");
    testsupport::ChildProcess child({fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + test}, output,
                                    variables);
    EXPECT_EQ(child.wait(testsupport::kEventWait), 0) << testsupport::readFile(output);
    // Google Test also exits with 0 when the filter matches nothing, so the exit status alone
    // proves little. The summary has to count exactly one passed test, so each filter pattern must
    // match a single test: a second test with the same prefix would make this fail.
    EXPECT_NE(testsupport::readFile(output).find("[  PASSED  ] 1 test"), std::string::npos)
        << testsupport::readFile(output);
}

TEST(LinuxPresence, LogindsLockUnlockAndLockedHintCountAsTheScreenLocking) {
    if (!std::getenv(kChildVariable)) {
        testsupport::TemporaryFolder folder;
        std::optional<testsupport::ChildProcess> bus;
        const std::string address = startBus(folder, bus);
        ASSERT_TRUE(address.starts_with("unix:")) << testsupport::readFile(folder.path() / "bus.log");
        const std::string system = "DBUS_SYSTEM_BUS_ADDRESS=" + address;
        // The gdbus commands run by logind() inherit this process's environment, so it must hold
        // the address before the first call. The mock and the child get the same address in their
        // own lists of variables.
        ASSERT_EQ(setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1), 0);
        testsupport::ChildProcess mock(testsupport::standInService({"--system", "--template", "logind"}),
                                       folder.path() / "mock.log", {system});
        ASSERT_TRUE(waitFor(
            [] {
                // Any answer will do: the call fails until the mock has taken logind's name on the
                // bus, and adding a session before then would fail too.
                return logind("/org/freedesktop/login1", "org.freedesktop.login1.Manager.CanSuspend", "").has_value();
            },
            testsupport::kEventWait))
            << testsupport::readFile(folder.path() / "mock.log");
        // The student's session, locked before the program starts.
        ASSERT_TRUE(
            logind("/org/freedesktop/login1", "org.freedesktop.DBus.Mock.AddSession", "auto seat0 1000 student true"));
        // The session was added under the name "auto", which is the last part of its object path.
        ASSERT_TRUE(
            logind("/org/freedesktop/login1/session/auto", "org.freedesktop.login1.Session.SetLockedHint", "true"));
        passesInChild("LinuxPresence.LogindsLock*", {system, "DBUS_SESSION_BUS_ADDRESS="}, folder);
        // Tests that run later in this process would otherwise inherit the address of a bus that
        // ends with this test.
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        return;
    }

    LinuxPresence presence;
    Events events;
    // The observer is set before the loop runs, so that the state found at start is not missed.
    presence.observe([&](Presence::Event event) { events.push_back(event); });
    // Locked at start: read once the session is known.
    testsupport::iterateUntil([&] { return !events.empty(); }, testsupport::kEventWait);
    EXPECT_EQ(events, Events{Presence::Event::screenLocked});

    const std::string session = "/org/freedesktop/login1/session/auto";
    ASSERT_TRUE(logind(session, "org.freedesktop.login1.Session.SetLockedHint", "false"));
    ASSERT_TRUE(logind(session, "org.freedesktop.login1.Session.Lock", ""));
    ASSERT_TRUE(logind(session, "org.freedesktop.login1.Session.Unlock", ""));
    // One event came at start and each of the three calls adds one, so four are due: the cleared
    // hint unlocks, Lock locks, and Unlock unlocks again.
    testsupport::iterateUntil([&] { return events.size() >= 4; }, testsupport::kEventWait);
    using enum Presence::Event;
    EXPECT_EQ(events, (Events{screenLocked, screenUnlocked, screenLocked, screenUnlocked}));
}

// No display, so no X screen-saver extension: the session bus's idle monitors answer, GNOME's
// first; with neither, idle time reads 0.
TEST(LinuxPresence, IdleTimeComesFromTheDesktopsIdleMonitorWithoutX) {
    if (!std::getenv(kChildVariable)) {
        testsupport::TemporaryFolder folder;
        std::optional<testsupport::ChildProcess> bus;
        const std::string address = startBus(folder, bus);
        ASSERT_TRUE(address.starts_with("unix:")) << testsupport::readFile(folder.path() / "bus.log");
        passesInChild("LinuxPresence.IdleTime*",
                      {"DBUS_SESSION_BUS_ADDRESS=" + address, "DISPLAY=", "WAYLAND_DISPLAY="}, folder);
        return;
    }

    testsupport::TemporaryFolder folder;
    // One object serves the whole test, so it has to notice monitors that appear after a reading
    // that found none.
    LinuxPresence presence;
    EXPECT_EQ(presence.secondsSinceLastInput(), 0);
    // A monitor on the session bus answering `method` with `value` of `type`.
    const auto monitor = [&](const std::string& name, const std::string& path, const std::string& method,
                             const std::string& type, const std::string& value) {
        // The mock is returned to the caller, who keeps it so that the service stays on the bus
        // for the readings that follow.
        auto mock = std::make_unique<testsupport::ChildProcess>(
            testsupport::standInService({"--session", name, path, name}), folder.path() / (name + ".log"));
        const std::string call = "gdbus call --session --dest " + name + " --object-path " + path + " --method ";
        EXPECT_TRUE(waitFor(
            [&] {
                // Adding the method doubles as the wait for the mock, since it fails until the
                // service is there. The empty strings stand for the mock's main interface and for
                // a method without arguments; `type` is the D-Bus signature of the answer.
                return testsupport::runCommand(call + "org.freedesktop.DBus.Mock.AddMethod '' " + method + " '' " +
                                               type + " 'ret = " + value + "' 2>/dev/null")
                    .has_value();
            },
            testsupport::kEventWait))
            << testsupport::readFile(folder.path() / (name + ".log"));
        return mock;
    };
    const auto screenSaver =
        monitor("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "GetSessionIdleTime", "u", "40");
    EXPECT_EQ(presence.secondsSinceLastInput(), 40);
    const auto mutter =
        monitor("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core", "GetIdletime", "t", "312500");
    // Both monitors run now, and the 40 of the other gives way. This one counts in milliseconds,
    // so 312500 reads as 312.5 seconds, while the screen saver's 40 was taken as seconds.
    EXPECT_EQ(presence.secondsSinceLastInput(), 312.5);
}

// GNOME's display configuration: its power-save mode as it stands at start, then as it changes,
// is the displays' sleep and wake; a deeper sleep is no new event.
TEST(LinuxPresence, TheDisplayConfigurationsPowerSaveModeIsTheDisplaysSleep) {
    if (!std::getenv(kChildVariable)) {
        testsupport::TemporaryFolder folder;
        std::optional<testsupport::ChildProcess> bus;
        const std::string address = startBus(folder, bus);
        ASSERT_TRUE(address.starts_with("unix:")) << testsupport::readFile(folder.path() / "bus.log");
        passesInChild("LinuxPresence.TheDisplayConfigurations*",
                      {"DBUS_SESSION_BUS_ADDRESS=" + address, "DISPLAY=", "WAYLAND_DISPLAY="}, folder);
        return;
    }

    testsupport::TemporaryFolder folder;
    const std::string name = "org.gnome.Mutter.DisplayConfig";
    const std::string path = "/org/gnome/Mutter/DisplayConfig";
    testsupport::ChildProcess mock(testsupport::standInService({"--session", name, path, name}),
                                   folder.path() / "mock.log");
    const auto call = [&](const std::string& method, const std::string& arguments) {
        return testsupport::runCommand("gdbus call --session --dest " + name + " --object-path " + path + " --method " +
                                       method + " " + arguments + " 2>&1");
    };
    // Clearing the call log changes nothing the test relies on, so it can be repeated until the
    // mock answers. The property below is then added just once.
    ASSERT_TRUE(
        waitFor([&] { return call("org.freedesktop.DBus.Mock.ClearCalls", "").has_value(); }, testsupport::kEventWait))
        << testsupport::readFile(folder.path() / "mock.log");
    // Off before the program starts.
    ASSERT_TRUE(call("org.freedesktop.DBus.Mock.AddProperty", "'' PowerSaveMode '<int32 3>'"));

    LinuxPresence presence;
    Events events;
    presence.observe([&](Presence::Event event) { events.push_back(event); });
    testsupport::iterateUntil([&] { return !events.empty(); }, testsupport::kEventWait);
    EXPECT_EQ(events, Events{Presence::Event::displaysSlept});

    // With the displays asleep at mode 3, 0 wakes them, 1 puts them to sleep, 2 adds nothing and
    // the last 0 wakes them: three events after the one at start. An event for mode 2 would put a
    // second displaysSlept in the list and fail the comparison.
    for (const char* mode : {"0", "1", "2", "0"})
        ASSERT_TRUE(call("org.freedesktop.DBus.Properties.Set", name + " PowerSaveMode '<int32 " + mode + ">'"));
    testsupport::iterateUntil([&] { return events.size() >= 4; }, testsupport::kEventWait);
    using enum Presence::Event;
    EXPECT_EQ(events, (Events{displaysSlept, displaysWoke, displaysSlept, displaysWoke}));
}

}  // namespace
}  // namespace talvor
