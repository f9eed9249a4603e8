#include "Morvane/Sync/SyncOrderings.h"

#include <string>

#include <gtest/gtest.h>

#include "Morvane/JSON/JSONParser.h"

namespace morvane {
namespace {

std::string sortedText(std::string_view list, bool sessions) {
    const JSONValue parsed = JSONParser::parse(list);
    const auto& items = *parsed.arrayValue();
    return JSONValue(sessions ? SyncOrderings::carriedSessionsSorted(items) : SyncOrderings::activitySorted(items))
        .description();
}

TEST(SyncOrderings, ActivityByTimeTextWithTiesInInputOrder) {
    const struct {
        std::string_view input, expected;
    } cases[] = {
        {R"([{"t":"2024-03-02T10:00:00Z","n":1},{"t":"2024-03-01T09:00:00Z"},{"t":"2024-03-02T10:00:00Z","n":2}])",
         R"([{"t":"2024-03-01T09:00:00Z"},{"t":"2024-03-02T10:00:00Z","n":1},{"t":"2024-03-02T10:00:00Z","n":2}])"},
        // Missing, empty and 0 are the empty key and come first, in input order.
        {R"([{"t":"a"},{"n":1},{"t":""},{"t":0},"x",null])", R"([{"n":1},{"t":""},{"t":0},"x",null,{"t":"a"}])"},
        // Numbers compare as their text: "10" before "9".
        {R"([{"t":9},{"t":10},{"t":"b"},{"t":"B"}])", R"([{"t":10},{"t":9},{"t":"b"},{"t":"B"}])"},
        {"[]", "[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(sortedText(c.input, false), c.expected);
    }
}

TEST(SyncOrderings, SessionsByDayThenStartMinute) {
    const struct {
        std::string_view input, expected;
    } cases[] = {
        {R"([{"dayKey":"2024-03-02","start":60},{"dayKey":"2024-03-01","start":600},{"dayKey":"2024-03-01","start":540}])",
         R"([{"dayKey":"2024-03-01","start":540},{"dayKey":"2024-03-01","start":600},{"dayKey":"2024-03-02","start":60}])"},
        // Text starts count as numbers; missing, null, false and 0 as 0.
        {R"([{"dayKey":"D","start":"600"},{"dayKey":"D","start":90},{"dayKey":"D"},{"dayKey":"D","start":null}])",
         R"([{"dayKey":"D"},{"dayKey":"D","start":null},{"dayKey":"D","start":90},{"dayKey":"D","start":"600"}])"},
        // A start that is no number ties with everything: the input order decides against it.
        {R"([{"dayKey":"D","start":"soon","n":1},{"dayKey":"D","start":5}])",
         R"([{"dayKey":"D","start":"soon","n":1},{"dayKey":"D","start":5}])"},
        {R"([{"dayKey":"D","start":5},{"dayKey":"D","start":{}}])",
         R"([{"dayKey":"D","start":5},{"dayKey":"D","start":{}}])"},
        // Elements that are no objects have the empty day and start 0.
        {R"([{"dayKey":"A","start":1},7,{"start":-5}])", R"([{"start":-5},7,{"dayKey":"A","start":1}])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(sortedText(c.input, true), c.expected);
    }
}

}  // namespace
}  // namespace morvane
