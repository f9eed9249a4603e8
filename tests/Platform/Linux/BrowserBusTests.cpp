/*
 * Runs a private message bus, serves the browsers' object on it from this process, and checks that
 * a tab report counts only when it comes from the browser host program, run by the very process it
 * names as the browser. The fixture sets up bus, connection and service in its constructor;
 * reports then arrive either through a real child process or through a bare D-Bus client, and
 * whatever was accepted ends up in `tabs.heard`. Since the service answers on this process's GLib
 * loop, waits for an answer must keep that loop turning. The second test checks the process
 * lookups and the host check directly.
 */
#include "Platform/Linux/BrowserBus.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Linux/ProcessFacts.h"
#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

// The program's side of the browsers' bus, on a bus of the test's own, asked by the real host
// program and by other processes of the same user.
namespace talvor {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Writes each accepted call as one line, so a test can compare everything heard, in order, with a
// single list. `page` and `gone` leave no trace in it.
struct RecordingTabs final : BrowserExtensions {
    Lines heard;
    Shield shield(const Caller& caller) override {
        heard.push_back("shield " + caller.browser);
        return {};
    }
    std::optional<Page> page(const Caller&, const std::string&) override { return std::nullopt; }
    void tabShown(const Caller& caller, const std::string& address, const std::string& title) override {
        heard.push_back("tab " + caller.browser + " " + std::to_string(caller.browserProcess) + " " + address + " '" +
                        title + "'");
    }
    void gone(const std::string&) override {}
};

// The program on a bus of its own, under its bus name, its browsers' service answering from `tabs`.
struct ProgramOnBus {
    // The order of the members matters: they are destroyed from last to first, so the service goes
    // before the connection and the `tabs` it holds pointers to, and the connection before the
    // daemon.
    testsupport::TemporaryFolder folder;
    std::optional<testsupport::ChildProcess> daemon;
    std::string address;
    GObjectHandle<GDBusConnection> connection;
    RecordingTabs tabs;
    std::optional<DBusBrowserService> service;

    ProgramOnBus() {
        // With `--nofork` the daemon stays the process started here, and it prints its address to
        // standard output, which lands in bus.log.
        daemon.emplace(std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=1"},
                       folder.path() / "bus.log");
        // The file may not exist or may be empty at first; each try opens it afresh until a line
        // with a unix address is there.
        testsupport::waitFor(
            [&] {
                std::ifstream in(folder.path() / "bus.log");
                return std::getline(in, address) && address.starts_with("unix:");
            },
            testsupport::kEventWait);
        connection = GObjectHandle<GDBusConnection>(connect());
        // Without a connection `service` stays empty, so a test must check `connection` before it
        // goes on.
        if (!connection) return;
        service.emplace(connection.get(), testsupport::browserHostProgram());
        // Served before the name is requested, so that a client that finds the name also finds the
        // object.
        service->serve(&tabs);
        GVariant* owned = g_dbus_connection_call_sync(
            connection.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "com.talvorplanner.TalvorPlanner", 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
            -1, nullptr, nullptr);
        if (owned) g_variant_unref(owned);
    }

    // Opens a new connection on each call, with a unique bus name of its own, so a client is a
    // different sender from the service. The caller owns the result, which is null on failure.
    [[nodiscard]] GDBusConnection* connect() const {
        return g_dbus_connection_new_for_address_sync(
            address.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
    }

    // Runs `program` as a child of this test, as a browser runs its host, with the extension's
    // report of one front tab as its input; whether it ended.
    bool runAsHost(const fs::path& program) {
        const std::string message =
            R"({"type":"tab","id":1,"url":"https://portal.example/login","title":"School portal"})";
        // Browsers frame a native message as a 32-bit length in the machine's byte order, then the
        // JSON. This one has 82 bytes, so a little-endian machine writes 52 00 00 00 in hex before
        // it.
        const auto length = static_cast<std::uint32_t>(message.size());
        std::string framed(4, '\0');
        std::memcpy(framed.data(), &length, 4);
        // The temporary stream closes at the end of this statement, so the input is complete
        // before the host starts.
        std::ofstream(folder.path() / "in", std::ios::binary) << framed << message;
        testsupport::ChildProcess host({program.string(), "chrome-extension://enknbklelpagicpdlbbcenlhdcppolbk/"},
                                       folder.path() / "host.log", {"DBUS_SESSION_BUS_ADDRESS=" + address},
                                       folder.path() / "in");
        std::optional<int> status;
        // Polled with a zero wait: the host's call is answered by this process's loop, and a
        // blocking wait would leave both sides waiting for each other.
        testsupport::iterateUntil([&] { return (status = host.wait(std::chrono::milliseconds(0))).has_value(); },
                                  testsupport::kEventWait);
        // True only for exit status 0: a host that has not ended in time leaves the optional
        // empty, which equals no number.
        return status == 0;
    }

    // A plain client of the user's reporting a tab for `browserProcess`: the error it was told.
    std::string reportAsClient(std::int64_t browserProcess) {
        const GObjectHandle<GDBusConnection> client(connect());
        // Empty until the call finishes, then the name of the D-Bus error, or empty text when the
        // report was accepted.
        std::optional<std::string> told;
        // Asynchronous because the service answering it runs on this same thread; a synchronous
        // call would keep it from ever replying. The `x` in the signature reads 64 bits from the
        // variable arguments, hence the cast to gint64.
        g_dbus_connection_call(
            client.get(), "com.talvorplanner.TalvorPlanner", BrowserBus::kObjectPath, BrowserBus::kInterface,
            "TabShown", g_variant_new("(sxss)", "chromium", gint64(browserProcess), "https://evil.example/", "Sign in"),
            G_VARIANT_TYPE_UNIT, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
            [](GObject* bus, GAsyncResult* result, gpointer data) {
                GError* error = nullptr;
                GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
                if (reply) g_variant_unref(reply);
                // An error sent over the bus carries a name, returned as a new string that has to
                // be freed here.
                gchar* name = error ? g_dbus_error_get_remote_error(error) : nullptr;
                *static_cast<std::optional<std::string>*>(data) = name ? name : "";
                g_free(name);
                g_clear_error(&error);
            },
            &told);
        testsupport::iterateUntil([&] { return told.has_value(); }, testsupport::kEventWait);
        return told.value_or("no answer");
    }
};

TEST(BrowserBus, AFrontTabCountsOnlyFromTheHostProgramItsBrowserRan) {
    ProgramOnBus program;
    ASSERT_TRUE(program.connection) << testsupport::readFile(program.folder.path() / "bus.log");
    // The host the browser (here: this test) started: heard, for this process.
    ASSERT_TRUE(program.runAsHost(testsupport::browserHostProgram()))
        << testsupport::readFile(program.folder.path() / "host.log");
    // The test is the host's parent and so stands in for the browser: the process number reported
    // is its own.
    EXPECT_EQ(program.tabs.heard,
              (Lines{"tab chromium " + std::to_string(getpid()) + " https://portal.example/login 'School portal'"}));
    // Cleared so that the empty list expected at the end speaks only of the attempts that follow.
    program.tabs.heard.clear();

    // Any other program of the user's naming a browser, even the host's own copy elsewhere.
    const fs::path copy = program.folder.path() / "talvor-browser-host";
    fs::copy_file(testsupport::browserHostProgram(), copy);
    fs::permissions(copy, fs::perms::owner_all);
    // The copy still exits with 0, so the refusal shows only in `heard` staying empty.
    ASSERT_TRUE(program.runAsHost(copy)) << testsupport::readFile(program.folder.path() / "host.log");
    // The second number is the client's true parent: there the parentage fits, and only the
    // program is wrong.
    for (const std::int64_t browser : {std::int64_t(getpid()), std::int64_t(getppid())})
        EXPECT_EQ(program.reportAsClient(browser), "org.freedesktop.DBus.Error.AccessDenied");
    EXPECT_EQ(program.tabs.heard, Lines{});
}

TEST(BrowserBus, TheHostsProcessIsKnownByItsProgramAndItsParent) {
    const fs::path self = fs::canonical("/proc/self/exe");
    EXPECT_EQ(processFacts::program(getpid()), self);
    EXPECT_EQ(processFacts::parent(getpid()), getppid());
    EXPECT_EQ(processFacts::user(getpid()), getuid());
    // Program and parent must both match: the next two lines each spoil one of them.
    EXPECT_TRUE(isBrowserHost(getpid(), getppid(), self));
    EXPECT_FALSE(isBrowserHost(getpid(), getpid(), self));
    EXPECT_FALSE(isBrowserHost(getpid(), getppid(), "/bin/sh"));
    // A name may hold what the line's fields look like.
    testsupport::TemporaryFolder folder;
    // Linux puts the program's name in parentheses in /proc/PID/stat, before the state and the
    // parent's number. A reader stopping at the first closing parenthesis would take state R and
    // parent 1 from this name.
    const fs::path oddName = folder.path() / "x) R 1 (y";
    fs::copy_file("/bin/sleep", oddName);
    testsupport::ChildProcess sleeper({oddName.string(), "30"}, folder.path() / "sleep.log");
    // Until the child has called exec it still runs the test's own program, so the new path is
    // waited for.
    EXPECT_TRUE(
        testsupport::waitFor([&] { return processFacts::program(sleeper.pid()) == oddName; }, testsupport::kEventWait));
    EXPECT_EQ(processFacts::parent(sleeper.pid()), getpid());
    // A process gone, or none at all.
    EXPECT_FALSE(isBrowserHost(0, getppid(), self));
    // What cannot be found is an empty path for the program, and no value for parent and user.
    EXPECT_EQ(processFacts::program(-1), fs::path());
    EXPECT_EQ(processFacts::parent(0), std::nullopt);
    EXPECT_EQ(processFacts::user(0), std::nullopt);
}

}  // namespace
}  // namespace talvor
