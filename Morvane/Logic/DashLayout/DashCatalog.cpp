/*
 * Serves the dashboard's fixed tables from function-local statics, each built at its first use and
 * then shared by reference. widgets() is the root: keys() and the index inside widget() are
 * derived from it, and presetCards() walks keys() to give a preset one state per widget. Size
 * codes are plain text in widgets and presets, and they gain a span or a label when looked up in
 * kSizes. Returned references and pointers lead into the statics, so they stay usable as long as
 * those lists are never modified.
 */
#include "Morvane/Logic/DashLayout/DashCatalog.h"

#include <algorithm>
#include <unordered_map>

namespace morvane::DashLayout {
namespace {

struct SizeCode {
    std::string_view code;
    std::int64_t span;
    std::string_view label;
};
// The spans divide the 6 columns evenly, so three "sm", two "md" or one "lg" fill a row without
// widening.
constexpr std::array<SizeCode, 3> kSizes = {
    {{"sm", 2, "Small \u2014 compact"}, {"md", 3, "Medium \u2014 normal"}, {"lg", 6, "Large \u2014 full detail"}}};

// Exact, case-sensitive scan. The pointer leads into the constant table, and null marks an unknown
// code, which span() and sizeLabel() turn into no value.
const SizeCode* sizeCode(std::string_view code) {
    const auto found = std::find_if(kSizes.begin(), kSizes.end(), [code](const SizeCode& s) { return s.code == code; });
    return found == kSizes.end() ? nullptr : &*found;
}

// The order each preset copies. It names every catalog widget once, though not in catalog order. A
// widget added to the catalog but not here would still be shown when it is on, since order()
// appends the remaining keys() at the end.
const std::vector<std::string>& sharedOrder() {
    static const std::vector<std::string> order = {"quickAdd",     "todayPlan",   "upNext",       "dueTomorrow",
                                                   "tests",        "classes",     "weekWorkload", "overdueTriage",
                                                   "weeklyReview", "streakStats", "reminders"};
    return order;
}

}  // namespace

// The parameter hides the preset's own key member, so the comparison is against the widget asked
// for. No value is a normal answer: "bravel" has no pair for "overdueTriage", and the settings
// code then falls back to that widget's own default.
std::optional<std::string> Preset::size(std::string_view key) const {
    for (const auto& [widgetKey, code] : sizes) {
        if (widgetKey == key) return code;
    }
    return std::nullopt;
}

// Rows are filled by position, so their values must follow the field order of Widget; two swapped
// strings would still compile. Row order matters too, as it becomes the order of keys() and
// presetCards(). Each default size must be among the row's allowed sizes, because the settings
// code returns it without a further check.
const std::vector<Widget>& widgets() {
    static const std::vector<Widget> catalog = {
        {"quickAdd",
         "Quick Add",
         "Planning",
         "zap",
         {"md", "lg"},
         "lg",
         "Type an assignment in plain English",
         true,
         false},
        {"todayPlan",
         "Today's Plan",
         "Planning",
         "list-checks",
         {"sm", "md", "lg"},
         "md",
         "Your scheduled study sessions for today",
         false,
         false},
        {"weekWorkload",
         "Next 7 Days",
         "Planning",
         "activity",
         {"sm", "md", "lg"},
         "md",
         "How heavy the week ahead looks",
         false,
         false},
        {"overdueTriage",
         "Overdue",
         "Planning",
         "alert-triangle",
         {"sm", "md", "lg"},
         "lg",
         "Clear anything you have missed",
         false,
         true},
        {"weeklyReview",
         "Weekly Review",
         "Planning",
         "calendar-check",
         {"lg"},
         "lg",
         "Shows up on Sunday to close out the week",
         false,
         true},
        {"tests",
         "Upcoming Tests & Essays",
         "Academics",
         "file-text",
         {"sm", "md", "lg"},
         "sm",
         "Tests, quizzes and essays coming up",
         false,
         false},
        {"classes",
         "Class Overview",
         "Academics",
         "book-open",
         {"sm", "md", "lg"},
         "sm",
         "Every class with its progress",
         false,
         false},
        {"streakStats",
         "Streak & Focus",
         "Productivity",
         "flame",
         {"sm", "md", "lg"},
         "md",
         "Day streak, work done, focus time",
         false,
         false},
        {"reminders",
         "Active Reminders",
         "Productivity",
         "bell-ring",
         {"sm", "md", "lg"},
         "sm",
         "Reminders that have come due",
         false,
         false},
        {"upNext",
         "Up Next",
         "Calendar",
         "clock",
         {"sm", "md", "lg"},
         "lg",
         "Everything coming up, soonest first",
         false,
         false},
        {"dueTomorrow",
         "Due Tomorrow",
         "Calendar",
         "sunrise",
         {"sm", "md", "lg"},
         "sm",
         "What's due tomorrow",
         false,
         false},
    };
    return catalog;
}

const std::vector<std::string>& keys() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> out;
        for (const Widget& w : widgets()) out.push_back(w.key);
        return out;
    }();
    return list;
}

// The index holds views of the key strings and pointers to the elements of widgets(). Both would
// dangle if that vector were ever changed or copied from a temporary. For a duplicate key, emplace
// would keep the first row.
OptionalRef<const Widget> widget(std::string_view key) {
    static const std::unordered_map<std::string_view, const Widget*> byKey = [] {
        std::unordered_map<std::string_view, const Widget*> map;
        for (const Widget& w : widgets()) map.emplace(w.key, &w);
        return map;
    }();
    const auto found = byKey.find(key);
    return OptionalRef<const Widget>(found == byKey.end() ? nullptr : found->second);
}

std::optional<std::int64_t> span(std::string_view code) {
    const SizeCode* size = sizeCode(code);
    return size ? std::optional(size->span) : std::nullopt;
}

std::optional<std::string> sizeLabel(std::string_view code) {
    const SizeCode* size = sizeCode(code);
    return size ? std::optional<std::string>(size->label) : std::nullopt;
}

// Also filled by position. "overdueTriage" and "weeklyReview" appear in no off list and no size
// list, so they are on in each preset at their own default, "lg". In "bravel" the sizes pair up in
// the shared order: "upNext" with "dueTomorrow" and "tests" with "classes" make 3 + 3 = 6, and the
// rest are full rows.
const std::vector<Preset>& presets() {
    static const std::vector<Preset> list = {
        {"bravel",
         "Bravel's",
         "What to do now, then what is coming. The default.",
         sharedOrder(),
         {{"quickAdd", "lg"},
          {"todayPlan", "lg"},
          {"upNext", "md"},
          {"dueTomorrow", "md"},
          {"tests", "md"},
          {"classes", "md"},
          {"weekWorkload", "lg"}},
         {"streakStats", "reminders"}},
        {"everything",
         "Everything",
         "Every widget turned on, in the order above.",
         sharedOrder(),
         {{"quickAdd", "lg"},
          {"todayPlan", "lg"},
          {"upNext", "md"},
          {"dueTomorrow", "md"},
          {"tests", "md"},
          {"classes", "md"},
          {"weekWorkload", "lg"},
          {"streakStats", "md"},
          {"reminders", "md"}},
         {}},
        {"minimal",
         "Minimal",
         "Today and what is due next. Nothing else.",
         sharedOrder(),
         {{"quickAdd", "lg"}, {"todayPlan", "lg"}, {"upNext", "lg"}},
         {"tests", "classes", "weekWorkload", "streakStats", "reminders", "dueTomorrow"}},
    };
    return list;
}

OptionalRef<const Preset> preset(std::string_view key) {
    for (const Preset& p : presets()) {
        if (p.key == key) return OptionalRef<const Preset>(&p);
    }
    return std::nullopt;
}

// The result is dereferenced unchecked, so defaultPreset must name an entry of presets(); rename
// the two together.
const Preset& defaults() {
    return *preset(defaultPreset);
}

JSONObject presetCards(const Preset& preset) {
    JSONObject cards;
    for (const std::string& key : keys()) {
        // Off widgets get an explicit false instead of being left out, so the object states every
        // catalog widget. For "minimal", "tests" becomes false and "upNext" true.
        cards.set(key, std::find(preset.off.begin(), preset.off.end(), key) == preset.off.end());
    }
    return cards;
}

}  // namespace morvane::DashLayout

// Covers the same fields that the defaulted operator== compares, so equal widgets hash alike. A
// field excluded from equality must not be mixed in here.
std::size_t std::hash<morvane::DashLayout::Widget>::operator()(const morvane::DashLayout::Widget& widget) const {
    std::size_t seed = 0;
    // Each step depends on the seed so far, so the order of the texts counts and two equal strings
    // do not cancel out as they would under a plain xor.
    const auto mix = [&seed](std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    for (const std::string* text :
         {&widget.key, &widget.label, &widget.cat, &widget.icon, &widget.def, &widget.blurb}) {
        mix(std::hash<std::string>{}(*text));
    }
    for (const std::string& size : widget.sizes) mix(std::hash<std::string>{}(size));
    // Packs both flags into one number from 0 to 3: noHead alone gives 2, gated alone 1.
    mix(static_cast<std::size_t>(widget.noHead) * 2 + static_cast<std::size_t>(widget.gated));
    return seed;
}
