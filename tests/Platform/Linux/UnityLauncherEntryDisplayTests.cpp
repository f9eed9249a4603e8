/*
 * Checks the launcher entry from outside: Dock opens a second connection to the session bus, turns
 * each Update signal into one text line, and fetches the quicklist with dbusmenu calls as a real
 * dock would. UnityLauncherEntry sends from this same process, so signals and replies arrive while
 * GLib's default main context is iterated. The first two tests drive the entry alone. The last one
 * puts DockFeatures behind it through QuicklistFixture, where a click travels over the bus,
 * through GLib's loop and then the virtual MainLoop before the planner page's log shows it.
 */
#include "Platform/Linux/UnityLauncherEntry.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "App/Features/Dock/DockFeatures.h"
#include "tests/support/desktop/DbusmenuLayout.h"
#include "tests/support/fixtures/DefaultZone.h"
#include "tests/support/fixtures/LocalInstant.h"
#include "tests/support/fixtures/SteppedClock.h"
#include "tests/support/program/FakePlannerPage.h"
#include "tests/support/program/Telling.h"
#include "tests/support/services/CallLog.h"

// The launcher entry as a dock reads it, from a connection of its own on the private bus.
namespace talvor {
namespace {

using Lines = std::vector<std::string>;

// A Dock must stay at one address while it lives, since the signal callback holds a raw pointer to
// it. The null sender and object path in the subscription let an Update from any connection and
// path through, which is why the path is part of each recorded line.
struct Dock {
    Dock() {
        bus = testsupport::separateSessionConnection();
        subscription = g_dbus_connection_signal_subscribe(
            bus, nullptr, "com.canonical.Unity.LauncherEntry", "Update", nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar*, GVariant* parameters,
               gpointer self) {
                const gchar* uri = nullptr;
                GVariant* properties = nullptr;
                // "&s" borrows the string from the parameters, while "@a{sv}" hands over a new
                // reference, hence the unref of properties alone at the end.
                g_variant_get(parameters, "(&s@a{sv})", &uri, &properties);
                GVariantDict dict;
                g_variant_dict_init(&dict, properties);
                // A key the signal leaves out keeps its starting value, so a missing count would
                // read as -1 in the line and not pass for a real 0.
                gint64 count = -1;
                gboolean visible = FALSE;
                const gchar* quicklist = "";
                g_variant_dict_lookup(&dict, "count", "x", &count);
                g_variant_dict_lookup(&dict, "count-visible", "b", &visible);
                g_variant_dict_lookup(&dict, "quicklist", "&s", &quicklist);
                // The line is path, URI, count, shown or hidden, and quicklist path, separated by
                // spaces. It is built before the dictionary is cleared because uri and quicklist
                // are borrowed.
                static_cast<Dock*>(self)->updates.push_back(std::string(path) + " " + uri + " " +
                                                            std::to_string(count) + (visible ? " shown " : " hidden ") +
                                                            quicklist);
                g_variant_dict_clear(&dict);
                g_variant_unref(properties);
            },
            this, nullptr);
        // The match rule is in place once the bus has answered something after it.
        if (GVariant* id =
                call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId", nullptr))
            g_variant_unref(id);
    }
    ~Dock() {
        // Unsubscribing needs the live connection, so it comes before the reference is dropped.
        g_dbus_connection_signal_unsubscribe(bus, subscription);
        g_object_unref(bus);
    }

    // The caller owns the reply and unrefs it; null means there was none.
    GVariant* call(const char* name, const char* path, const char* interface, const char* method,
                   GVariant* parameters) {
        return testsupport::callWaiting(bus, name, path, interface, method, parameters);
    }
    // Blocks in GLib's loop until at least count updates are in, so count must not exceed what the
    // entry will send. It returns everything gathered and leaves the list empty; an unexpected
    // extra update therefore shows up here or in the next wait.
    Lines waitForUpdates(std::size_t count) {
        while (updates.size() < count) g_main_context_iteration(nullptr, TRUE);
        return std::exchange(updates, {});
    }
    // The menu's items below the root: "label" or "label (disabled)" or "-" for a separator.
    Lines layout(const std::string& owner, std::vector<int>& ids) {
        // The menu is on the bus once GLib has handed the connection to its server.
        GVariant* reply = nullptr;
        // A null reply is tried again, up to 100 times, before the test is failed and an empty
        // list returned.
        for (int attempt = 0; !reply && attempt < 100; ++attempt)
            reply = testsupport::getLayout(bus, owner, UnityLauncherEntry::kMenuPath);
        EXPECT_TRUE(reply);
        if (!reply) return {};
        Lines out = testsupport::menuEntries(reply, ids);
        g_variant_unref(reply);
        return out;
    }

    GDBusConnection* bus = nullptr;
    unsigned subscription = 0;
    Lines updates;
};

// Made, the entry keeps its badge to itself; once it appears, the badge it has goes out.
TEST(UnityLauncherEntryDisplay, TheBadgeGoesOutOncePerChangeAndToALauncherThatComesLater) {
    Dock dock;
    UnityLauncherEntry entry;
    const std::string prefix = std::string(UnityLauncherEntry::kEntryPath) + " " + UnityLauncherEntry::kAppURI + " ";
    const std::string menu = UnityLauncherEntry::kMenuPath;
    entry.setBadgeLabel("7");
    entry.setBadgeLabel(std::nullopt);
    entry.appear();
    // Were the second call to send the badge again, the copy would arrive ahead of "3 shown" and
    // fail the next wait.
    entry.appear();
    EXPECT_EQ(dock.waitForUpdates(1), Lines{prefix + "0 hidden " + menu});
    entry.setBadgeLabel("3");
    EXPECT_EQ(dock.waitForUpdates(1), Lines{prefix + "3 shown " + menu});
    // Ten thousand equal labels must give one update. The bus keeps a sender's order, so a
    // repeated "12 shown" would take the place of "0 hidden" in the two lines expected.
    for (int i = 0; i < 10'000; ++i) entry.setBadgeLabel("12");
    entry.setBadgeLabel(std::nullopt);
    entry.setBadgeLabel(std::nullopt);
    EXPECT_EQ(dock.waitForUpdates(2), (Lines{prefix + "12 shown " + menu, prefix + "0 hidden " + menu}));
    entry.setBadgeLabel("4");
    EXPECT_EQ(dock.waitForUpdates(1), Lines{prefix + "4 shown " + menu});

    // The dock's connection takes the launcher's name, as a launcher started late would. The entry
    // answers with its current badge, "4 shown", although no label was set in between.
    const unsigned owner = g_bus_own_name_on_connection(
        dock.bus, UnityLauncherEntry::kLauncherName, G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(dock.waitForUpdates(1), Lines{prefix + "4 shown " + menu});
    g_bus_unown_name(owner);
}

// dbusmenu takes "_" for a mnemonic's mark: a title's own underscores reach the dock doubled,
// so that it shows them.
TEST(UnityLauncherEntryDisplay, UnderscoresInTitlesAreShownNotTakenForMnemonics) {
    Dock dock;
    UnityLauncherEntry entry;
    entry.setMenuSource([] { return std::vector<MenuItem>{{"Start \u201Clab_report_2\u201D", true, false, nullptr}}; });
    entry.appear();
    // This is the process's shared session connection, and its unique name is where the entry's
    // menu is asked for. The name belongs to the connection, so it is copied before the reference
    // is given back.
    GDBusConnection* own = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    const std::string owner = g_dbus_connection_get_unique_name(own);
    g_object_unref(own);
    std::vector<int> ids;
    EXPECT_EQ(dock.layout(owner, ids), Lines{"Start \u201Clab__report__2\u201D"});
}

morvane::Task<void> nothing() {
    co_return;
}

// The dock features' menu, as the dock reads it over the bus, in each state of the timer.
struct QuicklistFixture {
    testsupport::DefaultZone zone{"Europe/Berlin"};
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakePlannerPage page{loop, log};
    Dock dock;
    UnityLauncherEntry entry;
    const testsupport::SteppedClock clock{testsupport::localInstant(2026, 3, 10, 9, 0)};
    DockFeatures features{{
        .tile = entry,
        .defaults = page.defaults,
        .web = page.web,
        .clock = clock,
        .showMainWindow = [this] { log.add("showMainWindow"); },
        .quickAdd = [this] { log.add("quickAdd"); },
        .floatingTimerVisible = [] { return false; },
        .hideFloatingTimer = [this] { log.add("hideFloatingTimer"); },
        .showFloatingTimer = [this] { log.add("showFloatingTimer"); },
        .startNextSession = [] { return nothing(); },
    }};
    std::string owner;

    QuicklistFixture() {
        entry.appear();
        page.ready();
        // Drops whatever was logged during start-up, so later checks see only what a test causes.
        log.take();
        GDBusConnection* own = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        owner = g_dbus_connection_get_unique_name(own);
        g_object_unref(own);
    }
    // The page takes the snapshot first; the features are then told the value read back from
    // page.web.
    void post(const morvane::JSONObject& snapshot) {
        page.post(snapshot);
        testsupport::tell(features, page.web.snapshot.get());
    }
    // Writes the features' own menu in the notation Dock::layout uses, so the two lists can be
    // compared directly.
    Lines expected() {
        Lines lines;
        for (const auto& item : features.menu())
            lines.push_back(item.separator ? "-" : item.title + (item.enabled ? "" : " (disabled)"));
        return lines;
    }
};

TEST(UnityLauncherEntryDisplay, TheDockReadsTheDockMenuAndRunsItsItems) {
    QuicklistFixture f;
    const double nowMs =
        double(std::chrono::duration_cast<std::chrono::milliseconds>(f.clock.now().time_since_epoch()).count());
    // endAt is in milliseconds on the fixture's clock: 3'725'000 ms is 3725 s, or 62 minutes and 5
    // seconds, which the menu shows as "62:05" without splitting off an hour.
    const morvane::JSONObject timers[] = {
        {{"state", "running"}, {"running", true}, {"endAt", nowMs + 3'725'000}},
        {{"state", "paused"}},
        {{"ringing", true}, {"canMore", true}},
        {},
    };
    std::vector<int> ids;
    for (const morvane::JSONObject& timer : timers) {
        f.post(testsupport::plannerSnapshot(timer, {{"dueToday", 2}}));
        const Lines menu = f.dock.layout(f.owner, ids);
        EXPECT_EQ(menu, f.expected());
        // Guards against two empty lists agreeing, as layout returns an empty one when no reply
        // comes.
        EXPECT_GT(menu.size(), 3u);
    }

    // The loop above ended on an empty timer, so the running one is posted again before its first
    // item is clicked.
    f.post(testsupport::plannerSnapshot(timers[0]));
    const Lines menu = f.dock.layout(f.owner, ids);
    ASSERT_EQ(menu.at(0), "Pause Timer (62:05 left)");
    GVariant* reply = f.dock.call(f.owner.c_str(), UnityLauncherEntry::kMenuPath, "com.canonical.dbusmenu", "Event",
                                  g_variant_new("(isvu)", ids[0], "clicked", g_variant_new_int32(0), 0u));
    ASSERT_TRUE(reply);
    g_variant_unref(reply);
    // The action runs on GLib's loop once the event is in, perhaps already while the reply came.
    Lines calls;
    // The virtual loop is run first because the click may already have been handled while the
    // reply was awaited; only with an empty log is it right to block for another GLib event.
    for (;;) {
        f.loop.runUntilIdle();
        calls = f.log.take();
        if (!calls.empty()) break;
        g_main_context_iteration(nullptr, TRUE);
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].ends_with(" web.evaluate timerToggle()")) << calls[0];
    // Both loops are emptied once more, so a second run of the action would be caught.
    while (g_main_context_iteration(nullptr, FALSE)) {}
    f.loop.runUntilIdle();
    EXPECT_EQ(f.log.take(), Lines{});
}

}  // namespace
}  // namespace talvor
