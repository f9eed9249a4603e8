/*
 * Maps a window to a desktop-file id by trying one kind of evidence after another and returning at
 * the first match.
 */
#include "Platform/WindowApplication.h"

#include <algorithm>

#include "Morvane/JSON/ASCII.h"

namespace talvor {

namespace {

// Longer than a desktop-file id or a program's file name may be: such a text names nothing.
constexpr std::size_t kLongestName = 255;

bool usable(std::string_view name) {
    return !name.empty() && name.size() <= kLongestName;
}

}  // namespace

std::optional<std::string> windowApplication(const WindowFacts& window, const std::vector<DesktopEntryFacts>& entries,
                                             std::string_view ownId) {
    if (window.ownProcess) return std::string(ownId);
    if (usable(window.gtkApplicationId)) return window.gtkApplicationId;
    if (usable(window.flatpakId)) return window.flatpakId;
    // The class is tried against all entries before the instance name. An empty class must be
    // skipped, or it would equal the empty startupWMClass of an entry that names none.
    for (const std::string* windowClass : {&window.className, &window.instanceName}) {
        if (!usable(*windowClass)) continue;
        for (const DesktopEntryFacts& entry : entries)
            if (entry.startupWMClass == *windowClass) return entry.id;
    }
    // Entries that declare a window class are left out here: they match by that class above or not
    // at all.
    for (const std::string* name : {&window.className, &window.instanceName, &window.executable}) {
        if (!usable(*name)) continue;
        for (const DesktopEntryFacts& entry : entries)
            if (entry.startupWMClass.empty() && morvane::ascii::equalsCaseless(entry.executable, *name))
                return entry.id;
    }
    return std::nullopt;
}

}  // namespace talvor
