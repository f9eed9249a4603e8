#pragma once

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TestPaths.h"

// A media player on the private session bus: tests/support/desktop/fake_mpris_player.py in a process of
// its own, which logs each command it takes.
namespace testsupport {

inline const std::filesystem::path kFakeMprisPlayer =
    std::filesystem::path(fixturesDir()) / ".." / "support" / "desktop" / "fake_mpris_player.py";

inline std::vector<std::string> fileLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

inline bool busNameOwned(const std::string& name) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    g_object_unref(bus);
    gboolean has = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &has);
        g_variant_unref(reply);
    }
    return has;
}

// One fake player, on the bus from construction until the value goes.
struct FakeMprisPlayer {
    FakeMprisPlayer(const std::filesystem::path& folder, const std::string& name, std::vector<std::string> flags = {})
        : busName("org.mpris.MediaPlayer2." + name),
          log(folder / (name + ".log")),
          process(
              [&] {
                  std::vector<std::string> command{"/usr/bin/python3", kFakeMprisPlayer.string(), name, log.string()};
                  command.insert(command.end(), flags.begin(), flags.end());
                  return command;
              }(),
              folder / (name + ".out")) {
        EXPECT_TRUE(waitFor([&] { return busNameOwned(busName); }, kEventWait)) << busName;
    }
    ~FakeMprisPlayer() {
        process.signal(SIGKILL);
        process.wait(kEventWait);
        EXPECT_TRUE(waitFor([&] { return !busNameOwned(busName); }, kEventWait));
    }
    // How many times the player's state was read.
    std::size_t reads() const { return fileLines(log.string() + ".reads").size(); }
    // The commands taken since the last look.
    std::vector<std::string> calls() {
        std::vector<std::string> out = fileLines(log);
        std::filesystem::remove(log);
        return out;
    }

    std::string busName;
    std::filesystem::path log;
    ChildProcess process;
};

}  // namespace testsupport
