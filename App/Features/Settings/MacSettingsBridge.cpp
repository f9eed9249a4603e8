/*
 * Answers the settings page's messages. handle() picks an operation by "op", waits for it and
 * replies with the whole of state(), so the page gets a full picture after each change. Settings
 * are kept in Defaults, and set() then runs the effect that puts a change to work. Recording a hot
 * key outlasts one message: record() suspends its request until onEvent(), a later message or
 * pageGone() finishes the Recording held in recording_. The two error members are cleared as each
 * message arrives and carry a failure from the operation to its reply.
 */
#include "App/Features/Settings/MacSettingsBridge.h"

#include <algorithm>
#include <span>
#include <utility>
#include <variant>

#include "App/Features/FocusGuard/ShieldSettings.h"
#include "App/Features/Notifications/WaylandNotice.h"
#include "App/Services/MacSettings.h"
#include "App/Services/ShellDefaults.h"
#include "App/Services/UserOrder.h"
#include "Morvane/Crypto/PlannerCrypto.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Model/RecordReading.h"

namespace talvor {

namespace {

using morvane::JSONObject;
using morvane::JSONValue;
using morvane::record::text;

// Longer than any site or application identifier the page could mean: refused unread.
constexpr std::size_t kMaxId = 2048;

bool isHotKey(const std::string& name) {
    return hotKeyTable::find(name) != nullptr;
}

// A number, or a boolean as 1 or 0.
std::optional<double> numberOf(const std::optional<JSONValue>& value) {
    if (!value) return std::nullopt;
    // The boolean is tried first, so the page may send a switch as true or as 1 with the same
    // result.
    if (auto flag = value->boolValue()) return *flag ? 1.0 : 0.0;
    return value->numberValue();
}

// What the page's value stores under a setting of each type: a number or boolean under a boolean
// key, a number's integer part under an integer key, a text under a text key; none stores nothing.
struct Stored {
    // Refers to the caller's value, so a Stored must not outlive it; the visit in set() uses it at
    // once.
    const std::optional<JSONValue>& value;
    std::optional<double> number;

    std::optional<Defaults::Value> operator()(const MacSettings::BoolKey*) const {
        if (!number) return std::nullopt;
        return *number != 0;
    }
    std::optional<Defaults::Value> operator()(const MacSettings::IntKey*) const {
        // A number past what an integer holds has no integer part to keep.
        const auto whole = number ? morvane::record::wholeNumber(*number) : std::nullopt;
        if (!whole) return std::nullopt;
        return *whole;
    }
    std::optional<Defaults::Value> operator()(const MacSettings::TextKey*) const {
        // A number is not turned into text: 30 under a text key stores nothing.
        const auto text = value ? value->stringValue() : std::nullopt;
        if (!text) return std::nullopt;
        return std::string(*text);
    }
};

JSONValue texts(const std::vector<std::string>& list) {
    JSONValue::Array array;
    for (const std::string& text : list) array.emplace_back(text);
    return array;
}

// By browser: what the shield's section shows beside a connected one.
JSONValue privateWindowSteps() {
    JSONObject steps;
    for (const auto& [browser, step] : ShieldSettings::privateWindowSteps()) steps.set(browser, step);
    return steps;
}

JSONValue sources(const std::function<std::vector<MacSettingsBridge::Source>()>& read) {
    JSONValue::Array array;
    if (read)
        for (const auto& source : read()) array.emplace_back(JSONObject{{"id", source.id}, {"title", source.title}});
    return array;
}

bool contains(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace

// Both members are emptied as they are used, so a second call does nothing. The monitor goes
// first, so that no further key reaches a recording whose waiter is about to wake.
void MacSettingsBridge::Recording::finish(KeyMonitor& keyMonitor) {
    if (monitor) keyMonitor.remove(*std::exchange(monitor, std::nullopt));
    if (continuation) std::exchange(continuation, std::nullopt)->complete();
}

MacSettingsBridge::MacSettingsBridge(Services services) : services_(std::move(services)) {}

// The monitor's handler holds this bridge's address, so it must be removed before the bridge goes.
MacSettingsBridge::~MacSettingsBridge() {
    // The waiting request is not resumed: it would resume into a bridge that is gone.
    if (recording_ && recording_->monitor) services_.monitor.remove(*recording_->monitor);
}

morvane::Task<JSONObject> MacSettingsBridge::handle(JSONObject message) {
    std::string id = text(message["id"]).value_or("");
    const bool idTooLong = id.size() > kMaxId;
    // An overlong id is emptied, and the operations must still tell it from an id left out:
    // removals skip it, addSite answers with an error, and addApp matches no empty id.
    if (idTooLong) id.clear();
    siteError_.reset();
    shortcutError_.reset();
    // A message without an "op" reads as "state"; one with an unknown "op" changes no setting but
    // still gets the state.
    const std::string op = text(message["op"]).value_or("state");
    const std::optional<std::string> name = text(message["name"]);

    // Only this operation reads sessionShortcuts_ afresh; replies to the others carry the list
    // last read.
    if (op == "state") {
        if (services_.effects.reloadSources) co_await services_.effects.reloadSources();
        if (services_.effects.availableShortcuts) sessionShortcuts_ = co_await services_.effects.availableShortcuts();
    } else if (op == "set") {
        if (auto key = text(message["key"])) co_await set(*key, message["value"]);
    } else if (op == "record") {
        // This wait lasts until the recording ends, so the reply comes late and other messages,
        // "cancelRecord" among them, can be handled in between.
        if (name && isHotKey(*name)) co_await record(*name);
    } else if (op == "cancelRecord") {
        finishRecording();
    } else if (op == "clearShortcut") {
        if (name && isHotKey(*name)) services_.hotKeys.removeCombination(*name);
    } else if (op == "addApps") {
        addApps(ShieldSettings::chooseApps(services_.chooser, services_.ownId));
    } else if (op == "addApp") {
        // Under the id the student was offered, which is the one installed.
        for (const ShieldSettings::SuggestedApp& app : ShieldSettings::suggestedApps())
            if (!id.empty() && std::find(app.ids.begin(), app.ids.end(), id) != app.ids.end()) {
                addApps({{id, app.name}});
                break;
            }
    } else if (op == "removeApp") {
        if (!idTooLong) removeApp(id);
    } else if (op == "addSite") {
        if (idTooLong)
            siteError_ = std::string("That doesn\u2019t look like a site. Try something like ") + kExampleSite + ".";
        else
            addSite(id);
    } else if (op == "removeSite") {
        if (!idTooLong) removeSite(id);
    } else if (op == "checkUpdates") {
        if (services_.effects.checkForUpdates) services_.effects.checkForUpdates();
    }
    co_return state();
}

// Stores first and runs the effect afterwards, so that an effect reading the defaults finds the
// new value. An unknown key, or a value that does not fit its key, returns before either step. key
// and value are the coroutine's own copies, as they must last through the wait for access.
morvane::Task<void> MacSettingsBridge::set(std::string key, std::optional<JSONValue> value) {
    Defaults& defaults = services_.defaults;
    const Effects& effects = services_.effects;
    const std::optional<double> number = numberOf(value);
    if (key == "pane") {
        const auto text = value ? value->stringValue() : std::nullopt;
        if (!text || !macSettingsPane(*text)) co_return;
        ShellDefaults::macSettingsPane.set(defaults, std::string(*text));
    } else if (key == "autoUpdates") {
        // This value is not written to the defaults here: setAutomaticChecks receives it, and only
        // while updates are enabled.
        if (!number || !updatesEnabled() || !effects.setAutomaticChecks) co_return;
        effects.setAutomaticChecks(*number != 0);
    } else if (const auto setting = MacSettings::key(key)) {
        // The setting's type picks the overload of Stored, so the type kept follows the key and
        // not what the page sent: true under an integer key is stored as 1.
        std::optional<Defaults::Value> stored = std::visit(Stored{value, number}, *setting);
        if (!stored) co_return;
        defaults.set(key, std::move(*stored));
    } else {
        co_return;
    }

    // Effects may be unset, so each is tested before its call. A key without a branch below, such
    // as "pane", is stored and runs nothing.
    auto run = [](const std::function<void()>& effect) {
        if (effect) effect();
    };
    if (key == MacSettings::calendarSync.name || key == MacSettings::remindersSync.name) {
        // Reading number unchecked relies on both sync settings being boolean keys: for those
        // Stored gives nothing without a number, and the method has already returned. Turning a
        // sync on asks for access, with true for the calendar and false for reminders, and the
        // reply waits for that to finish. Turning it off calls syncSoon.
        if (*number != 0) {
            if (effects.requestAccess) co_await effects.requestAccess(key == MacSettings::calendarSync.name);
        } else {
            run(effects.syncSoon);
        }
    } else if (key == MacSettings::calendarId.name || key == MacSettings::remindersListId.name) {
        run(effects.syncSoon);
    } else if (key == MacSettings::dockBadge.name) {
        run(effects.applyBadge);
    } else if (key == MacSettings::spotlight.name) {
        run(effects.updateSpotlight);
    } else if (key == MacSettings::dueNotifications.name || key == MacSettings::dueLeadMinutes.name ||
               key == MacSettings::untimedMinuteOfDay.name) {
        run(effects.rescheduleDue);
    } else if (key == MacSettings::classReminderMinutes.name) {
        run(effects.rescheduleClasses);
    }
}

bool MacSettingsBridge::updatesEnabled() const {
    return ShellDefaults::updatesOffered(services_.defaults, ShellDefaults::SiteOverride::text);
}

// Reads the settings anew for each reply. An unset effect gives an empty list, an empty text or
// false instead of a missing field, so the page finds the same fields each time.
JSONObject MacSettingsBridge::state() {
    const Defaults& defaults = services_.defaults;
    const Effects& effects = services_.effects;
    const std::vector<std::string> sites = ShellDefaults::shieldSites(defaults);
    std::vector<std::string> siteIdeas;
    for (const std::string& site : ShieldSettings::suggestedSites())
        if (!contains(sites, site)) siteIdeas.push_back(site);
    const std::optional<std::string> appleError = effects.appleError ? effects.appleError() : std::nullopt;
    const auto onWayland = [this](const char* sentence) { return services_.waylandSession ? sentence : ""; };

    return JSONObject{
        {"pane", ShellDefaults::macSettingsPane(defaults)},
        {"dockBadge", MacSettings::dockBadge(defaults)},
        {"spotlight", MacSettings::spotlight(defaults)},
        {"dueNotifications", MacSettings::dueNotifications(defaults)},
        {"dueLeadMinutes", MacSettings::dueLeadMinutes(defaults)},
        {"untimedMinuteOfDay", MacSettings::untimedMinuteOfDay(defaults)},
        {"classReminderMinutes", MacSettings::classReminderMinutes(defaults)},
        {"floatingTimerAutoShow", MacSettings::floatingTimerAutoShow(defaults)},
        {"floatingMusic", MacSettings::floatingMusic(defaults)},
        {"idleMinutes", MacSettings::idleMinutes(defaults)},
        {"lateMinutes", MacSettings::lateMinutes(defaults)},
        {"startShortcut", MacSettings::startShortcut(defaults)},
        {"endShortcut", MacSettings::endShortcut(defaults)},
        {"sessionShortcuts", texts(sessionShortcuts_)},
        {"shortcuts", hotKeyTexts()},
        {"shortcutsNote", services_.waylandSession
                              ? WaylandNotice::hotKeysSaying(WaylandNotice::keysOff(services_.hotKeys))
                              : std::string()},
        {"calendarSync", MacSettings::calendarSync(defaults)},
        {"calendarId", MacSettings::calendarId(defaults)},
        {"remindersSync", MacSettings::remindersSync(defaults)},
        {"remindersListId", MacSettings::remindersListId(defaults)},
        {"calendars", sources(effects.calendars)},
        {"reminderLists", sources(effects.reminderLists)},
        {"appleError", appleError.value_or("")},
        {"shieldOn", MacSettings::shieldOn(defaults)},
        {"shieldStrict", MacSettings::shieldStrict(defaults)},
        {"apps", shieldApps()},
        {"appIdeas", appIdeas()},
        {"sites", texts(sites)},
        {"siteIdeas", texts(siteIdeas)},
        {"siteError", siteError_.value_or("")},
        {"browsers", texts(effects.connectedBrowsers ? effects.connectedBrowsers() : std::vector<std::string>{})},
        {"privateWindows", privateWindowSteps()},
        {"shieldNote", onWayland(WaylandNotice::kShieldOff)},
        {"shortcutError", shortcutError_.value_or("")},
        {"updates", updates()},
    };
}

JSONValue MacSettingsBridge::hotKeyTexts() const {
    JSONObject texts;
    for (const HotKeyRow& hotKey : shortcuts) {
        // Where the desktop binds the keys, what it bound: it may have bound another, or none.
        if (const auto bound = services_.hotKeys.desktopTrigger(hotKey.name)) {
            texts.set(hotKey.name, *bound);
            continue;
        }
        const auto keys = services_.hotKeys.combination(hotKey.name);
        texts.set(hotKey.name, keys ? services_.hotKeys.displayText(*keys) : "");
    }
    return texts;
}

// "auto" is true only while updates are enabled, whatever automaticChecks says. The version reads
// like "2.1 (340)", with "?" for a part that is not known.
JSONValue MacSettingsBridge::updates() const {
    const Effects& effects = services_.effects;
    const bool enabled = updatesEnabled();
    return JSONObject{
        {"enabled", enabled},
        {"auto", enabled && effects.automaticChecks && effects.automaticChecks()},
        {"canCheck", effects.canCheck && effects.canCheck()},
        {"version", services_.shortVersion.value_or("?") + " (" + services_.buildNumber.value_or("?") + ")"},
    };
}

// Recording a hot key.

morvane::Task<void> MacSettingsBridge::record(std::string name) {
    // Ends an earlier recording first, so that its request wakes and gets its reply instead of
    // waiting for keys that now go to this one.
    finishRecording();
    // Keys pressed now are meant for another window (quick add, another program): a recording
    // would swallow them unseen and hold the hot keys off. It ends at once, with no change.
    if (!services_.monitor.pageInFront()) co_return;
    auto recording = std::make_shared<Recording>();
    recording_ = recording;
    // A combination already bound must not act while it is being pressed here.
    services_.hotKeys.setEnabled(false);
    recording->continuation.emplace();
    // A copy is awaited because finish() empties the member; copies share one event, so completing
    // the member's wakes this one.
    const morvane::OneShotEvent<> ended = *recording->continuation;
    // The handler keeps a weak pointer, so it does not prolong the recording's life; once the
    // recording is gone it lets events pass.
    recording->monitor = services_.monitor.install(
        [this, weak = std::weak_ptr<Recording>(recording), name](const KeyMonitor::Event& event) {
            const auto held = weak.lock();
            return held ? onEvent(*held, name, event) : KeyMonitor::Verdict::pass;
        });
    co_await ended;
    // A newer record() may have replaced recording_ during the wait, and the hot keys must then
    // stay off for it. If B is started while A is being recorded, A wakes, finds B here and leaves
    // both the pointer and the hot keys alone.
    if (recording_ == recording) {
        recording_.reset();
        services_.hotKeys.setEnabled(true);
    }
    // The reply to this request tells of this recording, even when another message cleared
    // the error meanwhile.
    shortcutError_ = recording->error;
}

// recording_ is left for record() to reset when it resumes, since that step also switches the hot
// keys back on. Until then a second call finds the recording already finished and changes nothing.
void MacSettingsBridge::finishRecording() {
    if (recording_) recording_->finish(services_.monitor);
}

// A page that is gone can send no "cancelRecord", and the hot keys would stay off while the
// recording waited.
void MacSettingsBridge::pageGone() {
    finishRecording();
}

// Handles one event of a running recording; the verdict says whether the event goes on to the
// page. name belongs to the handler that finish() removes, so use it before finish() and not
// after.
KeyMonitor::Verdict MacSettingsBridge::onEvent(Recording& recording, const std::string& name,
                                               const KeyMonitor::Event& event) {
    using Verdict = KeyMonitor::Verdict;
    if (event.kind != KeyMonitor::Event::Kind::key) {  // a click, or the page's window went to the background
        // A click ends the recording without a change and still reaches what was clicked.
        recording.finish(services_.monitor);
        return Verdict::pass;
    }
    const std::string& key = event.key.key;
    // Tested before the modifiers, so these keys clear the shortcut even with a modifier held and
    // cannot be recorded themselves. Escape below cannot be recorded either, but leaves the
    // shortcut as it was.
    if (key == "BackSpace" || key == "Delete" || key == "KP_Delete") {
        services_.hotKeys.removeCombination(name);
        recording.finish(services_.monitor);
        return Verdict::swallow;
    }
    if (key == "Escape") {
        recording.finish(services_.monitor);
        return Verdict::swallow;
    }
    // At least one of these must be held. A plain letter, or a key that combinationFrom() makes no
    // combination of, falls through to the beep, and the recording goes on for another try.
    constexpr unsigned kHeld = KeyCombination::command | KeyCombination::option | KeyCombination::super;
    if (event.key.modifiers & kHeld) {
        if (auto keys = services_.hotKeys.combinationFrom(event.key)) {
            if (auto message = conflict(*keys, name)) {
                recording.error = message;
                shortcutError_ = message;
                services_.beep.beep();
            } else {
                services_.hotKeys.setCombination(name, *keys);
            }
            recording.finish(services_.monitor);
            return Verdict::swallow;
        }
    }
    services_.beep.beep();
    return Verdict::swallow;
}

std::optional<std::string> MacSettingsBridge::conflict(const KeyCombination& keys, const std::string& name) const {
    const HotKeys& hotKeys = services_.hotKeys;
    const std::string display = hotKeys.displayText(keys);
    for (const HotKeyRow& hotKey : shortcuts) {
        // The hot key being recorded is passed over, so pressing its present keys again is no
        // clash.
        if (name == hotKey.name) continue;
        if (hotKeys.combination(hotKey.name) == keys)
            return display + " is already the shortcut for " + hotKey.title + ".";
    }
    // Menu items are compared by character, so keys without one, or an unset menuKeys, end the
    // check with no clash.
    const auto character = hotKeys.keyCharacter(keys);
    if (!character || !services_.menuKeys) return std::nullopt;
    const std::string wanted = morvane::text::toLower(*character);
    // Letter case and bits outside kAllModifiers do not count: a menu's "N" matches a pressed "n"
    // when the masked modifiers are equal.
    const unsigned modifiers = keys.modifiers & KeyCombination::kAllModifiers;
    for (const MenuKey& item : services_.menuKeys()) {
        if (!item.character || item.character->empty()) continue;
        if (morvane::text::toLower(*item.character) != wanted) continue;
        if ((item.modifiers & KeyCombination::kAllModifiers) != modifiers) continue;
        return display + " is already used by " +
               (item.title.empty() ? std::string("a menu command") : "\u201c" + item.title + "\u201d in the menu bar") +
               ".";
    }
    return std::nullopt;
}

// The shield's lists.

void MacSettingsBridge::addApps(const std::vector<DistractionShield::BlockedApp>& apps) {
    std::vector<DistractionShield::BlockedApp> list = DistractionShield::apps(services_.defaults);
    for (const auto& app : apps) {
        // An id already listed keeps its entry and name. The list grows inside the loop, so an id
        // given twice in apps is still added once.
        const bool known = std::any_of(list.begin(), list.end(),
                                       [&](const auto& blocked) { return blocked.bundleId == app.bundleId; });
        if (!known) list.push_back(app);
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return sortsBeforeForUser(a.name, b.name); });
    DistractionShield::setApps(services_.defaults, list);
}

void MacSettingsBridge::removeApp(const std::string& bundleId) {
    std::vector<DistractionShield::BlockedApp> list = DistractionShield::apps(services_.defaults);
    std::erase_if(list, [&](const auto& app) { return app.bundleId == bundleId; });
    DistractionShield::setApps(services_.defaults, list);
}

void MacSettingsBridge::addSite(const std::string& typed) {
    // The list holds what domain() gives and not the typed text, so two spellings with the same
    // domain make one entry.
    const std::optional<std::string> domain = DistractionShield::domain(typed);
    if (!domain) {
        // Only spaces and tabs count as nothing typed.
        if (typed.find_first_not_of(" \t") != std::string::npos)
            siteError_ = std::string("That doesn\u2019t look like a site. Try something like ") + kExampleSite + ".";
        return;
    }
    std::vector<std::string> sites = ShellDefaults::shieldSites(services_.defaults);
    if (contains(sites, *domain)) return;
    sites.push_back(*domain);
    std::sort(sites.begin(), sites.end());  // byte order of UTF-8 is code-point order
    ShellDefaults::shieldSites.set(services_.defaults, sites);
}

// Compared byte for byte, without a pass through domain(), so the page must send the site as
// state() listed it.
void MacSettingsBridge::removeSite(const std::string& site) {
    std::vector<std::string> sites = ShellDefaults::shieldSites(services_.defaults);
    std::erase(sites, site);
    ShellDefaults::shieldSites.set(services_.defaults, sites);
}

JSONValue MacSettingsBridge::shieldApps() {
    JSONValue::Array array;
    for (const auto& app : DistractionShield::apps(services_.defaults))
        array.emplace_back(JSONObject{{"bundleId", app.bundleId}, {"name", app.name}, {"icon", icon(app.bundleId)}});
    return array;
}

JSONValue MacSettingsBridge::appIdeas() const {
    const auto blocked = DistractionShield::apps(services_.defaults);
    JSONValue::Array array;
    for (const ShieldSettings::SuggestedApp& app : ShieldSettings::suggestedApps()) {
        // An app may go by several ids, and one of them being blocked is enough to drop the idea.
        const bool isBlocked = std::any_of(blocked.begin(), blocked.end(), [&](const auto& other) {
            return std::find(app.ids.begin(), app.ids.end(), other.bundleId) != app.ids.end();
        });
        if (isBlocked) continue;
        if (const auto idea = ShieldSettings::offered(app, services_.catalog))
            array.emplace_back(JSONObject{{"bundleId", idea->bundleId}, {"name", idea->name}});
    }
    return array;
}

// Gives a data URL the page can show directly, or an empty text when there is no icon. Found icons
// are cached by id, because state() asks for each blocked app's icon in every reply. A missing one
// is not cached, so it is looked up again next time and can still appear later.
std::string MacSettingsBridge::icon(const std::string& bundleId) {
    if (const auto cached = icons_.find(bundleId); cached != icons_.end()) return cached->second;
    const std::optional<std::string> png = services_.catalog.iconPNG(bundleId, 36);
    if (!png || png->empty()) return "";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(png->data());
    std::string text = "data:image/png;base64," + morvane::PlannerCrypto::base64(std::span(bytes, png->size()));
    icons_.emplace(bundleId, text);
    return text;
}

}  // namespace talvor
