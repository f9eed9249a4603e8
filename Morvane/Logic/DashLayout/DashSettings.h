#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/DashLayout/DashCatalog.h"

// The student's dashboard in the document's settings: "dashCards" (which widgets are on),
// "dashOrder" (their order) and "dashSizes" (their sizes), read against the catalog with
// whatever a stored document holds; the packing of the grid; and the dashboard edits.
// A layout: visible = order(settings), spans = pack(visible, settings), rows(visible, spans).
namespace morvane::DashLayout {

using Spans = std::unordered_map<std::string, std::int64_t>;

// The default preset's cards with what Object.assign copies from a truthy "dashCards".
[[nodiscard]] JSONObject enabled(const JSONValue& settings);
[[nodiscard]] bool isOn(std::string_view key, const JSONValue& settings);
// A stored size the widget allows, else the default preset's, else the widget's own;
// "lg" for a key outside the catalog.
[[nodiscard]] std::string size(std::string_view key, const JSONValue& settings);
// The visible widgets: those of "dashOrder" (else the default order) that are on, each
// once, then the other widgets that are on, in catalog order.
[[nodiscard]] std::vector<std::string> order(const JSONValue& settings);

// Greedy rows of at most 6 columns, nothing reordered; each row then widened to exactly 6,
// one column at a time from its last widget leftwards. An unknown size spans 6.
[[nodiscard]] Spans pack(const std::vector<std::string>& keys,
                         const std::function<std::string(const std::string&)>& size);
[[nodiscard]] Spans pack(const std::vector<std::string>& keys, const JSONValue& settings);
// The rows the spans form; a key without a span sits alone.
[[nodiscard]] std::vector<std::vector<std::string>> rows(const std::vector<std::string>& keys, const Spans& spans);

// Edits of the settings object; an existing member keeps its place.
void applyPreset(const Preset& preset, JSONObject& settings);
// Nothing for an unknown widget or a size it does not allow.
void setSize(std::string_view key, std::string_view code, JSONObject& settings);
// Stores every card state, with this key set; the key is not checked.
void setOn(std::string_view key, bool on, JSONObject& settings);
// Turns a catalog widget on and moves it to the end of the stored order.
void add(std::string_view key, JSONObject& settings);

}  // namespace morvane::DashLayout
