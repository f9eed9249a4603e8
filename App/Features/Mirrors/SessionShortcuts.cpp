/*
 * Compares each signed-in snapshot's timer with the one before and spawns the tool when a focus
 * run starts or ends. Listing the scripts is separate: it awaits the same tool, then splits and
 * sorts its output.
 */
#include "App/Features/Mirrors/SessionShortcuts.h"

#include <algorithm>

#include "App/Services/MacSettings.h"
#include "App/Services/UserOrder.h"
#include "Morvane/JSON/Text.h"

namespace talvor {

void SessionShortcuts::update(const SnapshotFacts& facts) {
    const std::optional<PlannerSnapshot>& snapshot = facts.snapshot();
    // Returning here keeps the last state, so the next signed-in snapshot is compared with the one
    // before the sign-out.
    if (!snapshot || !snapshot->signedIn) return;
    const std::string state = snapshot->timer.state;
    const std::string kind = snapshot->timer.kind;
    if (lastState_ && *lastState_ != state) {
        if (*lastState_ == "ready") {
            if (state == "running" && kind != "break") run(MacSettings::startShortcut(services_.defaults));
        } else if (state == "ready" && (!lastKind_ || *lastKind_ != "break")) {
            // The kind judged is the previous snapshot's: "running" with a focus kind, then
            // "ready" with "break", still runs the end script.
            run(MacSettings::endShortcut(services_.defaults));
        }
    }
    lastState_ = state;
    lastKind_ = kind;
}

void SessionShortcuts::run(const std::string& name) {
    if (name.empty()) return;
    // Not awaited: the tool hands the script off and returns; what it says is not read.
    morvane::spawn(services_.processes.run({services_.tool.string(), "run", name}));
}

void SessionShortcuts::sortNames(std::vector<std::string>& names) {
    std::stable_sort(names.begin(), names.end(), sortsBeforeForUser);
}

morvane::Task<std::vector<std::string>> SessionShortcuts::availableShortcuts() {
    std::vector<std::string> command{services_.tool.string(), "list"};
    const auto result = co_await services_.processes.run(std::move(command));
    std::vector<std::string> names;
    if (!result) co_return names;
    const std::string text = morvane::text::decodeUTF8(result->output);
    // For "a\n\nb" the start goes 0, 2, 3, 5: the empty line at 2 is skipped, and 5 is past the
    // size of 4.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    sortNames(names);
    co_return names;
}

}  // namespace talvor
