/*
 * Sends the settings page's JSON messages to the bridge and compares both the state it replies
 * with and the calls it makes on the way. A message is parsed, handled in a spawned task on a
 * virtual clock, and its reply lands in a slot the test can look at before and after time passes.
 * Defaults, hot keys, key monitor, app catalog and effects are fakes that share one log, so the
 * order of calls across them can be checked. Most messages answer by themselves, but a recording
 * stays unanswered until a key, a click, a cancel, a lost focus or a reloaded page ends it. Tests
 * that change what the bridge is built with have to build it again before they send anything.
 */
#include "App/Features/Settings/MacSettingsBridge.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "App/Features/FocusGuard/DistractionShield.h"
#include "App/Features/FocusGuard/ShieldSettings.h"
#include "App/Features/Notifications/WaylandNotice.h"
#include "App/Services/MacSettings.h"
#include "App/Services/ShellDefaults.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Sleep.h"
#include "tests/support/fixtures/DocumentText.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeAppCatalog.h"
#include "tests/support/services/FakeHotKeys.h"
#include "tests/support/services/FakeShell.h"

namespace talvor {
namespace {

using morvane::JSONObject;
using morvane::JSONValue;
using morvane::MainLoop;
using Lines = std::vector<std::string>;
using K = KeyCombination;

// Members are destroyed in reverse order, so the bridge, declared last, goes before the fakes it
// works with. The lambdas in make() capture this, so a fixture must not be copied or moved.
struct SettingsFixture {
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    testsupport::FakeHotKeys keys{log};
    testsupport::FakeKeyMonitor monitor{log};
    testsupport::FakeBeep beep{log};
    testsupport::FakeAppCatalog catalog{log};
    testsupport::FakeAppChooser chooser{log};
    // The second command has no title on purpose: a conflict with it has to be worded without a
    // name.
    std::vector<MenuKey> menu{{"Reload", "r", K::ctrl}, {"", "n", K::ctrl | K::shift}};
    // Stands in for the updater's own flag. The effects below read and write it, so a reply shows
    // what a message has just set.
    bool automaticChecks = true;
    std::optional<std::string> version = "1.4", build = "212";
    bool wayland = false;
    // Optional so that it can be built after the hot keys are bound, and built anew by make() when
    // a test changes wayland, version or build.
    std::optional<MacSettingsBridge> bridge;

    // Binds the four hot keys the state lists, then builds the bridge. The log is emptied last, so
    // a test's first take() holds only what its own messages caused.
    SettingsFixture() {
        keys.bind("quickAdd", {K::super | K::alt, "Space"}, [] {});
        keys.bind("quickAddSelection", {K::super | K::alt, "Q"}, [] {});
        keys.bind("timerToggle", {K::super | K::alt, "T"}, [] {});
        keys.bind("runningLate", {K::super | K::alt, "L"}, [] {});
        make();
        log.take();
    }

    // Builds the bridge from the fixture's present values and replaces an earlier one. Call it
    // only while no reply is pending: a waiting task holds a reference to the bridge that emplace
    // destroys.
    void make() {
        // Makes an effect that does nothing but log its name. The name is captured by value, since
        // the effect is called long after this function has returned.
        auto effect = [this](std::string name) { return [this, name] { log.add("effect." + name); }; };
        MacSettingsBridge::Effects effects{
            .reloadSources = [this]() -> morvane::Task<void> {
                log.add("effect.reloadSources");
                co_return;
            },
            .syncSoon = effect("syncSoon"),
            .requestAccess = [this](bool calendar) -> morvane::Task<void> {
                log.add(std::string("effect.requestAccess ") + (calendar ? "calendar" : "reminders"));
                co_await morvane::sleep(MainLoop::Duration(700));  // the student answers the system
            },
            .calendars =
                [] {
                    return std::vector<MacSettingsBridge::Source>{{"c1", "Home"}};
                },
            .reminderLists = [] { return std::vector<MacSettingsBridge::Source>{}; },
            .appleError = [] { return std::nullopt; },
            .availableShortcuts = [this]() -> morvane::Task<std::vector<std::string>> {
                log.add("effect.availableShortcuts");
                // The wait makes the state op answer late. A test that only runs the loop until
                // idle gets no reply to it, while send() moves the clock far enough.
                co_await morvane::sleep(MainLoop::Duration(300));
                co_return std::vector<std::string>{"Focus lights", "Music"};
            },
            .applyBadge = effect("applyBadge"),
            .updateSpotlight = effect("updateSpotlight"),
            .rescheduleDue = effect("rescheduleDue"),
            .rescheduleClasses = effect("rescheduleClasses"),
            .canCheck = [] { return true; },
            .automaticChecks = [this] { return automaticChecks; },
            .setAutomaticChecks =
                [this](bool on) {
                    log.add(std::string("effect.setAutomaticChecks ") + (on ? "true" : "false"));
                    // Kept as well as logged, so that "auto" in the same message's reply already
                    // has the new value.
                    automaticChecks = on;
                },
            .checkForUpdates = effect("checkForUpdates"),
            // The shield's section says which browsers' extension is connected.
            .connectedBrowsers = [] { return std::vector<std::string>{"chromium"}; },
        };
        // The menu is handed over as a function and read when a conflict is looked for, so a test
        // can change it without calling make() again. Version, build and wayland are handed over
        // as values.
        bridge.emplace(MacSettingsBridge::Services{defaults, keys, monitor, beep, catalog, chooser,
                                                   "com.talvorplanner.TalvorPlanner", [this] { return menu; }, version,
                                                   build, effects, wayland});
    }

    // Starts a message; its reply lands in the returned slot once it is answered.
    std::shared_ptr<std::optional<JSONObject>> start(std::string_view message, bool run = true) {
        // Shared between the caller and the task, because either may outlast the other: a
        // recording's task can still be waiting when start() returns.
        auto reply = std::make_shared<std::optional<JSONObject>>();
        // The coroutine takes everything as parameters and captures nothing. Parameters live in
        // the coroutine's frame, but captures would live in this lambda, which is gone once
        // start() returns while the task may still be suspended.
        auto perform = [](MacSettingsBridge& bridge, JSONObject message,
                          std::shared_ptr<std::optional<JSONObject>> into) -> morvane::Task<void> {
            *into = co_await bridge.handle(std::move(message));
        };
        // The text has to be a JSON object, because the parsed value is dereferenced without a
        // check.
        morvane::spawn(perform(*bridge, *testsupport::json(message).objectValue(), reply));
        // Running until idle does not move the virtual clock, so work without a sleep finishes
        // here and a sleeping effect stays pending. With run false the caller decides when the
        // message gets its turn.
        if (run) loop.runUntilIdle();
        return reply;
    }
    // For messages that answer by themselves. Five seconds cover the 300 ms of the shortcuts list
    // and the 700 ms of the access request. A missing reply fails the test and gives an empty
    // object, so that later checks can still run.
    JSONObject send(std::string_view message) {
        auto reply = start(message);
        loop.advance(std::chrono::seconds(5));
        EXPECT_TRUE(reply->has_value()) << message;
        return reply->value_or(JSONObject());
    }
    // The calls logged so far, without their times.
    Lines calls() {
        Lines lines = log.take();
        // "@0 keys.remove quickAdd" becomes "keys.remove quickAdd". In a line without a space
        // find() gives npos, npos + 1 wraps to 0, and nothing is erased.
        for (std::string& line : lines) line.erase(0, line.find(' ') + 1);
        return lines;
    }
    // Gives the member as JSON text, so strings come with their quotes and escapes: the number 7
    // reads 7, the text c1 reads "c1" in quotes. A missing member gives a text without quotes that
    // no JSON string can equal.
    static std::string member(const JSONObject& state, std::string_view key) {
        const auto value = state[key];
        return value ? value->description() : "(absent)";
    }
};

TEST(MacSettingsBridge, MessagesStoreWhatThePageMayWriteAndApplyItsEffect) {
    // The reply lists only the members that matter to a case, but the log is compared whole. A
    // case with an empty log therefore also shows that nothing was stored and no effect ran.
    struct Case {
        const char* name;
        std::map<std::string, Defaults::Value> stored;
        const char* message;
        std::map<std::string, std::string> reply;  // member -> its JSON text
        Lines log;
    };
    // Numbers, booleans and texts are converted by fixed rules before they are stored: 7.9 becomes
    // 7, -7.9 becomes -7, true becomes 1 for an integer, and 0.5 becomes true for a boolean. Text
    // is never read as a number or a boolean, so "7" and "false" leave the old value. A refused
    // value brings no effect either, as null for calendarId shows: neither a defaults.set nor a
    // syncSoon is logged.
    const Case cases[] = {
        {"no op is the state",
         {},
         R"({})",
         {{"pane", R"("general")"}, {"lateMinutes", "15"}, {"sessionShortcuts", R"(["Focus lights","Music"])"}},
         {"@0 effect.reloadSources", "@0 effect.availableShortcuts"}},
        {"an unknown op changes nothing",
         {},
         R"({"op":"reboot","key":"dockBadge","value":false})",
         {{"dockBadge", "true"}, {"sessionShortcuts", "[]"}},
         {}},
        {"the integer part",
         {},
         R"({"op":"set","key":"idleMinutes","value":7.9})",
         {{"idleMinutes", "7"}},
         {"@0 defaults.set idleMinutes"}},
        {"a negative number drops its fraction toward zero",
         {},
         R"({"op":"set","key":"lateMinutes","value":-7.9})",
         {{"lateMinutes", "-7"}},
         {"@0 defaults.set lateMinutes"}},
        {"a digit as text is no number",
         {},
         R"({"op":"set","key":"idleMinutes","value":"7"})",
         {{"idleMinutes", "5"}},
         {}},
        {"true counts one",
         {},
         R"({"op":"set","key":"idleMinutes","value":true})",
         {{"idleMinutes", "1"}},
         {"@0 defaults.set idleMinutes"}},
        {"beyond an integer stores nothing",
         {},
         R"({"op":"set","key":"idleMinutes","value":1e300})",
         {{"idleMinutes", "5"}},
         {}},
        {"zero is false, without an effect",
         {},
         R"({"op":"set","key":"shieldOn","value":0})",
         {{"shieldOn", "false"}},
         {"@0 defaults.set shieldOn"}},
        {"a number is true when not zero",
         {},
         R"({"op":"set","key":"dockBadge","value":0.5})",
         {{"dockBadge", "true"}},
         {"@0 defaults.set dockBadge", "@0 effect.applyBadge"}},
        {"a text is no boolean", {}, R"({"op":"set","key":"dockBadge","value":"false"})", {{"dockBadge", "true"}}, {}},
        {"null stores nothing and does not sync",
         {},
         R"({"op":"set","key":"calendarId","value":null})",
         {{"calendarId", R"("")"}},
         {}},
        {"a calendar syncs",
         {},
         R"({"op":"set","key":"calendarId","value":"c1"})",
         {{"calendarId", R"("c1")"}, {"calendars", R"([{"id":"c1","title":"Home"}])"}},
         {"@0 defaults.set calendarId", "@0 effect.syncSoon"}},
        {"reminders off syncs",
         {},
         R"({"op":"set","key":"remindersSync","value":false})",
         {{"remindersSync", "false"}},
         {"@0 defaults.set remindersSync", "@0 effect.syncSoon"}},
        {"the lead time reschedules",
         {},
         R"({"op":"set","key":"dueLeadMinutes","value":60})",
         {{"dueLeadMinutes", "60"}},
         {"@0 defaults.set dueLeadMinutes", "@0 effect.rescheduleDue"}},
        {"class reminders reschedule",
         {},
         R"({"op":"set","key":"classReminderMinutes","value":10})",
         {{"classReminderMinutes", "10"}},
         {"@0 defaults.set classReminderMinutes", "@0 effect.rescheduleClasses"}},
        {"search follows",
         {},
         R"({"op":"set","key":"spotlight","value":false})",
         {{"spotlight", "false"}},
         {"@0 defaults.set spotlight", "@0 effect.updateSpotlight"}},
        {"music as text",
         {},
         R"({"op":"set","key":"floatingMusic","value":"row"})",
         {{"floatingMusic", R"("row")"}},
         {"@0 defaults.set floatingMusic"}},
        {"a pane by its name",
         {},
         R"({"op":"set","key":"pane","value":"shield"})",
         {{"pane", R"("shield")"}},
         {"@0 defaults.set macSettingsPane"}},
        {"a text naming no pane keeps the last",
         {{"macSettingsPane", std::string("shield")}},
         R"({"op":"set","key":"pane","value":"x"})",
         {{"pane", R"("shield")"}},
         {}},
        {"automatic checks",
         {},
         R"({"op":"set","key":"autoUpdates","value":false})",
         {{"updates", R"j({"enabled":true,"auto":false,"canCheck":true,"version":"1.4 (212)"})j"}},
         {"@0 effect.setAutomaticChecks false"}},
        {"no updates under another site",
         {{"plannerURL", std::string("http://127.0.0.1:8000/")}},
         R"({"op":"set","key":"autoUpdates","value":true})",
         {{"updates", R"j({"enabled":false,"auto":false,"canCheck":true,"version":"1.4 (212)"})j"}},
         {}},
        {"updates while testing them",
         {{"plannerURL", std::string("http://127.0.0.1:8000/")}, {"updateTest", true}},
         R"({"op":"set","key":"autoUpdates","value":1})",
         {{"updates", R"j({"enabled":true,"auto":true,"canCheck":true,"version":"1.4 (212)"})j"}},
         {"@0 effect.setAutomaticChecks true"}},
        {"a key in no list", {}, R"({"op":"set","key":"showInDock","value":true})", {}, {}},
        {"a list, an object and no key store nothing",
         {},
         R"({"op":"set","key":"startShortcut","value":["a"]})",
         {{"startShortcut", R"("")"}},
         {}},
        {"an object", {}, R"({"op":"set","key":"idleMinutes","value":{"v":3}})", {{"idleMinutes", "5"}}, {}},
        {"a key that is no text", {}, R"({"op":"set","key":7,"value":3})", {}, {}},
        {"lateMinutes that is no integer",
         {{"lateMinutes", 7.5}},
         R"({"op":"cancelRecord"})",
         {{"lateMinutes", "15"}},
         {}},
        {"the updater's check", {}, R"({"op":"checkUpdates"})", {}, {"@0 effect.checkForUpdates"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFixture f;
        // Written straight into the fake's map, past its logging setter, so the expected log
        // starts with the message's own calls.
        for (const auto& [key, value] : c.stored) f.defaults.values.insert_or_assign(key, value);
        const JSONObject reply = f.send(c.message);
        for (const auto& [key, expected] : c.reply) EXPECT_EQ(SettingsFixture::member(reply, key), expected) << key;
        EXPECT_EQ(f.log.take(), c.log);
    }
}

TEST(MacSettingsBridge, ThePageWritesEverySettingAndTheStateShowsIt) {
    // Goes through the declared list, so a setting added there is tested without a change here.
    // Each key gets a fresh fixture, which keeps one key's effects out of the next one's reply.
    for (const MacSettings::Key& key : MacSettings::kKeys) {
        // A value of the key's type other than its default, as the page sends it and the state shows it.
        const auto [name, value] = std::visit(
            [](const auto* declared) {
                using Declared = std::remove_cvref_t<decltype(*declared)>;
                // The value is kept as JSON text because it is used twice: pasted into the message
                // and compared with the reply. For idleMinutes, with its default of 5, it is 12.
                std::string text;
                // Key types other than BoolKey and IntKey take the last branch, so they need
                // choices. Without a list of choices "x" is sent, otherwise the last choice, since
                // a text outside the list may be refused.
                if constexpr (std::is_same_v<Declared, MacSettings::BoolKey>)
                    text = declared->fallback ? "false" : "true";
                else if constexpr (std::is_same_v<Declared, MacSettings::IntKey>)
                    text = std::to_string(declared->fallback + 7);
                else
                    text = "\"" + std::string(declared->choices.empty() ? "x" : declared->choices.back()) + "\"";
                return std::pair{std::string(declared->name), text};
            },
            key);
        SCOPED_TRACE(name);
        SettingsFixture f;
        // Sent with send() and not start(), because a setting that asks for access replies only
        // after the 700 ms of that request.
        const JSONObject reply = f.send(R"({"op":"set","key":")" + name + R"(","value":)" + value + "}");
        EXPECT_EQ(SettingsFixture::member(reply, name), value);
    }
}

// The shell's own keys are not the page's to write, whatever the value: the remembered pane
// only by a pane's name under "pane", the updater's flag only through the updater.
TEST(MacSettingsBridge, ThePageWritesNoneOfTheShellsOwnKeys) {
    for (const ShellDefaults::Key& key : ShellDefaults::kKeys) {
        const std::string name(std::visit([](const auto* declared) { return declared->name; }, key));
        SCOPED_TRACE(name);
        // One value of each JSON kind that could get through a conversion: a boolean, a number, a
        // pane's name, an address, a list and an object.
        for (const char* value : {"true", "0", "\"shield\"", "\"http://127.0.0.1:8000/\"", R"(["a.org"])", "{}"}) {
            SettingsFixture f;
            f.send(R"({"op":"set","key":")" + name + R"(","value":)" + value + "}");
            EXPECT_EQ(f.calls(), Lines{}) << value;
            // The log shows that no setter was called, the map that nothing is stored. The map
            // starts empty because no case here puts anything in it.
            EXPECT_TRUE(f.defaults.values.empty()) << value;
        }
    }
}

TEST(MacSettingsBridge, TheStateHasItsMembersWithTheirDefaults) {
    SettingsFixture f;
    // With no recording to cancel, this op only returns the state. It does not ask for the session
    // shortcuts, so they are still the empty list in the text below.
    const JSONObject state = f.send(R"({"op":"cancelRecord"})");
    std::vector<std::string> names;
    for (const auto& [name, value] : state) names.push_back(name);
    // Compared as a sequence, so the order of the members is fixed along with their names. A new
    // member has to be added both here and, at the same place, in the full text below.
    EXPECT_EQ(names, (Lines{"pane",
                            "dockBadge",
                            "spotlight",
                            "dueNotifications",
                            "dueLeadMinutes",
                            "untimedMinuteOfDay",
                            "classReminderMinutes",
                            "floatingTimerAutoShow",
                            "floatingMusic",
                            "idleMinutes",
                            "lateMinutes",
                            "startShortcut",
                            "endShortcut",
                            "sessionShortcuts",
                            "shortcuts",
                            "shortcutsNote",
                            "calendarSync",
                            "calendarId",
                            "remindersSync",
                            "remindersListId",
                            "calendars",
                            "reminderLists",
                            "appleError",
                            "shieldOn",
                            "shieldStrict",
                            "apps",
                            "appIdeas",
                            "sites",
                            "siteIdeas",
                            "siteError",
                            "browsers",
                            "privateWindows",
                            "shieldNote",
                            "shortcutError",
                            "updates"}));
    // The whole text is compared, so a changed default, a changed sentence or a number turned into
    // a string fails here even if no other test looks at that member.
    EXPECT_EQ(JSONValue(state).description(),
              R"({"pane":"general","dockBadge":true,"spotlight":true,"dueNotifications":true,"dueLeadMinutes":1440,)"
              R"("untimedMinuteOfDay":1020,"classReminderMinutes":0,"floatingTimerAutoShow":false,)"
              R"("floatingMusic":"header","idleMinutes":5,"lateMinutes":15,"startShortcut":"","endShortcut":"",)"
              R"("sessionShortcuts":[],"shortcuts":{"quickAdd":"Super+Alt+Space","quickAddSelection":"Super+Alt+Q",)"
              R"("timerToggle":"Super+Alt+T","runningLate":"Super+Alt+L"},"shortcutsNote":"","calendarSync":false,)"
              R"("calendarId":"",)"
              R"("remindersSync":false,"remindersListId":"","calendars":[{"id":"c1","title":"Home"}],)"
              R"("reminderLists":[],"appleError":"","shieldOn":true,"shieldStrict":false,"apps":[],"appIdeas":[],)"
              R"("sites":[],"siteIdeas":["youtube.com","instagram.com","tiktok.com","netflix.com","discord.com",)"
              R"("reddit.com","x.com","twitch.tv","roblox.com"],"siteError":"","browsers":["chromium"],)"
              R"("privateWindows":{"chromium":"Blocked sites still open in Incognito windows until you )"
              R"(turn on “Developer mode” and then “Allow in Incognito” under Details of Talvor Planner in )"
              R"(chrome://extensions. Without Developer mode, Chromium turns Talvor Planner off at that switch )"
              R"(until it restarts.",)"
              R"("firefox":"Blocked sites still open in private windows until you set )"
              R"(“Run in Private Windows” to Allow for Talvor Planner in about:addons."},"shieldNote":"",)"
              R"("shortcutError":"",)"
              R"j("updates":{"enabled":true,"auto":true,"canCheck":true,"version":"1.4 (212)"}})j");
}

TEST(MacSettingsBridge, OnAWaylandSessionTheHotKeysAndTheShieldSayWhatIsOff) {
    SettingsFixture f;
    f.wayland = true;
    // The bridge got its wayland value when the fixture was constructed, so it has to be built
    // again to see the change.
    f.make();
    const JSONObject state = f.send(R"({"op":"state"})");
    // This is JSON text, in which a quote inside the note appears as a backslash and a quote. That
    // is why the commands searched for below carry both characters.
    const std::string shortcuts = SettingsFixture::member(state, "shortcutsNote");
    EXPECT_EQ(shortcuts, JSONValue(WaylandNotice::kHotKeysOff).description());
    // Each command a desktop shortcut may run is a link the program routes to the hot key's action.
    for (const char* command :
         {"\\\"talvor-planner talvorplanner://add\\\"", "\\\"talvor-planner talvorplanner://timer/on\\\"",
          "\\\"talvor-planner talvorplanner://timer/off\\\"", "\\\"talvor-planner talvorplanner://late\\\""})
        EXPECT_NE(shortcuts.find(command), std::string::npos) << command;
    EXPECT_EQ(SettingsFixture::member(state, "shieldNote"), JSONValue(WaylandNotice::kShieldOff).description());
    // The notice tells the same.
    EXPECT_NE(WaylandNotice::body(true, WaylandNotice::kHotKeysOff).find(WaylandNotice::kHotKeysOff),
              std::string::npos);
    // The hot keys themselves stay as they were, for an X11 session later.
    EXPECT_EQ(SettingsFixture::member(state, "shortcuts"),
              R"({"quickAdd":"Super+Alt+Space","quickAddSelection":"Super+Alt+Q",)"
              R"("timerToggle":"Super+Alt+T","runningLate":"Super+Alt+L"})");
}

TEST(MacSettingsBridge, WhereTheWaylandDesktopBindsTheKeysTheHotKeysShowWhatItBound) {
    SettingsFixture f;
    f.wayland = true;
    // Maps a hot key's name to the trigger the desktop shows for it. The two names missing here
    // are those the desktop did not bind.
    f.keys.desktop = std::map<std::string, std::string>{{"quickAdd", "Ctrl+Alt+Space"}, {"timerToggle", "Super+T"}};
    f.make();
    const JSONObject state = f.send(R"({"op":"state"})");
    // Its own trigger for two, none for the others, which it left out: they are off, and said.
    EXPECT_EQ(SettingsFixture::member(state, "shortcuts"),
              R"({"quickAdd":"Ctrl+Alt+Space","quickAddSelection":"","timerToggle":"Super+T","runningLate":""})");
    // The note names exactly the unbound keys, in the order in which the state lists the
    // shortcuts.
    EXPECT_EQ(SettingsFixture::member(state, "shortcutsNote"),
              JSONValue(WaylandNotice::hotKeysSaying({"quickAddSelection", "runningLate"})).description());
    // All four bound: no word of keys that are off.
    f.keys.desktop->insert({{"quickAddSelection", ""}, {"runningLate", "Super+L"}});
    EXPECT_EQ(SettingsFixture::member(f.send(R"({"op":"state"})"), "shortcutsNote"), R"("")");
    // Bound hot keys do not change what is said about the shield, which has its own note on
    // Wayland.
    EXPECT_EQ(SettingsFixture::member(state, "shieldNote"), JSONValue(WaylandNotice::kShieldOff).description());
}

TEST(MacSettingsBridge, AVersionTheBuildDidNotGiveIsAQuestionMark) {
    SettingsFixture f;
    f.version.reset();
    f.make();
    // Asks the bridge for its state directly, since no message has to be handled for it. Version
    // and build are replaced separately: a missing version leaves "? (212)", and both missing
    // leave "? (?)".
    EXPECT_EQ(SettingsFixture::member(*(*f.bridge).state()["updates"]->objectValue(), "version"), "\"? (212)\"");
    f.build.reset();
    f.make();
    EXPECT_EQ(SettingsFixture::member(*(*f.bridge).state()["updates"]->objectValue(), "version"), "\"? (?)\"");
}

TEST(MacSettingsBridge, TurningCalendarSyncOnRepliesAfterTheAccessRequest) {
    SettingsFixture f;
    auto reply = f.start(R"({"op":"set","key":"calendarSync","value":true})");
    // The fake request takes 700 ms. One millisecond before its end there must be no reply, and
    // with the next one there must be.
    f.loop.advance(MainLoop::Duration(699));
    EXPECT_FALSE(reply->has_value());
    f.loop.advance(MainLoop::Duration(1));
    ASSERT_TRUE(reply->has_value());
    EXPECT_EQ(SettingsFixture::member(**reply, "calendarSync"), "true");
    // The setting is stored before the request starts, both at 0 ms, so only the reply waits for
    // the answer. Turning it on logs no syncSoon, unlike turning reminders off.
    EXPECT_EQ(f.log.take(), (Lines{"@0 defaults.set calendarSync", "@0 effect.requestAccess calendar"}));
}

TEST(MacSettingsBridge, SessionShortcutsComeOnlyWithTheStateOp) {
    SettingsFixture f;
    // An empty id adds no site and gives no error, which makes this op a plain way to get the
    // state. It shows the empty list because nothing has asked for the shortcuts yet.
    EXPECT_EQ(SettingsFixture::member(f.send(R"({"op":"addSite","id":""})"), "sessionShortcuts"), "[]");
    f.send(R"({"op":"state"})");
    // The same op now returns the list the state op fetched, so the bridge remembers it between
    // messages.
    EXPECT_EQ(SettingsFixture::member(f.send(R"({"op":"addSite","id":""})"), "sessionShortcuts"),
              R"(["Focus lights","Music"])");
}

// Recording.

TEST(MacSettingsBridge, ARecordedCombinationConflictsWithAnotherHotKeyOrAMenuKey) {
    struct Case {
        const char* name;
        const char* recorded;
        std::string key;
        unsigned modifiers;
        const char* error;
        const char* hotKey;  // the recorded name's display text afterwards
    };
    // A key is compared with the other hot keys and with the menu, not with its own present
    // binding, so Super+Alt+T is accepted again for timerToggle. Letters match in either case, as
    // "N" against the menu's "n" shows, but the modifiers have to be the same: Ctrl+Alt+R is free
    // although Ctrl+R is Reload. After a conflict the name keeps its old keys.
    const Case cases[] = {
        {"another hot key's keys", "timerToggle", "q", K::super | K::alt,
         "Super+Alt+Q is already the shortcut for Add highlighted text.", "Super+Alt+T"},
        {"its own keys again", "timerToggle", "t", K::super | K::alt, "", "Super+Alt+T"},
        {"free keys", "timerToggle", "k", K::super | K::alt, "", "Super+Alt+K"},
        {"a menu command", "runningLate", "r", K::ctrl, "Ctrl+R is already used by \u201cReload\u201d in the menu bar.",
         "Super+Alt+L"},
        {"a menu command without a title", "runningLate", "N", K::ctrl | K::shift,
         "Ctrl+Shift+N is already used by a menu command.", "Super+Alt+L"},
        {"other modifiers than the menu's", "runningLate", "r", K::ctrl | K::alt, "", "Ctrl+Alt+R"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFixture f;
        auto reply = f.start(std::string(R"({"op":"record","name":")") + c.recorded + R"("})");
        EXPECT_FALSE(reply->has_value());
        // The hot keys are off during a recording, so that pressing a combination that is already
        // bound gets recorded instead of starting its action.
        EXPECT_FALSE(f.keys.enabled);
        EXPECT_EQ(f.monitor.press(c.key, c.modifiers), "swallow");
        // The press only settles the recording. The request waiting for it resumes when the loop
        // runs, and the reply is there after that.
        f.loop.runUntilIdle();
        ASSERT_TRUE(reply->has_value());
        EXPECT_TRUE(f.keys.enabled);
        EXPECT_FALSE(f.monitor.watching());
        EXPECT_EQ(SettingsFixture::member(**reply, "shortcutError"), JSONValue(c.error).description());
        const auto shortcuts = (**reply)["shortcuts"]->objectValue();
        EXPECT_EQ(SettingsFixture::member(*shortcuts, c.recorded), JSONValue(c.hotKey).description());
        const Lines log = f.log.take();
        // A conflict beeps once and ends the recording with its message. An accepted combination
        // makes no sound.
        EXPECT_EQ(std::count(log.begin(), log.end(), "@0 beep"), *c.error ? 1 : 0);
    }
}

TEST(MacSettingsBridge, KeysWithoutCtrlAltOrSuperBeepAndTheRecordingGoesOn) {
    SettingsFixture f;
    auto reply = f.start(R"({"op":"record","name":"quickAdd"})");
    EXPECT_EQ(f.log.take(), (Lines{"@0 keys.off", "@0 monitor.install"}));
    EXPECT_EQ(f.monitor.press("a"), "swallow");
    EXPECT_EQ(f.monitor.press("A", K::shift), "swallow");
    // The modifier key itself arrives with its own modifier set. It must not be taken for a
    // finished combination, or nobody could hold Super and then press a letter.
    EXPECT_EQ(f.monitor.press("Super_L", K::super), "swallow");  // no combination forms
    f.loop.runUntilIdle();
    EXPECT_FALSE(reply->has_value());
    // Each refused press beeps and nothing else is logged: the monitor stays installed and the hot
    // keys stay off.
    EXPECT_EQ(f.log.take(), (Lines{"@0 beep", "@0 beep", "@0 beep"}));
    // Escape needs no modifier and ends the recording. The log below has no beep and no change to
    // a hot key, only the monitor going and the hot keys coming back.
    EXPECT_EQ(f.monitor.press("Escape"), "swallow");
    f.loop.runUntilIdle();
    ASSERT_TRUE(reply->has_value());
    EXPECT_EQ(f.log.take(), (Lines{"@0 monitor.remove", "@0 keys.on"}));
}

TEST(MacSettingsBridge, DeleteKeysRemoveTheHotKeyAndItStaysRemoved) {
    // Three key names mean removal. They have no modifier and would otherwise only beep like a
    // plain letter.
    for (const char* key : {"BackSpace", "Delete", "KP_Delete"}) {
        SCOPED_TRACE(key);
        SettingsFixture f;
        auto reply = f.start(R"({"op":"record","name":"runningLate"})");
        EXPECT_EQ(f.monitor.press(key), "swallow");
        f.loop.runUntilIdle();
        ASSERT_TRUE(reply->has_value());
        // The page sees an empty text while the hot keys hold no combination at all, so both sides
        // are checked.
        EXPECT_EQ(SettingsFixture::member(*(**reply)["shortcuts"]->objectValue(), "runningLate"), R"("")");
        EXPECT_EQ(f.keys.combination("runningLate"), std::nullopt);
    }
}

TEST(MacSettingsBridge, AClickOrCancelEndsTheRecordingWithoutChange) {
    SettingsFixture f;
    auto reply = f.start(R"({"op":"record","name":"quickAdd"})");
    // Unlike a key press, which is swallowed, the click is passed on, so whatever was clicked
    // still reacts.
    EXPECT_EQ(f.monitor.click(), "pass");  // the click still acts
    f.loop.runUntilIdle();
    EXPECT_TRUE(reply->has_value());

    reply = f.start(R"({"op":"record","name":"quickAdd"})");
    // Drops the lines of the first recording and of the second one's start. What is left to
    // compare is how the cancel ends it.
    f.log.take();
    auto cancel = f.start(R"({"op":"cancelRecord"})");
    EXPECT_TRUE(cancel->has_value());
    // The cancel has its own reply, and the recording it ended is answered too. Without that the
    // page would wait for the first message forever.
    EXPECT_TRUE(reply->has_value());
    EXPECT_EQ(f.log.take(), (Lines{"@0 monitor.remove", "@0 keys.on"}));
    EXPECT_EQ(f.keys.combination("quickAdd"), (K{K::super | K::alt, "Space"}));
}

// A recording lasts while the page's window has the focus: asked for from a hidden or background
// window it ends at once, and it ends when the window goes to the background; the keys then
// reach the window in front and the hot keys act.
TEST(MacSettingsBridge, ARecordingNeedsThePagesWindowInFront) {
    SettingsFixture f;
    f.monitor.inFront = false;
    auto reply = f.start(R"({"op":"record","name":"quickAdd"})");
    EXPECT_TRUE(reply->has_value());
    // A refused recording does not touch the hot keys even for a moment: no keys.off is logged, so
    // none has to be undone.
    EXPECT_EQ(f.log.take(), Lines{});
    EXPECT_FALSE(f.monitor.watching());
    EXPECT_TRUE(f.keys.enabled);
    EXPECT_EQ(f.monitor.press("m"), "pass");

    f.monitor.inFront = true;
    reply = f.start(R"({"op":"record","name":"quickAdd"})");
    EXPECT_FALSE(reply->has_value());
    EXPECT_EQ(f.monitor.focusLost(), "pass");
    f.loop.runUntilIdle();
    EXPECT_TRUE(reply->has_value());
    // The monitor is removed before the hot keys come back, so the order of the start is reversed
    // at the end.
    EXPECT_EQ(f.log.take(), (Lines{"@0 keys.off", "@0 monitor.install", "@0 monitor.remove", "@0 keys.on"}));
    EXPECT_EQ(f.monitor.press("m"), "pass");
    EXPECT_EQ(f.keys.combination("quickAdd"), (K{K::super | K::alt, "Space"}));
}

TEST(MacSettingsBridge, ASecondRecordingEndsTheFirstAndKeepsTheKeysOffUntilItEnds) {
    SettingsFixture f;
    auto first = f.start(R"({"op":"record","name":"quickAdd"})");
    auto second = f.start(R"({"op":"record","name":"timerToggle"})");
    ASSERT_TRUE(first->has_value());
    EXPECT_FALSE(second->has_value());
    EXPECT_FALSE(f.keys.enabled);
    // The first recording's monitor goes before the second one's is installed, and no keys.on
    // stands between them. If the first request turned the hot keys on when it resumed, the second
    // recording would go on with live hot keys.
    EXPECT_EQ(f.log.take(),
              (Lines{"@0 keys.off", "@0 monitor.install", "@0 monitor.remove", "@0 keys.off", "@0 monitor.install"}));
    EXPECT_EQ(f.monitor.press("k", K::super | K::alt), "swallow");
    f.loop.runUntilIdle();
    ASSERT_TRUE(second->has_value());
    EXPECT_TRUE(f.keys.enabled);
    EXPECT_EQ(f.keys.combination("timerToggle"), (K{K::super | K::alt, "K"}));
    // The key press belongs to the second recording alone. The first was answered without a change
    // to its own hot key.
    EXPECT_EQ(f.keys.combination("quickAdd"), (K{K::super | K::alt, "Space"}));
}

TEST(MacSettingsBridge, TheRecordReplyKeepsItsConflictWhenAnotherMessageCameFirst) {
    SettingsFixture f;
    auto reply = f.start(R"({"op":"record","name":"timerToggle"})");
    // Another message is on its way when the key is pressed, and starts before the recording's
    // request resumes.
    auto other = f.start(R"({"op":"addSite","id":""})", false);
    // The press settles the recording while the other message is still queued, so that message is
    // handled between the conflict and the reply that has to report it. An error kept only in the
    // shared state could be cleared by then.
    f.monitor.press("q", K::super | K::alt);
    f.loop.runUntilIdle();
    ASSERT_TRUE(other->has_value());
    ASSERT_TRUE(reply->has_value());
    EXPECT_EQ(SettingsFixture::member(**reply, "shortcutError"),
              R"("Super+Alt+Q is already the shortcut for Add highlighted text.")");
    // The conflict belongs to one reply. The next message starts without it, so the page does not
    // show an old error again.
    EXPECT_EQ(SettingsFixture::member(f.send("{}"), "shortcutError"), R"("")");
}

TEST(MacSettingsBridge, AnUpperCaseMenuKeyMatchesTheLowerCaseKey) {
    SettingsFixture f;
    // Replaces the menu after the bridge was built, which works because the bridge asks for it
    // through a function. The first command has no key at all and is there for the last check.
    f.menu = {{"Fonts", std::nullopt, K::ctrl}, {"Show Timer", "T", K::ctrl | K::alt}};
    EXPECT_EQ(f.bridge->conflict({K::ctrl | K::alt, "T"}, "quickAdd"),
              "Ctrl+Alt+T is already used by \u201cShow Timer\u201d in the menu bar.");
    // F5 has no character and "Fonts" has no key, and both have Ctrl. Comparing the two missing
    // values would find them equal and report a conflict with "Fonts", so a missing character must
    // match nothing.
    EXPECT_EQ(f.bridge->conflict({K::ctrl, "F5"}, "quickAdd"), std::nullopt);  // no character
}

TEST(MacSettingsBridge, ClearingAndUnknownNamesInRecordAndClear) {
    SettingsFixture f;
    const JSONObject cleared = f.send(R"({"op":"clearShortcut","name":"quickAddSelection"})");
    EXPECT_EQ(SettingsFixture::member(*cleared["shortcuts"]->objectValue(), "quickAddSelection"), R"("")");
    EXPECT_EQ(f.log.take(), Lines{"@0 keys.remove quickAddSelection"});
    // Names are compared exactly, so "quickadd" is not quickAdd, and a list holding a valid name
    // is no name. Only the first row may cause a call.
    const struct {
        const char* message;
        Lines calls;
    } cases[] = {
        {R"({"op":"clearShortcut","name":"quickAdd"})", {"keys.remove quickAdd"}},  // a name it knows
        {R"({"op":"clearShortcut","name":"quickadd"})", {}},
        {R"({"op":"record","name":"x"})", {}},
        {R"({"op":"record"})", {}},
        {R"({"op":"clearShortcut","name":["quickAdd"]})", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // An unknown name must not start a recording: send() expects a reply without any key
        // press, and a started recording would never give one.
        f.send(c.message);
        EXPECT_EQ(f.calls(), c.calls);
    }
}

TEST(MacSettingsBridge, AReloadedPageEndsTheRecording) {
    SettingsFixture f;
    auto reply = f.start(R"({"op":"record","name":"quickAdd"})");
    // Stands for the page going away in the middle of a recording. The request still has to
    // finish, or the hot keys would stay off with no page left to cancel it.
    f.bridge->pageGone();
    f.loop.runUntilIdle();
    EXPECT_TRUE(reply->has_value());
    EXPECT_TRUE(f.keys.enabled);
    EXPECT_FALSE(f.bridge->recording());
}

// The shield's lists.

JSONValue::Array storedApps(const testsupport::FakeDefaults& defaults) {
    // Reads the list through the shield's own reader and joins each entry to "id name", so the
    // tests compare what the shield will act on in short lines.
    JSONValue::Array names;
    for (const auto& app : DistractionShield::apps(defaults)) names.emplace_back(app.bundleId + " " + app.name);
    return names;
}

TEST(MacSettingsBridge, ChosenAppsAreMergedOnceAndSortedByNameIgnoringCase) {
    SettingsFixture f;
    // Already stored before the choice. It keeps its name "beta" although the same id is chosen
    // again below as "beta again".
    DistractionShield::setApps(f.defaults, {{"org.b", "beta"}});
    // Seven choices add three apps. The second org.z and the known org.b are duplicates, this
    // program must not block itself, and an empty id names no app. org.B2 is a different id from
    // org.b, so both stay although their names differ only in case.
    f.chooser.chosen = {{{"org.z", "Zed"},
                         {"org.B2", "Beta"},
                         {"org.b", "beta again"},
                         {"org.a", "alpha"},
                         {"org.z", "Zed"},
                         {"com.talvorplanner.TalvorPlanner", "Talvor Planner"},
                         {"", "Nameless"}}};
    f.send(R"({"op":"addApps"})");
    EXPECT_EQ(JSONValue(storedApps(f.defaults)).description(),
              R"(["org.a alpha","org.b beta","org.B2 Beta","org.z Zed"])");
    f.log.take();
    f.chooser.chosen.reset();  // cancelled: the list is stored again all the same
    f.send(R"({"op":"addApps"})");
    Lines calls = f.calls();
    // The reply looks things up in the catalog, which is not what this test is about, so those
    // lines are taken out before the order of the rest is compared.
    std::erase_if(calls, [](const std::string& line) { return line.starts_with("catalog."); });
    EXPECT_EQ(calls, (Lines{"chooser.choose Add", "defaults.set shieldApps"}));
}

TEST(MacSettingsBridge, SuggestedAppsAreOfferedWhenInstalledAndNotBlocked) {
    SettingsFixture f;
    // Steam natively, Discord from Flathub only.
    f.catalog.installed = {"steam", "com.discordapp.Discord"};
    EXPECT_EQ(SettingsFixture::member(f.send("{}"), "appIdeas"),
              R"([{"bundleId":"com.discordapp.Discord","name":"Discord"},{"bundleId":"steam","name":"Steam"}])");
    // The added app moves from the suggestions to the list in the same reply. Its icon is empty
    // because the fake catalog has none for it.
    const JSONObject added = f.send(R"({"op":"addApp","id":"com.discordapp.Discord"})");
    EXPECT_EQ(SettingsFixture::member(added, "appIdeas"), R"([{"bundleId":"steam","name":"Steam"}])");
    EXPECT_EQ(SettingsFixture::member(added, "apps"),
              R"([{"bundleId":"com.discordapp.Discord","name":"Discord","icon":""}])");
    // Both kinds installed: offered under the native id, and gone once either is blocked.
    f.catalog.installed.insert("com.valvesoftware.Steam");
    // Replaces the whole list, so Discord, added above, is free again and returns to the
    // suggestions. Steam is gone although only its Flathub id is blocked, because both ids belong
    // to one suggestion.
    DistractionShield::setApps(f.defaults, {{"com.valvesoftware.Steam", "Steam"}});
    EXPECT_EQ(SettingsFixture::member(f.send("{}"), "appIdeas"),
              R"([{"bundleId":"com.discordapp.Discord","name":"Discord"}])");
    DistractionShield::setApps(f.defaults, {});
    f.send(R"({"op":"addApp","id":"steam"})");
    f.log.take();
    // Keeps only the writes to the defaults, since each reply also looks into the catalog. Taking
    // the lines empties the log, so every call shows the writes since the one before.
    auto writes = [&f] {
        Lines lines = f.calls();
        std::erase_if(lines, [](const std::string& line) { return !line.starts_with("defaults."); });
        return lines;
    };
    f.send(R"({"op":"addApp","id":"org.unknown"})");
    EXPECT_EQ(writes(), Lines{});  // not a suggestion: nothing stored
    f.send(R"({"op":"removeApp","id":"org.unknown"})");
    EXPECT_EQ(writes(), Lines{"defaults.set shieldApps"});  // stored though nothing went
    f.send(R"({"op":"removeApp","id":"steam"})");
    EXPECT_EQ(JSONValue(storedApps(f.defaults)).description(), "[]");
}

TEST(MacSettingsBridge, IconsAreBuiltOnceAndOnlyCachedWhenTheyCouldBeDrawn) {
    SettingsFixture f;
    // Two ways to have no icon: org.blank has an entry that is empty, and org.gone has no entry.
    // Both show as an empty text in the reply.
    f.catalog.icons = {{"org.drawn", std::string("\x89PNG\r\n\x1a\n", 8)}, {"org.blank", ""}};
    DistractionShield::setApps(f.defaults, {{"org.blank", "Blank"}, {"org.drawn", "Drawn"}, {"org.gone", "Gone"}});
    const std::string first = SettingsFixture::member(f.send(R"({"op":"cancelRecord"})"), "apps");
    EXPECT_EQ(first, R"([{"bundleId":"org.blank","name":"Blank","icon":""},)"
                     R"({"bundleId":"org.drawn","name":"Drawn","icon":"data:image/png;base64,iVBORw0KGgo="},)"
                     R"({"bundleId":"org.gone","name":"Gone","icon":""}])");
    f.log.take();
    EXPECT_EQ(SettingsFixture::member(f.send(R"({"op":"cancelRecord"})"), "apps"), first);
    // Only the two apps without an icon are asked for again, so an icon that turns up later can
    // still appear. The drawn one comes from the cache and causes no call.
    EXPECT_EQ(f.calls(), (Lines{"catalog.icon org.blank 36", "catalog.icon org.gone 36"}));
}

TEST(MacSettingsBridge, TypedSitesBecomeBareDomainsInCodePointOrder) {
    struct Case {
        const char* typed;
        JSONValue::Array stored;
        const char* sites;
        bool error;
    };
    const Case cases[] = {
        {"HTTPS://WWW.Example.com/path?q", {"zebra.org"}, R"(["example.com","zebra.org"])", false},
        {"example.com", {"example.com", "zebra.org"}, R"(["example.com","zebra.org"])", false},  // once
        {"Apple.com", {"Zulu.org", "zebra.org"}, R"(["Zulu.org","apple.com","zebra.org"])", false},
        {"", {}, "[]", false},
        {" \t", {}, "[]", false},
        {"\n", {}, "[]", true},
        {"word", {}, "[]", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SettingsFixture f;
        f.defaults.values["shieldSites"] = c.stored;
        // Building the message from values escapes the tab and the line break. Pasted into the
        // text as they are, they would make it invalid JSON.
        const JSONObject reply = f.send(JSONValue(JSONObject{{"op", "addSite"}, {"id", c.typed}}).description());
        EXPECT_EQ(SettingsFixture::member(reply, "siteError"),
                  c.error ? "\"That doesn\u2019t look like a site. Try something like youtube.com.\"" : "\"\"");
        EXPECT_EQ(SettingsFixture::member(reply, "sites"), c.sites);
        const Lines log = f.log.take();
        // A write is expected only where the list differs from the stored one. Typing example.com
        // when it is already there gives the same list, so nothing is stored.
        EXPECT_EQ(std::count(log.begin(), log.end(), "@0 defaults.set shieldSites"),
                  std::string(c.sites) != JSONValue(c.stored).description() ? 1 : 0);
    }
}

TEST(MacSettingsBridge, SiteSuggestionsLeaveOutBlockedSitesAndRemovalsStoreAlways) {
    SettingsFixture f;
    f.defaults.values["shieldSites"] = JSONValue::Array{"reddit.com", "youtube.com"};
    const JSONObject state = f.send("{}");
    // Two of the nine suggestions are blocked, and the other seven keep their order.
    EXPECT_EQ(SettingsFixture::member(state, "siteIdeas"),
              R"(["instagram.com","tiktok.com","netflix.com","discord.com","x.com","twitch.tv","roblox.com"])");
    f.log.take();
    // The id has to match exactly: "REDDIT.com" removes nothing, as it is not put in lower case
    // like a typed site. The unchanged list is still written, which makes two writes for the two
    // messages below.
    EXPECT_EQ(SettingsFixture::member(f.send(R"({"op":"removeSite","id":"REDDIT.com"})"), "sites"),
              R"(["reddit.com","youtube.com"])");
    EXPECT_EQ(SettingsFixture::member(f.send(R"({"op":"removeSite","id":"reddit.com"})"), "sites"),
              R"(["youtube.com"])");
    EXPECT_EQ(f.calls(), (Lines{"defaults.set shieldSites", "defaults.set shieldSites"}));
}

TEST(MacSettingsBridge, AHugeIdIsRefusedUnread) {
    SettingsFixture f;
    const std::string huge(1 << 20, 'a');
    const struct {
        const char* op;
        std::string id;
        // The first row gives the others their meaning. Removing a site that is not in the list
        // still writes, so an empty log for the long ids shows they were refused before the list
        // was handled.
        Lines calls;
    } cases[] = {
        {"removeSite", "reddit.com", {"@0 defaults.set shieldSites"}},  // an id of a usual size is read
        {"addApp", huge, {}},
        {"removeApp", huge, {}},
        {"removeSite", huge, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.id.size()));
        f.send(JSONValue(JSONObject{{"op", c.op}, {"id", c.id}}).description());
        EXPECT_EQ(f.log.take(), c.calls);
    }
    // The ending makes the text look like a domain, so the error can come from its length. For
    // addSite the page is told, while the other ops above stay silent in the log.
    const JSONObject reply = f.send(JSONValue(JSONObject{{"op", "addSite"}, {"id", huge + ".com"}}).description());
    EXPECT_NE(SettingsFixture::member(reply, "siteError"), R"("")");
    EXPECT_EQ(f.log.take(), Lines{});
}

TEST(ShieldSettings, SuggestedSitesAreBareDomainsAsTheShieldWritesThem) {
    EXPECT_EQ(ShieldSettings::suggestedSites().size(), 9u);
    for (const std::string& site : ShieldSettings::suggestedSites()) EXPECT_EQ(DistractionShield::domain(site), site);
    EXPECT_EQ(ShieldSettings::suggestedApps().size(), 6u);
    for (const ShieldSettings::SuggestedApp& app : ShieldSettings::suggestedApps()) {
        EXPECT_FALSE(app.ids.empty()) << app.name;
        // The ids are compared with the catalog's installed apps and with blocked ones, such as
        // "steam", which carry no file ending.
        for (const std::string& id : app.ids) EXPECT_FALSE(id.ends_with(".desktop")) << id;
    }
}

// What a program left empty is named, so that it can say so.
TEST(MacSettingsBridge, EffectsNameThoseLeftEmpty) {
    MacSettingsBridge::Effects effects;
    // All sixteen effects count as unset at first. A new effect changes this number and has to be
    // given a value below, or it will be named in the last check.
    EXPECT_EQ(effects.unset().size(), 16u);
    effects.reloadSources = []() -> morvane::Task<void> { co_return; };
    // An effect that does nothing still counts as set. Only one that was never assigned is
    // reported.
    effects.syncSoon = effects.applyBadge = effects.rescheduleDue = effects.rescheduleClasses =
        effects.checkForUpdates = [] {};
    effects.requestAccess = [](bool) -> morvane::Task<void> { co_return; };
    effects.calendars = effects.reminderLists = [] { return std::vector<MacSettingsBridge::Source>{}; };
    effects.appleError = [] { return std::optional<std::string>(); };
    effects.canCheck = effects.automaticChecks = [] { return true; };
    effects.setAutomaticChecks = [](bool) {};
    effects.availableShortcuts = []() -> morvane::Task<std::vector<std::string>> { co_return {}; };
    effects.connectedBrowsers = [] { return std::vector<std::string>{}; };
    // Fifteen are assigned above and updateSpotlight is left out on purpose, so the result has to
    // be exactly that one name.
    EXPECT_EQ(effects.unset(), std::vector<std::string>{"updateSpotlight"});
}

}  // namespace
}  // namespace talvor
