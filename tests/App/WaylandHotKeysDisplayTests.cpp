#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/Features/Notifications/WaylandNotice.h"
#include "tests/support/desktop/Accessibles.h"
#include "tests/support/desktop/NotificationDaemon.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/StandInService.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/desktop/Weston.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/program/ProgramOnStub.h"

// The hot keys on a Wayland session whose desktop binds them through its GlobalShortcuts portal:
// a python3-dbusmock stand-in for the portal (Debian 12's own portal has no GlobalShortcuts), which
// the test answers and signals through, and the program under weston with XWayland.
namespace talvor {
namespace {

using testsupport::kEventWait;
using testsupport::waitFor;

constexpr const char* kDesktop = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kGlobalShortcuts = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kMock = "org.freedesktop.DBus.Mock";
constexpr const char* kSession = "/org/freedesktop/portal/desktop/session/program/talvor";
// The portal's answer to a binding that lists every key, quick add's with the trigger it bound.
constexpr const char* kEveryKeyListed =
    "{'shortcuts': <[('quickAdd', {'description': <'Quick add'>, 'trigger_description': <'Ctrl+Alt+Space'>}), "
    "('quickAddSelection', @a{sv} {}), ('timerToggle', @a{sv} {}), ('runningLate', @a{sv} {})]>}";

// The stand-in on the test's session bus, offering version 1 of the interface and the calls the
// program makes: each answered at once with a request's path, its Response left to the test. One
// `comingUp` owns its name a second before its interface is there, as a portal still starting may.
class HotKeysPortalMock {
public:
    explicit HotKeysPortalMock(const std::filesystem::path& folder, bool comingUp = false)
        : output_(folder / "portal.out"),
          portal_(command(comingUp), output_),
          bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {}
    ~HotKeysPortalMock() { g_object_unref(bus_); }
    HotKeysPortalMock(const HotKeysPortalMock&) = delete;
    HotKeysPortalMock& operator=(const HotKeysPortalMock&) = delete;

    // Whether the stand-in answers for its interface.
    bool ready() {
        return waitFor(
            [&] {
                GVariant* reply =
                    g_dbus_connection_call_sync(bus_, kDesktop, kPath, "org.freedesktop.DBus.Properties", "Get",
                                                g_variant_new("(ss)", kGlobalShortcuts, "version"),
                                                G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
                if (reply) g_variant_unref(reply);
                return reply != nullptr;
            },
            kEventWait);
    }
    // The arguments of the last call of `method`, as GVariant text; none before the first.
    [[nodiscard]] std::optional<std::string> lastCall(const std::string& method) {
        GVariant* reply = g_dbus_connection_call_sync(bus_, kDesktop, kPath, kMock, "GetMethodCalls",
                                                      g_variant_new("(s)", method.c_str()), G_VARIANT_TYPE("(a(tav))"),
                                                      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (!reply) return std::nullopt;
        GVariant* calls = g_variant_get_child_value(reply, 0);
        std::optional<std::string> text;
        if (const gsize count = g_variant_n_children(calls); count > 0) {
            GVariant* call = g_variant_get_child_value(calls, count - 1);
            GVariant* arguments = g_variant_get_child_value(call, 1);
            gchar* printed = g_variant_print(arguments, FALSE);
            text = printed;
            g_free(printed);
            g_variant_unref(arguments);
            g_variant_unref(call);
        }
        g_variant_unref(calls);
        g_variant_unref(reply);
        return text;
    }
    // The request of a call the program made with `token`, as the portal names it for `caller`.
    static std::string request(std::string caller, const std::string& token) {
        caller.erase(0, 1);
        for (char& c : caller)
            if (c == '.') c = '_';
        return std::string(kPath) + "/request/" + caller + "/" + token;
    }
    // The portal's answer to a request: success, with `results` (a{sv} as GVariant text).
    bool respond(const std::string& request, const std::string& results) {
        const std::string format = "('org.freedesktop.portal.Request', 'Response', 'ua{sv}', [<uint32 0>, <@a{sv} " +
                                   results + ">], {'path': <%s>})";
        return mock("EmitSignalDetailed", g_variant_new_parsed(format.c_str(), request.c_str()));
    }
    // A press of the hot key `id` of `session`, as the portal tells it.
    bool activate(const std::string& session, const std::string& id) {
        return mock("EmitSignal", g_variant_new_parsed("(%s, 'Activated', 'osta{sv}', [<%o>, <%s>, <uint64 1>, "
                                                       "<@a{sv} {}>])",
                                                       kGlobalShortcuts, session.c_str(), id.c_str()));
    }
    // The same press, told by another program on the bus: the test's own connection.
    bool forge(const std::string& session, const std::string& id) {
        return g_dbus_connection_emit_signal(bus_, nullptr, kPath, kGlobalShortcuts, "Activated",
                                             g_variant_new("(ost@a{sv})", session.c_str(), id.c_str(), guint64(1),
                                                           g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
                                             nullptr) &&
               g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
    }
    // The unique name that owns `name` on the bus, "" for none.
    [[nodiscard]] std::string owner(const std::string& name) {
        GVariant* reply = g_dbus_connection_call_sync(
            bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
            g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (!reply) return "";
        const gchar* unique = nullptr;
        g_variant_get(reply, "(&s)", &unique);
        std::string owned = unique;
        g_variant_unref(reply);
        return owned;
    }
    [[nodiscard]] std::string log() const { return testsupport::readFile(output_); }

private:
    static std::vector<std::string> command(bool comingUp) {
        constexpr const char* kRequest = "ret = dbus.ObjectPath('/org/freedesktop/portal/desktop/request/mock')";
        std::vector<std::string> arguments{"--session",  kDesktop,         kPath,     kGlobalShortcuts,
                                           "--property", kGlobalShortcuts, "version", "dbus.UInt32(1)"};
        for (const auto& [method, in] :
             {std::pair{"CreateSession", "a{sv}"}, {"BindShortcuts", "oa(sa{sv})sa{sv}"}, {"ListShortcuts", "oa{sv}"}})
            arguments.insert(arguments.end(), {"--method", kGlobalShortcuts, method, in, "o", kRequest});
        if (comingUp) arguments.insert(arguments.end(), {"--name-first", "1"});
        return testsupport::standInService(std::move(arguments));
    }

    bool mock(const char* method, GVariant* parameters) {
        GVariant* reply = g_dbus_connection_call_sync(bus_, kDesktop, kPath, kMock, method, parameters, nullptr,
                                                      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (reply) g_variant_unref(reply);
        return reply != nullptr;
    }

    std::filesystem::path output_;
    testsupport::ChildProcess portal_;
    GDBusConnection* bus_;
};

// The token a call's options name, from the call's GVariant text: "'handle_token': <'talvor1'>".
std::string tokenIn(const std::string& call) {
    const std::string key = "'handle_token': <'";
    const auto at = call.find(key);
    if (at == std::string::npos) return "";
    return call.substr(at + key.size(), call.find('\'', at + key.size()) - at - key.size());
}

// The first start's notice, once the program posted it, clicked: the text of the window it opens,
// as a screen reader reads it (the program's `pid`); none where either did not come.
std::optional<std::string> noticesText(const std::filesystem::path& daemonLog, pid_t pid) {
    const auto posted = [&] {
        std::error_code missing;
        return std::filesystem::exists(daemonLog, missing) &&
               testsupport::readFile(daemonLog).find(WaylandNotice::kNoticeTitle) != std::string::npos;
    };
    if (!waitFor(posted, kEventWait)) return std::nullopt;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return std::nullopt;
    testsupport::NotificationDaemon::emitActionInvoked(bus, 1, "default");
    g_object_unref(bus);
    std::optional<std::string> saying;
    waitFor(
        [&] {
            return (saying =
                        testsupport::labelStartingWith(pid, WaylandNotice::kWindowTitle, WaylandNotice::kShieldOff))
                .has_value();
        },
        kEventWait);
    return saying;
}

// Weston, the stand-in portal and a notification daemon in `folder`.
struct WithNotices {
    explicit WithNotices(const std::filesystem::path& folder)
        : weston(folder, 1366, 768),
          portal(folder),
          daemonLog(folder / "daemon.log"),
          daemon(daemonLog, folder / "daemon.out") {}
    bool ready() { return weston.ready() && portal.ready(); }
    // The program's, once ready: its notice's window read through the accessibility bus.
    [[nodiscard]] std::vector<std::string> environment() const {
        std::vector<std::string> environment = weston.environment();
        environment.push_back("NO_AT_BRIDGE=");
        return environment;
    }

    testsupport::Weston weston;
    HotKeysPortalMock portal;
    std::filesystem::path daemonLog;
    testsupport::NotificationDaemon daemon;
};

TEST(WaylandHotKeysDisplay, TheDesktopsHotKeyOpensQuickAdd) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    WithNotices desktop(folder.path());
    ASSERT_TRUE(desktop.ready()) << desktop.weston.log() << desktop.portal.log();
    auto& [weston, portal, daemonLog, daemon] = desktop;
    testsupport::ProgramOnStub stub({.environment = desktop.environment()});
    stub.start();

    // The session, made for the program's request.
    std::optional<std::string> call;
    ASSERT_TRUE(waitFor([&] { return (call = portal.lastCall("CreateSession")).has_value(); }, kEventWait))
        << stub.log() << portal.log();
    const std::string program = portal.owner("com.talvorplanner.TalvorPlanner");
    ASSERT_FALSE(program.empty());
    ASSERT_TRUE(portal.respond(HotKeysPortalMock::request(program, tokenIn(*call)),
                               std::string("{'session_handle': <'") + kSession + "'>}"));
    // The first start's notice, once the desktop has answered, opens a text that tells what stays
    // off but not the keys.
    const std::optional<std::string> saying = noticesText(daemonLog, stub.program->pid());
    ASSERT_TRUE(saying) << stub.log();
    EXPECT_EQ(saying->find("talvorplanner://add"), std::string::npos) << *saying;
    ASSERT_TRUE(testsupport::pressAccessible(stub.program->pid(), WaylandNotice::kWindowTitle, "push button", "OK"));
    // The four keys asked for, quick add's with its title and its combination in the portal's words.
    ASSERT_TRUE(waitFor([&] { return (call = portal.lastCall("BindShortcuts")).has_value(); }, kEventWait))
        << stub.log() << portal.log();
    EXPECT_NE(call->find("('quickAdd', {'description': <'Quick add'>, 'preferred_trigger': <'LOGO+ALT+space'>})"),
              std::string::npos)
        << *call;
    EXPECT_NE(call->find("'runningLate'"), std::string::npos) << *call;
    ASSERT_TRUE(portal.respond(HotKeysPortalMock::request(program, tokenIn(*call)), "{}"));
    ASSERT_TRUE(waitFor([&] { return (call = portal.lastCall("ListShortcuts")).has_value(); }, kEventWait))
        << stub.log() << portal.log();
    ASSERT_TRUE(portal.respond(HotKeysPortalMock::request(program, tokenIn(*call)), kEveryKeyListed));

    // A press told by anyone but the portal opens nothing; the portal's opens quick add.
    ASSERT_TRUE(portal.forge(kSession, "quickAdd"));
    EXPECT_TRUE(testsupport::stillAfter(std::chrono::seconds(1), [&] { return !weston.xwaylandWindow("Quick Add"); }));
    ASSERT_TRUE(portal.activate(kSession, "quickAdd")) << portal.log();
    std::optional<unsigned long> panel;
    ASSERT_TRUE(waitFor([&] { return (panel = weston.xwaylandWindow("Quick Add")).has_value(); }, kEventWait))
        << stub.log() << portal.log();
    testsupport::settleForScreenshot();
    EXPECT_TRUE(testsupport::saveScreenshot(weston.output(), "wayland-portal-quick-add"));
    // The program said nothing of hot keys being off.
    EXPECT_EQ(stub.log().find("hot keys are off"), std::string::npos) << stub.log();
    EXPECT_EQ(stub.quit(), 0) << stub.log();
}

// The portal answers a session's three requests: the session made, the keys bound, and `listing`
// (every key, by default) listed. Whether each came and was answered.
bool bindThrough(HotKeysPortalMock& portal, const std::string& program, const std::string& listing = kEveryKeyListed) {
    std::optional<std::string> call;
    const auto called = [&](const char* method) {
        return waitFor([&] { return (call = portal.lastCall(method)).has_value(); }, kEventWait);
    };
    return called("CreateSession") &&
           portal.respond(HotKeysPortalMock::request(program, tokenIn(*call)),
                          std::string("{'session_handle': <'") + kSession + "'>}") &&
           called("BindShortcuts") && portal.respond(HotKeysPortalMock::request(program, tokenIn(*call)), "{}") &&
           called("ListShortcuts") && portal.respond(HotKeysPortalMock::request(program, tokenIn(*call)), listing);
}

// The program's unique name on the bus, "" where it did not come.
std::string programOnBus(HotKeysPortalMock& portal) {
    std::string program;
    waitFor([&] { return !(program = portal.owner("com.talvorplanner.TalvorPlanner")).empty(); }, kEventWait);
    return program;
}

// Whether the portal's press of quick add's key opened quick add.
bool pressOpensQuickAdd(HotKeysPortalMock& portal, testsupport::Weston& weston) {
    return portal.activate(kSession, "quickAdd") &&
           waitFor([&] { return weston.xwaylandWindow("Quick Add").has_value(); }, kEventWait);
}

// The desktop's portal restarts (its name gets a new owner): the program asks the new one for a
// session and binds the keys again, and the new portal's press opens quick add.
TEST(WaylandHotKeysDisplay, ARestartedPortalBindsTheKeysAgain) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    testsupport::Weston weston(folder.path(), 1366, 768);
    ASSERT_TRUE(weston.ready()) << weston.log();
    const std::filesystem::path first = folder.path() / "first", second = folder.path() / "second";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    std::optional<HotKeysPortalMock> portal(std::in_place, first);
    ASSERT_TRUE(portal->ready()) << portal->log();
    testsupport::ProgramOnStub stub({.environment = weston.environment()});
    stub.start();
    const std::string program = programOnBus(*portal);
    ASSERT_FALSE(program.empty());
    ASSERT_TRUE(bindThrough(*portal, program)) << stub.log() << portal->log();

    portal.reset();
    portal.emplace(second);
    ASSERT_TRUE(portal->ready()) << portal->log();
    ASSERT_TRUE(bindThrough(*portal, program)) << stub.log() << portal->log();
    EXPECT_TRUE(pressOpensQuickAdd(*portal, weston)) << stub.log() << portal->log();
    EXPECT_EQ(stub.log().find("hot keys are off"), std::string::npos) << stub.log();
    EXPECT_EQ(stub.quit(), 0) << stub.log();
}

// A portal still coming up owns its name a second before its interface answers: the program,
// which asks it as soon as the name is owned, asks again until it answers, and binds the keys.
TEST(WaylandHotKeysDisplay, APortalThatOwnsItsNameBeforeItsInterfaceAnswersBindsTheKeys) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    testsupport::Weston weston(folder.path(), 1366, 768);
    ASSERT_TRUE(weston.ready()) << weston.log();
    testsupport::ProgramOnStub stub({.environment = weston.environment()});
    stub.start();
    // No portal yet: the program found none, and hears of the name's next owner.
    ASSERT_TRUE(
        waitFor([&] { return stub.log().find("no desktop portal is running") != std::string::npos; }, kEventWait))
        << stub.log();
    HotKeysPortalMock portal(folder.path(), true);
    const std::string program = programOnBus(portal);
    ASSERT_FALSE(program.empty());
    ASSERT_TRUE(bindThrough(portal, program)) << stub.log() << portal.log();
    EXPECT_TRUE(pressOpensQuickAdd(portal, weston)) << stub.log() << portal.log();
    EXPECT_EQ(stub.log().find("offers no GlobalShortcuts"), std::string::npos) << stub.log();
    EXPECT_EQ(stub.quit(), 0) << stub.log();
}

// A portal that makes the session but binds none of the keys (its answers list none, as Debian
// 12's with its KDE backend does) or only one: the others are off, and said on standard error and
// in the notice's window with the commands a desktop shortcut may run for them.
TEST(WaylandHotKeysDisplay, KeysAPortalLeavesOutAreOffAndSaid) {
    struct Case {
        const char* why;
        const char* listing;
        std::vector<std::string> off;
        const char* logged;
    };
    const Case cases[] = {
        {"none",
         "{'shortcuts': <@a(sa{sv}) []>}",
         {"quickAdd", "quickAddSelection", "timerToggle", "runningLate"},
         "global hot keys are off: a Wayland session lets no program take keys pressed in other programs' windows, "
         "XWayland's included, and the desktop's GlobalShortcuts portal bound none of them"},
        {"quick add's alone",
         "{'shortcuts': <[('quickAdd', {'description': <'Quick add'>, 'trigger_description': <'Ctrl+Alt+Space'>})]>}",
         {"quickAddSelection", "timerToggle", "runningLate"},
         "some global hot keys are off: the desktop's GlobalShortcuts portal bound only some of them, not Add "
         "highlighted text, Start or pause the timer, Running late"},
    };
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        testsupport::TemporaryFolder folder;
        WithNotices desktop(folder.path());
        ASSERT_TRUE(desktop.ready()) << desktop.weston.log() << desktop.portal.log();
        auto& [weston, portal, daemonLog, daemon] = desktop;
        testsupport::ProgramOnStub stub({.environment = desktop.environment()});
        stub.start();
        const std::string program = programOnBus(portal);
        ASSERT_FALSE(program.empty());
        ASSERT_TRUE(bindThrough(portal, program, c.listing)) << stub.log() << portal.log();
        ASSERT_TRUE(waitFor([&] { return stub.log().find(c.logged) != std::string::npos; }, kEventWait)) << stub.log();
        const std::optional<std::string> saying = noticesText(daemonLog, stub.program->pid());
        ASSERT_TRUE(saying) << stub.log();
        EXPECT_NE(saying->find(WaylandNotice::hotKeysSaying(c.off)), std::string::npos) << *saying;
        ASSERT_TRUE(
            testsupport::pressAccessible(stub.program->pid(), WaylandNotice::kWindowTitle, "push button", "OK"));
        EXPECT_EQ(testsupport::occurrences(stub.log(), "hot keys are off"), 1u) << stub.log();
        // The key it bound works.
        if (c.off.size() < 4) {
            EXPECT_TRUE(pressOpensQuickAdd(portal, weston)) << stub.log() << portal.log();
        }
        EXPECT_EQ(stub.quit(), 0) << stub.log();
    }
}

}  // namespace
}  // namespace talvor
