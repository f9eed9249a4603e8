#pragma once

#include <string>

#include "Morvane/JSON/JS.h"
#include "Morvane/Model/PlannerData.h"
#include "tests/support/DocumentText.h"

namespace testsupport {

// A new document with the members of a JSON object laid over it, key by key.
inline morvane::PlannerData documentFrom(const morvane::JSONValue& members) {
    morvane::PlannerData data;
    for (const auto& [key, value] : *members.objectValue()) data.set(key, value);
    return data;
}

// The "id" texts of records, joined with commas: "a1,a2".
inline std::string idsOf(const morvane::JSONValue::Array& records) {
    std::string out;
    for (const morvane::JSONValue& record : records)
        out += (out.empty() ? "" : ",") + morvane::JS::toString(record["id"]);
    return out;
}

}  // namespace testsupport
