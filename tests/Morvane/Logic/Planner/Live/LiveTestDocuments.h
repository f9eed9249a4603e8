#pragma once

#include <optional>
#include <string>
#include <variant>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanOutcome.h"
#include "Morvane/Model/PlannerData.h"
#include "tests/support/fixtures/DocumentText.h"
#include "tests/support/fixtures/TestContext.h"

namespace livetest {

// A time on a March 2025 day in New York (4 March is a Tuesday).
inline double march(int day, int hour = 0, int minute = 0, int second = 0) {
    return testsupport::datesIn("America/New_York").local(2025, 3, day, hour, minute, second, 0);
}

inline testsupport::TestContext at(double now) {
    return testsupport::TestContext(now, "America/New_York");
}

// Study windows 08:00–22:00 every day, no buffer, then the given top-level members.
inline morvane::PlannerData liveDocument(const std::string& members,
                                         const std::string& planning = R"({"bufferMins":0})") {
    morvane::PlannerData data;
    std::string week = "[";
    for (int i = 0; i < 7; ++i) week += std::string(i ? "," : "") + R"([{"start":"08:00","end":"22:00"}])";
    data.set("settings", testsupport::json(R"({"studyWindows":)" + week + R"(],"planning":)" + planning + "}"));
    const morvane::JSONValue parsed = testsupport::json(members);
    for (const auto& [key, value] : *parsed.objectValue()) data.set(key, value);
    return data;
}

// A notice as one line: "warn: text", "title / reason", "Undo 10000: text"; "none" for no notice.
inline std::string said(const std::optional<morvane::PlanNotice>& notice) {
    if (!notice) return "none";
    if (const auto* t = std::get_if<morvane::PlanToast>(&*notice)) return t->kind + ": " + t->message;
    if (const auto* e = std::get_if<morvane::PlanExplain>(&*notice))
        return e->title + (e->reason ? " / " + *e->reason : "");
    const auto& a = std::get<morvane::PlanToastAction>(*notice);
    return a.label + " " + std::to_string(static_cast<int>(a.life)) + ": " + a.message;
}

}  // namespace livetest
