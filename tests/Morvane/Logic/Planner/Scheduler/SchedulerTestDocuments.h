#pragma once

#include <string>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Model/PlannerData.h"
#include "tests/support/fixtures/DocumentText.h"
#include "tests/support/fixtures/TestContext.h"

namespace plantest {

// Monday 3 March 2025, 08:00 in New York: today's windows before 08:05 are gone.
inline double mondayMorning() {
    return testsupport::datesIn("America/New_York").local(2025, 3, 3, 8, 0, 0, 0);
}

inline testsupport::TestContext newYorkContext(double now = mondayMorning()) {
    return testsupport::TestContext(now, "America/New_York");
}

// A document whose every weekday has the given windows (a JSON array of {"start","end"}),
// with the planning settings and the other top-level members given as JSON objects.
inline morvane::PlannerData planDocument(const std::string& windows, const std::string& planning = "{}",
                                         const std::string& members = "{}") {
    morvane::PlannerData data;
    std::string week = "[";
    for (int i = 0; i < 7; ++i) week += (i ? "," : "") + windows;
    data.set("settings", testsupport::json(R"({"studyWindows":)" + week + R"(],"planning":)" + planning + "}"));
    const morvane::JSONValue parsed = testsupport::json(members);
    for (const auto& [key, value] : *parsed.objectValue()) data.set(key, value);
    return data;
}

}  // namespace plantest
