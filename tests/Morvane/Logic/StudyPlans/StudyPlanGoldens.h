#pragma once

#include <string>
#include <string_view>

#include "Morvane/JSON/JSONParser.h"
#include "tests/support/fixtures/TestData.h"

namespace testsupport {

// A reviewed document of tests/fixtures/studyplans/edit_goldens.json as compact text; a text
// naming what is missing when the fixture or the entry is, so that the comparison fails.
inline std::string studyPlanGolden(std::string_view name) {
    static const morvane::JSONValue goldens = [] {
        const std::string text = readFile(fixture("studyplans/edit_goldens.json"));
        return text.empty() ? morvane::JSONValue() : morvane::JSONParser::parse(text);
    }();
    const auto document = goldens[name];
    return document ? document->description() : "missing golden " + std::string(name);
}

}  // namespace testsupport
