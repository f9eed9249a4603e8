/*
 * Tells the student what a Wayland session changes, first as a short notification and then, on
 * request, as a window with the whole text. `started` posts the notification once and records that
 * in the preferences. `showText` composes the text from the state that `started` and `hotKeysOff`
 * left, so it can be opened again at any time and reflects the latest report on the hot keys.
 */
#include "App/Features/Notifications/WaylandNotice.h"

#include <algorithm>

#include "App/Services/HotKeyTable.h"
#include "App/Services/ShellDefaults.h"
#include "Morvane/Runtime/Task.h"

namespace talvor {

namespace {

// What a desktop shortcut runs in place of each hot key; "" for the one without a command.
struct KeyCommand {
    const HotKeyRow& row;
    const char* runs;
};
// The sentence lists titles and commands in this order, not in the order of the names passed in.
constexpr KeyCommand kKeyCommands[] = {
    {hotKeyTable::quickAdd, "\"talvor-planner talvorplanner://add\" for quick add"},
    {hotKeyTable::quickAddSelection, ""},
    {hotKeyTable::timerToggle,
     "\"talvor-planner talvorplanner://timer/on\" or \"talvor-planner talvorplanner://timer/off\" to start or pause "
     "the timer"},
    {hotKeyTable::runningLate, "\"talvor-planner talvorplanner://late\" for running late"},
};

}  // namespace

std::vector<std::string> WaylandNotice::allKeys() {
    std::vector<std::string> names;
    for (const HotKeyRow& row : hotKeyTable::all) names.emplace_back(row.name);
    return names;
}

std::vector<std::string> WaylandNotice::keysOff(const HotKeys& keys) {
    std::vector<std::string> off;
    // A hot key without a combination isn't listed, since there is nothing the desktop failed to
    // bind.
    for (const HotKeyRow& row : hotKeyTable::all)
        if (keys.combination(row.name) && !keys.desktopBound(row.name)) off.emplace_back(row.name);
    return off;
}

std::string WaylandNotice::hotKeysSaying(const std::vector<std::string>& off) {
    if (off.empty()) return "";
    // Compares counts only, so `off` must hold each name once.
    if (off.size() >= hotKeyTable::all.size()) return kHotKeysOff;
    std::string titles, commands, noCommand;
    std::size_t commandCount = 0;
    for (const KeyCommand& key : kKeyCommands) {
        if (std::find(off.begin(), off.end(), key.row.name) == off.end()) continue;
        titles += (titles.empty() ? "" : ", ") + std::string(key.row.title);
        // The key's title is still listed as not working; only its command is left out, and the
        // closing sentence says so.
        if (*key.runs == '\0') {
            noCommand = " Adding highlighted text has no command.";
            continue;
        }
        // With quick add and running late off, the two commands are joined by ", or "; a single
        // one stands alone.
        commands += (commandCount++ == 0 ? "" : ", or ") + std::string(key.runs);
    }
    std::string said = "These hot keys don't work on this desktop session: " + titles + ".";
    if (!commands.empty()) said += " In the desktop's keyboard settings, add a shortcut that runs " + commands + ".";
    return said + noCommand;
}

void WaylandNotice::started(bool waylandSession, bool windowsOnXWayland) {
    // Kept before the early return, because `showText` needs it on later starts too, when no
    // notification is posted.
    windowsOnXWayland_ = windowsOnXWayland;
    if (!waylandSession || ShellDefaults::waylandNoticeShown(defaults_)) return;
    // Recorded before the posting is started, so the notice counts as said whatever becomes of it.
    ShellDefaults::waylandNoticeShown.set(defaults_, true);
    morvane::spawn(centre_.add({kIdentifier, {kNoticeTitle, "", kNoticeLine, false, kCategory, {}}, {}}));
}

void WaylandNotice::showText() {
    if (shown_) return;
    // The text is composed now and handed over by value; a change to the hot keys while the window
    // is up appears at the next opening.
    morvane::spawn(showing(body(windowsOnXWayland_, hotKeysSaying(keysOff_)), alive_));
}

morvane::Task<void> WaylandNotice::showing(std::string text, std::weak_ptr<int> alive) {
    shown_ = true;
    Dialogs::Alert alert;
    alert.message = kTitle;
    alert.buttons = {"OK"};
    alert.detail = std::move(text);
    alert.title = kWindowTitle;
    co_await dialogs_.alert(std::move(alert));
    // This object may be gone by the time the student answers. The weak pointer has then expired,
    // and `shown_` must not be touched.
    if (!alive.expired()) shown_ = false;
}

std::string WaylandNotice::body(bool windowsOnXWayland, const std::string& hotKeys) {
    std::string said = std::string(kShieldOff) + " " + kIdleFromDesktop;
    if (!hotKeys.empty()) said += " " + hotKeys;
    // Under XWayland the windows keep their places, so this sentence would be untrue there.
    if (!windowsOnXWayland) said += std::string(" ") + kWindowsLoose;
    return said;
}

}  // namespace talvor
