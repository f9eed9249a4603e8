/*
 * Stores the list of placed widgets as a JSON array in a preferences file and finds room for new
 * ones. Writers go through change(), which takes a lock, opens the file, hands the callback a
 * WidgetPreferences over it and saves before the lock is released. Inside the callback, add(),
 * remove() and moved() work alike: widgets() parses the stored array into a list, the list is
 * edited, and save() replaces the whole array. An entry that widgets() skips is therefore gone
 * from the file after the next save.
 */
#include "Widget/WidgetPreferences.h"

#include <algorithm>
#include <cmath>

#include "Morvane/JSON/ASCII.h"
#include "Platform/FileDefaults.h"
#include "Platform/FileLock.h"
#include "Widget/PlannerWidgets.h"
#include "Widget/WidgetLayout.h"

namespace talvor {
namespace {

constexpr std::string_view kKey = "widgets";
constexpr double kFirstPlace = 24, kGap = 16;

// Drops just these three separators and lowers the rest, so "Study-Timer" and "study_timer" both
// become "studytimer".
std::string folded(std::string_view name) {
    std::string out;
    for (const char c : name)
        if (c != ' ' && c != '-' && c != '_') out += morvane::ascii::toLower(c);
    return out;
}

// Starts from 24, so an empty list gives (24, 24) and a widget above the top edge cannot pull the
// place up. A widget at y 24 that is 150 high gives 24 + 150 + 16 = 190.
std::pair<double, double> belowTheLowest(const std::vector<ShownWidget>& placed) {
    double y = kFirstPlace;
    for (const ShownWidget& widget : placed) y = std::max(y, widget.y + familySize(widget.family).height + kGap);
    return {kFirstPlace, y};
}

// The places worth trying are the area's top left and the spots just right of and just below
// each widget placed; tried column by column, left to right, each from the top down.
std::pair<double, double> firstPlace(const std::vector<ShownWidget>& placed, WidgetFamily family,
                                     const WidgetPreferences::Area& area) {
    const WidgetSize size = familySize(family);
    std::vector<double> xs{area.x + kFirstPlace}, ys{area.y + kFirstPlace};
    for (const ShownWidget& widget : placed) {
        const WidgetSize other = familySize(widget.family);
        // Beside a widget at x 24 that is 150 wide, the next column starts at 24 + 150 + 16 = 190.
        xs.push_back(widget.x + other.width + kGap);
        ys.push_back(widget.y + other.height + kGap);
    }
    // The widgets come in list order, not by position; unsorted, the first spot that fits could
    // lie in a farther column.
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    const auto fits = [&](double x, double y) {
        // The same margin on every side of the area.
        if (x < area.x + kFirstPlace || y < area.y + kFirstPlace) return false;
        if (x + size.width > area.x + area.width - kFirstPlace) return false;
        if (y + size.height > area.y + area.height - kFirstPlace) return false;
        // Two widgets clash when they overlap both across and down, with the gap counted in. The
        // comparisons are strict, so a spot exactly 16 points away passes: 190 < 190 is false.
        return std::none_of(placed.begin(), placed.end(), [&](const ShownWidget& widget) {
            const WidgetSize other = familySize(widget.family);
            return x < widget.x + other.width + kGap && widget.x < x + size.width + kGap &&
                   y < widget.y + other.height + kGap && widget.y < y + size.height + kGap;
        });
    };
    for (const double x : xs)
        for (const double y : ys)
            if (fits(x, y)) return {x, y};
    return {area.x + kFirstPlace, area.y + kFirstPlace};
}

}  // namespace

std::optional<WidgetFamily> WidgetPreferences::family(std::string_view name) {
    if (name == "small") return WidgetFamily::systemSmall;
    if (name == "medium") return WidgetFamily::systemMedium;
    if (name == "large") return WidgetFamily::systemLarge;
    return std::nullopt;
}

// Extra large is stored as large and an unknown family as small, so family() can read back
// whatever is written here.
std::string WidgetPreferences::familyName(WidgetFamily family) {
    switch (family) {
        case WidgetFamily::systemMedium:
            return "medium";
        case WidgetFamily::systemLarge:
        case WidgetFamily::systemExtraLarge:
            return "large";
        case WidgetFamily::systemSmall:
        case WidgetFamily::other:
            break;
    }
    return "small";
}

// Both sides are folded, but the kind's own spelling is returned: add(), remove() and moved()
// compare kinds exactly.
std::optional<std::string> WidgetPreferences::kind(std::string_view name) {
    for (const std::string_view kind : PlannerWidgets::kinds(false))
        if (folded(kind) == folded(name)) return std::string(kind);
    return std::nullopt;
}

// widgets() skips an entry whose family is not listed here, so taking a family out also hides the
// widgets stored with it.
std::vector<WidgetFamily> WidgetPreferences::families(std::string_view kind) {
    using F = WidgetFamily;
    if (kind == PlannerWidgets::kDueToday) return {F::systemMedium, F::systemSmall, F::systemLarge};
    if (kind == PlannerWidgets::kSchedule) return {F::systemMedium, F::systemSmall, F::systemLarge};
    return {F::systemSmall, F::systemMedium};
}

std::error_code WidgetPreferences::change(Files& files, const std::filesystem::path& file, morvane::MainLoop& loop,
                                          const Log& log, const std::function<void(WidgetPreferences&)>& change,
                                          std::chrono::milliseconds wait, const std::atomic<bool>* stop) {
    std::filesystem::path lockFile = file;
    lockFile += ".lock";
    std::error_code error;
    // Held until the function returns, so that opening the file, changing it and saving it all
    // happen under the lock.
    const std::optional<FileLock> lock = FileLock::acquire(lockFile, wait, error, stop);
    if (!lock) return error;
    // Calling an empty std::function throws, so a missing log is replaced by one that does
    // nothing.
    FileDefaults defaults(files, file, loop, log ? log : Log([](const std::string&) {}));
    WidgetPreferences preferences(defaults);
    change(preferences);
    // Writes now, while the lock is held; a write left to the loop could come after its release.
    defaults.save();
    return {};
}

std::string WidgetPreferences::notChanged(const std::filesystem::path& file, std::error_code error) {
    if (error == std::errc::timed_out) return "another writer kept " + file.string() + " locked: nothing was changed";
    return "could not lock " + file.string() + " (" + error.message() + "): nothing was changed";
}

// Goes beside the config folder, not into it: "/a/planner" gives "/a/talvor-widgets/widgets.json".
// With a trailing slash, parent_path() would drop only the slash.
std::filesystem::path WidgetPreferences::file(const Folders& folders) {
    return folders.config.parent_path() / "talvor-widgets" / "widgets.json";
}

// Looks at the file's existence alone, so a file whose list has become empty still counts.
bool WidgetPreferences::anySetUp(const Files& files, const Folders& folders) {
    return files.exists(file(folders));
}

std::vector<ShownWidget> WidgetPreferences::read(Files& files, const std::filesystem::path& file,
                                                 morvane::MainLoop& loop, const Log& log) {
    FileDefaults defaults(files, file, loop, log ? log : Log([](const std::string&) {}));
    return WidgetPreferences(defaults).widgets();
}

std::vector<ShownWidget> WidgetPreferences::widgets() const {
    std::vector<ShownWidget> out;
    const auto value = defaults_.value(kKey);
    // Points into `value`, which has to outlive the loop below. A missing key, or a value that is
    // not an array, gives an empty list.
    const auto* list = value ? std::get_if<morvane::JSONValue::Array>(&*value) : nullptr;
    if (!list) return out;
    for (const morvane::JSONValue& element : *list) {
        const auto kindText = element["kind"] ? element["kind"]->stringValue() : std::nullopt;
        const auto familyText = element["family"] ? element["family"]->stringValue() : std::nullopt;
        if (!kindText || !familyText) continue;
        const std::optional<std::string> kind = WidgetPreferences::kind(*kindText);
        const std::optional<WidgetFamily> family = WidgetPreferences::family(*familyText);
        if (!kind || !family) continue;
        const auto offered = families(*kind);
        if (std::find(offered.begin(), offered.end(), *family) == offered.end()) continue;
        // The first entry of a kind wins, which keeps to one widget per kind even if the file
        // holds duplicates.
        if (std::any_of(out.begin(), out.end(), [&](const ShownWidget& w) { return w.kind == *kind; })) continue;
        const auto coordinate = [&](std::string_view name) {
            const auto number = element[name] ? element[name]->numberValue() : std::nullopt;
            // std::clamp would let a NaN through, hence the check before it. 2500000 becomes
            // 1000000; a missing or non-numeric coordinate becomes 0.
            return number && std::isfinite(*number) ? std::clamp(*number, -1e6, 1e6) : 0.0;
        };
        out.push_back({*kind, *family, coordinate("x"), coordinate("y")});
    }
    return out;
}

void WidgetPreferences::save(const std::vector<ShownWidget>& widgets) {
    morvane::JSONValue::Array list;
    for (const ShownWidget& widget : widgets) {
        morvane::JSONObject object;
        object.set("kind", morvane::JSONValue(widget.kind));
        object.set("family", morvane::JSONValue(familyName(widget.family)));
        object.set("x", morvane::JSONValue(widget.x));
        object.set("y", morvane::JSONValue(widget.y));
        list.emplace_back(std::move(object));
    }
    defaults_.set(kKey, std::move(list));
}

void WidgetPreferences::add(std::string_view kind, WidgetFamily family, std::optional<Area> area) {
    std::vector<ShownWidget> list = widgets();
    const auto found = std::find_if(list.begin(), list.end(), [&](const ShownWidget& w) { return w.kind == kind; });
    if (found != list.end()) {
        // Only the size changes: the widget keeps its position, without a new search for room.
        found->family = family;
    } else {
        const auto [x, y] = area ? firstPlace(list, family, *area) : belowTheLowest(list);
        list.push_back({std::string(kind), family, x, y});
    }
    save(list);
}

bool WidgetPreferences::remove(std::string_view kind) {
    std::vector<ShownWidget> list = widgets();
    const auto removed = std::erase_if(list, [&](const ShownWidget& w) { return w.kind == kind; });
    // With nothing removed the stored list is left as it is, and no write is caused.
    if (removed) save(list);
    return removed > 0;
}

void WidgetPreferences::moved(std::string_view kind, double x, double y) {
    std::vector<ShownWidget> list = widgets();
    for (ShownWidget& widget : list)
        if (widget.kind == kind) widget.x = x, widget.y = y;
    save(list);
}

}  // namespace talvor
