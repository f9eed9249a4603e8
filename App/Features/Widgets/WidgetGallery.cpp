/*
 * Offers each widget kind as a menu entry that adds or removes it, by running the widgets command
 * in a process of its own. The stored preferences decide what is shown: entries_ is the last
 * reading of them, and refresh reads again, then calls the observers if something changed. A
 * choice goes from choose to run, which checks the preferences afresh, waits for the command and
 * refreshes. Preference files set aside as unreadable are reported once each.
 */
#include "App/Features/Widgets/WidgetGallery.h"

#include <algorithm>
#include <optional>

#include "Platform/FileDefaults.h"
#include "Widget/PlannerWidgets.h"
#include "Widget/WidgetPreferences.h"
#include "Widget/WidgetsCommandLine.h"

namespace talvor {

namespace {

// The pointer leads into the given vector and is good only until that vector is changed or
// replaced.
const WidgetGallery::Entry* findEntry(const std::vector<WidgetGallery::Entry>& entries, std::string_view kind) {
    const auto found = std::ranges::find(entries, kind, &WidgetGallery::Entry::kind);
    return found == entries.end() ? nullptr : &*found;
}

}  // namespace

// The files already set aside are noted before read, so that only one that appears during or after
// it is reported. This relies on toldAside_ being declared before entries_, as members are
// initialised in that order.
WidgetGallery::WidgetGallery(Services services)
    : services_(std::move(services)), toldAside_(keptAside()), entries_(read()) {
    tellSetAside();
}

// Counts up from 1 and stops at the first name not in use, so a file numbered past a gap is not
// found.
std::set<std::filesystem::path> WidgetGallery::keptAside() const {
    std::set<std::filesystem::path> kept;
    for (int n = 1;; ++n) {
        std::filesystem::path aside = FileDefaults::setAsideName(services_.preferences, n);
        if (!services_.files.exists(aside)) return kept;
        kept.insert(std::move(aside));
    }
}

void WidgetGallery::tellSetAside() {
    for (const std::filesystem::path& kept : keptAside()) {
        if (!toldAside_.insert(kept).second) continue;
        if (services_.askHost) services_.askHost();
        if (!services_.tell) continue;
        services_.tell(kSetAsideTitle,
                       "The widget list could not be read, so it starts again from the widgets on the "
                       "desktop. The old list is kept as " +
                           kept.string() + ".");
    }
}

std::vector<WidgetGallery::Entry> WidgetGallery::read() const {
    const std::vector<ShownWidget> shown =
        WidgetPreferences::read(services_.files, services_.preferences, services_.loop, services_.log);
    std::vector<Entry> out;
    for (const std::string_view kind : PlannerWidgets::kinds(false)) {
        const bool on = std::any_of(shown.begin(), shown.end(), [&](const ShownWidget& w) { return w.kind == kind; });
        out.push_back({std::string(kind), on});
    }
    return out;
}

std::string WidgetGallery::title(std::string_view kind) const {
    const Entry* found = findEntry(entries_, kind);
    if (!found) return "";
    return std::string(found->shown ? "Remove " : "Add ") + std::string(PlannerWidgets::displayName(kind));
}

MenuItem WidgetGallery::menuItem() {
    MenuItem item{PlannerWidgets::kGalleryTitle, true, false, nullptr};
    for (const Entry& entry : entries_)
        item.submenu.push_back({title(entry.kind), true, false, [this, kind = entry.kind] { choose(kind); }});
    return item;
}

void WidgetGallery::choose(std::string_view kind) {
    const Entry* found = findEntry(entries_, kind);
    // running_ holds the kinds whose command is under way: a second choice of the same kind is
    // dropped until the first has ended, while other kinds may run beside it.
    if (!found || running_.contains(found->kind)) return;
    running_.insert(found->kind);
    // On a later turn: the menu that told of the choice may be rebuilt then.
    morvane::spawn(run(alive_, found->kind, !found->shown));
}

morvane::Task<void> WidgetGallery::run(std::weak_ptr<bool> alive, std::string kind, bool add) {
    if (!alive.lock()) co_return;
    // The preferences may have changed since the menu was built, so the choice is checked against
    // a new reading, not against entries_.
    const std::vector<Entry> now = read();
    const Entry* fresh = findEntry(now, kind);
    // Adding a widget shown already would set its family back to its first.
    if (!fresh || fresh->shown == add) {
        running_.erase(kind);
        refresh();
        co_return;
    }
    std::vector<std::string> command = WidgetsCommandLine::command(services_.program, add, kind);
    std::string line;
    for (const std::string& word : command) line += (line.empty() ? "" : " ") + word;
    const std::optional<int> status = co_await services_.processes.runSharingOutput(std::move(command));
    // The gallery may have been destroyed while the command ran, so no member may be touched
    // before this check.
    if (!alive.lock()) co_return;
    // Released whether the command succeeded or not, or the kind could not be chosen again.
    running_.erase(kind);
    if (services_.log && !status) services_.log(line + " did not run to its end");
    if (services_.log && status && *status != 0) services_.log(line + " failed with status " + std::to_string(*status));
    refresh();
}

void WidgetGallery::refresh() {
    std::vector<Entry> now = read();
    // Comes after read, which may be what set a file aside, and before the comparison, so that the
    // user is told even when the entries stay the same.
    tellSetAside();
    const bool same = std::equal(now.begin(), now.end(), entries_.begin(), entries_.end(),
                                 [](const Entry& a, const Entry& b) { return a.kind == b.kind && a.shown == b.shown; });
    if (same) return;
    entries_ = std::move(now);
    // A copy: an observer may add another.
    const auto observers = observers_;
    for (const auto& observer : observers) observer();
}

void WidgetGallery::observe(std::function<void()> changed) {
    observers_.push_back(std::move(changed));
}

}  // namespace talvor
