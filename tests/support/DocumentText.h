#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Model/PlannerData.h"

namespace testsupport {

// The whole document as one compact JSON text: the canonical keys in their order, then any
// others by name, each value with its own property order. Equal texts mean byte-identical
// documents, which PlannerData's == (order-blind) does not promise.
inline std::string documentText(const morvane::PlannerData& data) {
    std::vector<std::string> extra;
    for (const auto& [key, value] : data.values) {
        if (std::ranges::find(morvane::PlannerData::keys, key) == morvane::PlannerData::keys.end()) {
            extra.push_back(key);
        }
    }
    std::ranges::sort(extra);
    std::string out = "{";
    const auto append = [&](std::string_view key) {
        const auto value = data[key];
        if (!value) return;
        if (out.size() > 1) out += ',';
        morvane::JSONWriter::writeString(key, out);
        out += ':';
        morvane::JSONWriter::write(*value, out);
    };
    for (std::string_view key : morvane::PlannerData::keys) append(key);
    for (const std::string& key : extra) append(key);
    return out + "}";
}

// The compact JSON text of the value under one key; "" when the key is missing.
inline std::string keyText(const morvane::PlannerData& data, std::string_view key) {
    const auto value = data[key];
    return value ? value->description() : "";
}

// A value written as JSON text in a test.
inline morvane::JSONValue json(std::string_view text) {
    return morvane::JSONParser::parse(text);
}

}  // namespace testsupport
