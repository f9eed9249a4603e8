#pragma once

#include <array>
#include <variant>

#include "Platform/DefaultsKey.h"

namespace talvor {

// The shell's own preferences, each declared once with its name, type and default
// (`DefaultsKey.h`), and read and written only through these keys. The settings page writes
// none of them: its keys are `MacSettings` (the pane it remembers goes under "macSettingsPane"
// only through the bridge's own "pane", a pane by name). Kept by their owners instead: the
// updater's automatic checks (`HeadlessUpdater::kAutomaticChecks`), the hot keys' "hotKey." and a
// hot key's name (`keptHotKeys`, Platform/HotKeys.h).
namespace ShellDefaults {

// The planner's site in place of the production one; while it holds a text, snapshots reach
// only the Focus mode and updates are offered only with "updateTest".
inline constexpr OptionalTextKey plannerURL{"plannerURL"};
inline constexpr BoolKey updateTest{"updateTest", false};
// Read two ways: the program's presence in the launcher takes a stored number for its truth
// (`Numbers::nonZero`), the top bar panel's switch a boolean alone (`Numbers::none`).
inline constexpr BoolKey showInDock{"showInDock", true};
inline constexpr BoolKey showWelcome{"showWelcome", false};
inline constexpr BoolKey welcomeSeen{"welcomeSeen", false};
inline constexpr BoolKey floatingTimerOpen{"floatingTimerOpen", false};
// The notice of what a Wayland session takes away was shown, once for good.
inline constexpr BoolKey waylandNoticeShown{"waylandNoticeShown", false};
// The floating timer's origin, JSON text of an object with two numbers "x" and "y".
inline constexpr OptionalTextKey floatingTimerOrigin{"TalvorPlannerFloatingTimer"};
// The settings pane open last, as stored (the bridge stores only a pane's name).
inline constexpr TextKey macSettingsPane{"macSettingsPane", "general"};
// Bare lower-case domains, in the order they are matched.
inline constexpr TextListKey shieldSites{"shieldSites"};
// The UTF-8 text of a JSON array, read and written only through `DistractionShield::apps`.
inline constexpr DataKey shieldApps{"shieldApps"};
inline constexpr BoolKey focusFilterShowToday{"focusFilterShowToday", false};
inline constexpr BoolKey focusFilterStartSession{"focusFilterStartSession", false};

using Key = std::variant<const BoolKey*, const TextKey*, const OptionalTextKey*, const TextListKey*, const DataKey*>;
inline constexpr std::array<Key, 12> kKeys{
    &plannerURL,          &updateTest,      &showInDock,  &showWelcome, &welcomeSeen,          &floatingTimerOpen,
    &floatingTimerOrigin, &macSettingsPane, &shieldSites, &shieldApps,  &focusFilterShowToday, &focusFilterStartSession,
};

// Whether "plannerURL" holds a text: the site is overridden.
[[nodiscard]] bool siteOverridden(const Defaults& defaults);

// What counts as the site's override where the program asks whether it offers updates: a text
// under "plannerURL" (the updater's start, the settings page's "enabled"), or any value stored
// there (the top bar panel's Options menu, read at each drawing).
enum class SiteOverride { text, anyValue };

// Updates are offered without the site's override, or with "updateTest" true.
[[nodiscard]] bool updatesOffered(const Defaults& defaults, SiteOverride counted);

}  // namespace ShellDefaults

}  // namespace talvor
