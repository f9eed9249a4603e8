#pragma once

// Settings/: the settings page's side of the program, in this header alone.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/Features/FocusGuard/DistractionShield.h"
#include "App/Services/HotKeyTable.h"
#include "Morvane/JSON/JSONObject.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Runtime/OneShotEvent.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/AppCatalog.h"
#include "Platform/Defaults.h"
#include "Platform/HotKeys.h"
#include "Platform/KeyMonitor.h"
#include "Platform/SystemBeep.h"

namespace talvor {

// Serves the settings page's "macSettings" messages: each performs one operation and is
// answered with the whole settings state, built after the operation (and any wait in it)
// ended. Records the four global hot keys from key presses, and edits the shield's blocked
// applications and sites. Main loop only.
class MacSettingsBridge {
public:
    struct Source {
        std::string id, title;
    };
    // What a setting changes elsewhere, and what the state shows of other features. Each may
    // be left empty: the effect is then skipped and the state shows the empty value.
    struct Effects {
        // The calendar mirror; its sources are reloaded once the store can answer.
        std::function<morvane::Task<void>()> reloadSources;
        std::function<void()> syncSoon;
        std::function<morvane::Task<void>(bool calendar)> requestAccess;
        std::function<std::vector<Source>()> calendars, reminderLists;
        std::function<std::optional<std::string>()> appleError;
        // The names of the student's session scripts.
        std::function<morvane::Task<std::vector<std::string>>()> availableShortcuts;
        std::function<void()> applyBadge, updateSpotlight, rescheduleDue, rescheduleClasses;
        // The software updater.
        std::function<bool()> canCheck, automaticChecks;
        std::function<void(bool on)> setAutomaticChecks;
        // Brings the program forward, then the updater's own check.
        std::function<void()> checkForUpdates;
        // The browsers whose extension is connected ("chromium", "firefox"), for the shield's
        // section.
        std::function<std::vector<std::string>()> connectedBrowsers;

        // The names of those left empty: a program leaves none.
        [[nodiscard]] std::vector<std::string> unset() const {
            std::vector<std::string> names;
            for (const auto& [set, name] :
                 {std::pair{bool(reloadSources), "reloadSources"}, std::pair{bool(syncSoon), "syncSoon"},
                  std::pair{bool(requestAccess), "requestAccess"}, std::pair{bool(calendars), "calendars"},
                  std::pair{bool(reminderLists), "reminderLists"}, std::pair{bool(appleError), "appleError"},
                  std::pair{bool(availableShortcuts), "availableShortcuts"}, std::pair{bool(applyBadge), "applyBadge"},
                  std::pair{bool(updateSpotlight), "updateSpotlight"}, std::pair{bool(rescheduleDue), "rescheduleDue"},
                  std::pair{bool(rescheduleClasses), "rescheduleClasses"}, std::pair{bool(canCheck), "canCheck"},
                  std::pair{bool(automaticChecks), "automaticChecks"},
                  std::pair{bool(setAutomaticChecks), "setAutomaticChecks"},
                  std::pair{bool(checkForUpdates), "checkForUpdates"},
                  std::pair{bool(connectedBrowsers), "connectedBrowsers"}})
                if (!set) names.push_back(name);
            return names;
        }
    };
    struct Services {
        Defaults& defaults;
        HotKeys& hotKeys;
        KeyMonitor& monitor;
        SystemBeep& beep;
        AppCatalog& catalog;
        AppChooser& chooser;
        // The program's own application identifier, which the shield never blocks.
        std::string ownId;
        // The keys of the program's menus, depth first, each item before its submenu.
        std::function<std::vector<MenuKey>()> menuKeys;
        // The program's version and build number, when the build gave them.
        std::optional<std::string> shortVersion, buildNumber;
        Effects effects;
        // A Wayland session: the shield's hold on other apps is off, and so are the hot keys unless
        // the desktop binds them (`HotKeys::boundByDesktop`); their sections say so.
        bool waylandSession = false;
    };

    // The four global hot keys, in this order, each with its title for the conflict messages.
    static constexpr const std::array<HotKeyRow, 4>& shortcuts = hotKeyTable::all;

    // One recording under way: its monitor until removed, its waiting request until resumed,
    // and the conflict message it ended with.
    struct Recording {
        std::optional<KeyMonitor::Token> monitor;
        std::optional<morvane::OneShotEvent<>> continuation;
        std::optional<std::string> error;

        // Removes the monitor and resumes the request; a second call does nothing.
        void finish(KeyMonitor& monitor);
    };

    explicit MacSettingsBridge(Services services);
    ~MacSettingsBridge();
    MacSettingsBridge(const MacSettingsBridge&) = delete;
    MacSettingsBridge& operator=(const MacSettingsBridge&) = delete;

    // Performs the message and answers with the state; never fails.
    morvane::Task<morvane::JSONObject> handle(morvane::JSONObject message);
    // The 35 members the page shows.
    [[nodiscard]] morvane::JSONObject state();
    // Writes one setting the page may write, then its effect.
    morvane::Task<void> set(std::string key, std::optional<morvane::JSONValue> value);

    // Records the next combination pressed for `name`; returns when the recording ended. It lasts
    // while the page's window has the keyboard focus: asked for without it, it ends at once.
    morvane::Task<void> record(std::string name);
    // The message for a combination already used elsewhere, or none when it is free.
    [[nodiscard]] std::optional<std::string> conflict(const KeyCombination& keys, const std::string& name) const;
    // The page was replaced or its process ended: a recording it started can no longer answer.
    void pageGone();
    [[nodiscard]] bool recording() const { return recording_ != nullptr; }

    // Merges applications into the blocked list, sorted by name for the student's language.
    void addApps(const std::vector<DistractionShield::BlockedApp>& apps);
    // "data:image/png;base64,…", or the empty text when the application has no icon to draw.
    [[nodiscard]] std::string icon(const std::string& bundleId);

    static constexpr const char* kExampleSite = "youtube.com";

private:
    KeyMonitor::Verdict onEvent(Recording& recording, const std::string& name, const KeyMonitor::Event& event);
    void finishRecording();
    void addSite(const std::string& typed);
    void removeApp(const std::string& bundleId);
    void removeSite(const std::string& site);
    [[nodiscard]] bool updatesEnabled() const;
    [[nodiscard]] morvane::JSONValue hotKeyTexts() const;
    [[nodiscard]] morvane::JSONValue shieldApps();
    [[nodiscard]] morvane::JSONValue appIdeas() const;
    [[nodiscard]] morvane::JSONValue updates() const;

    Services services_;
    std::vector<std::string> sessionShortcuts_;
    std::optional<std::string> siteError_, shortcutError_;
    std::shared_ptr<Recording> recording_;
    std::map<std::string, std::string> icons_;
};

// Each effect is a function of the same size: a new one must join `Effects::unset`.
static_assert(sizeof(MacSettingsBridge::Effects) == 16 * sizeof(std::function<void()>));

}  // namespace talvor
