/*
 * Turns loosely typed stored settings into a dashboard layout and writes edits back. Readers check
 * what they find and fall back to the default preset, so missing or malformed members still give a
 * layout. enabled() decides which cards are on, order() filters and sorts by it, pack() gives the
 * resulting keys their widths, and rows() splits them again from those widths. Edits replace whole
 * members, often after reading the current state through the same readers, so defaults become
 * stored values.
 */
#include "Morvane/Logic/DashLayout/DashSettings.h"

#include <algorithm>

#include "Morvane/JSON/JS.h"

namespace morvane::DashLayout {
namespace {

// A full row. pack() uses it for an unknown size code and rows() for a key without a span, so both
// place such a widget alone.
constexpr std::int64_t kUnknownSpan = columns;

JSONValue stringArray(const std::vector<std::string>& keys) {
    JSONValue::Array array;
    for (const std::string& key : keys) array.emplace_back(key);
    return array;
}

bool allows(const Widget& widget, std::string_view code) {
    return std::find(widget.sizes.begin(), widget.sizes.end(), code) != widget.sizes.end();
}

// Widens a closed row to the full width, one column at a time from its last widget leftwards.
void closeRow(std::vector<std::pair<std::string, std::int64_t>>& row, std::int64_t used, Spans& spans) {
    // An empty key list ends here with no row; without this return, row.size() - 1 below would
    // wrap around.
    if (row.empty()) return;
    std::int64_t gap = columns - used;
    // i starts one past the end, so the first step lands on the last widget, and after the first
    // widget it wraps to the last again. Widths 2 and 2 leave a gap of 2 and become 3 and 3; a
    // lone 2 takes all four free columns.
    for (std::size_t i = row.size(); gap > 0; --gap) {
        i = i == 0 ? row.size() - 1 : i - 1;
        ++row[i].second;
    }
    for (const auto& [key, width] : row) spans[key] = width;
    row.clear();
}

}  // namespace

// A widget missing from the stored cards keeps the default preset's state. Stored values are
// copied unconverted and may be of another type or under unknown keys, so readers must test them
// with JS::truthy.
JSONObject enabled(const JSONValue& settings) {
    JSONObject cards = presetCards(defaults());
    const auto stored = settings["dashCards"];
    if (!JS::truthy(stored)) return cards;
    for (auto& [key, value] : JS::assignEntries(stored)) cards.set(key, std::move(value));
    return cards;
}

bool isOn(std::string_view key, const JSONValue& settings) {
    return JS::truthy(enabled(settings)[key]);
}

// Each source is checked against the widget's allowed sizes before it is used. For "quickAdd" a
// stored "sm" is not allowed, so the default preset's "lg" is returned.
std::string size(std::string_view key, const JSONValue& settings) {
    const auto entry = widget(key);
    if (!entry) return "lg";
    if (const auto sizes = settings["dashSizes"]; sizes && sizes->isObject()) {
        if (const auto code = (*sizes)[key]) {
            if (const auto text = code->stringValue(); text && allows(*entry, *text)) return *text;
        }
    }
    if (const auto preset = defaults().size(key); preset && allows(*entry, *preset)) return *preset;
    return entry->def;
}

std::vector<std::string> order(const JSONValue& settings) {
    const JSONObject cards = enabled(settings);
    std::vector<std::string> candidates;
    const auto stored = settings["dashOrder"];
    // An empty array counts as no order. A non-empty one without any text yields no candidates,
    // and the result is then in catalog order, not the default preset's.
    if (stored && stored->arrayValue() && !stored->arrayValue()->empty()) {
        for (const JSONValue& key : *stored->arrayValue()) {
            if (const auto text = key.stringValue()) candidates.push_back(*text);
        }
    } else {
        candidates = defaults().order;
    }
    std::vector<std::string> taken;
    // Drops unknown keys even when their card is on, and lets the first of several duplicates fix
    // the position.
    const auto take = [&](const std::string& key) {
        if (!widget(key) || !JS::truthy(cards[key])) return;
        if (std::find(taken.begin(), taken.end(), key) == taken.end()) taken.push_back(key);
    };
    for (const std::string& key : candidates) take(key);
    // Picks up widgets that are on but absent from the candidates, such as one switched on by
    // setOn(), which leaves "dashOrder" alone.
    for (const std::string& key : keys()) take(key);
    return taken;
}

Spans pack(const std::vector<std::string>& keys, const std::function<std::string(const std::string&)>& size) {
    Spans spans;
    std::vector<std::pair<std::string, std::int64_t>> row;
    std::int64_t used = 0;
    for (const std::string& key : keys) {
        const std::int64_t width = span(size(key)).value_or(kUnknownSpan);
        // Widths 3, 3, 2, 3 give a full first row, then 2 + 3 = 5, where the last widget grows to
        // 4.
        if (used + width > columns) {
            closeRow(row, used, spans);
            used = 0;
        }
        row.emplace_back(key, width);
        used += width;
    }
    // The last row is still open after the loop and has no spans until it is closed here.
    closeRow(row, used, spans);
    return spans;
}

Spans pack(const std::vector<std::string>& keys, const JSONValue& settings) {
    return pack(keys, [&settings](const std::string& key) { return size(key, settings); });
}

std::vector<std::vector<std::string>> rows(const std::vector<std::string>& keys, const Spans& spans) {
    std::vector<std::vector<std::string>> result;
    std::vector<std::string> row;
    std::int64_t used = 0;
    for (const std::string& key : keys) {
        const auto found = spans.find(key);
        const std::int64_t width = found == spans.end() ? kUnknownSpan : found->second;
        // Spans from pack() add up to exactly 6 per row, so this same greedy test finds the same
        // breaks for the same keys. The check for an empty row avoids emitting one before an
        // overwide span.
        if (!row.empty() && used + width > columns) {
            result.push_back(std::move(row));
            row.clear();
            used = 0;
        }
        row.push_back(key);
        used += width;
    }
    if (!row.empty()) result.push_back(std::move(row));
    return result;
}

// Replaces all three members, so earlier choices are dropped. Widgets the preset does not size get
// no entry and are resolved by size() later.
void applyPreset(const Preset& preset, JSONObject& settings) {
    settings.set("dashCards", JSONValue(presetCards(preset)));
    settings.set("dashOrder", stringArray(preset.order));
    JSONObject sizes;
    for (const auto& [key, code] : preset.sizes) sizes.set(key, code);
    settings.set("dashSizes", JSONValue(std::move(sizes)));
}

void setSize(std::string_view key, std::string_view code, JSONObject& settings) {
    const auto entry = widget(key);
    if (!entry || !allows(*entry, code)) return;
    // Starts from the stored sizes so that the choices for other widgets survive.
    JSONObject sizes = JS::assign({settings["dashSizes"]});
    sizes.set(key, std::string(code));
    settings.set("dashSizes", JSONValue(std::move(sizes)));
}

void setOn(std::string_view key, bool on, JSONObject& settings) {
    JSONObject cards = enabled(JSONValue(settings));
    cards.set(key, on);
    settings.set("dashCards", JSONValue(std::move(cards)));
}

void add(std::string_view key, JSONObject& settings) {
    if (!widget(key)) return;
    setOn(key, true, settings);
    // order() lists visible widgets alone, so storing its result drops the places of those that
    // are off. With "tests" and "classes" visible, adding "tests" stores "classes", "tests".
    std::vector<std::string> list = order(JSONValue(settings));
    std::erase(list, std::string(key));
    list.emplace_back(key);
    settings.set("dashOrder", stringArray(list));
}

}  // namespace morvane::DashLayout
