/*
 * Checks how study windows, commitments and calendar events turn into free time, with blocks
 * measured in minutes since local midnight. The helpers build a planner document from JSON text
 * and print block lists as short strings, so one comparison covers bounds, order and labels. The
 * tests first compare finished free intervals, then the block lists and the merge and subtract
 * steps, then the weekly readout and the availability question. The last test feeds in malformed
 * documents and only requires that the calls return.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/Planner/Availability/PlanAvailability.h"
#include "tests/support/fixtures/DocumentText.h"
#include "tests/support/fixtures/TestContext.h"

namespace morvane {
namespace {

using testsupport::json;

// Monday 3 March 2025, 08:00 in New York.
const testsupport::TestContext& context() {
    static const testsupport::TestContext ctx(testsupport::datesIn("America/New_York").local(2025, 3, 3, 8, 0, 0, 0),
                                              "America/New_York");
    return ctx;
}

// The hour defaults to noon, so a plain day(3) is an instant inside the day rather than its first
// moment.
double day(std::int64_t d, std::int64_t h = 12, std::int64_t mi = 0) {
    return context().dates().local(2025, 3, d, h, mi, 0, 0);
}

// Every weekday the same windows.
PlannerData documentWith(const std::string& windows, const std::string& extra = "{}") {
    PlannerData data;
    std::string week = "[";
    // The windows text is one day's JSON array and is repeated seven times, since the settings
    // hold one entry per weekday.
    for (int i = 0; i < 7; ++i) week += (i ? "," : "") + windows;
    // Extra must be the text of a JSON object: its opening brace is cut off and the rest is joined
    // on after a comma. The default of an empty object is handled apart, because it would leave a
    // comma before the closing brace and break the JSON.
    data.set("settings", json(R"({"studyWindows":)" + week + "]" + (extra == "{}" ? "}" : "," + extra.substr(1))));
    return data;
}

// Blocks are printed in the order given, as in "540-570:Busy", so an expected string also fixes
// the sort order. A block without a label gets no colon.
std::string blocksText(const std::vector<PlanBlock>& blocks) {
    std::string out;
    for (const PlanBlock& b : blocks) {
        out += (out.empty() ? "" : " ") + jsNumberString(b.s) + "-" + jsNumberString(b.e);
        if (b.label) out += ":" + *b.label;
    }
    return out;
}

TEST(FreeTime, BusyTimeBufferClipAndPieces) {
    const std::string window = R"([{"start":"09:00","end":"12:00"}])";
    // The window is 540 to 720 throughout. With no planning settings a buffer of 15 widens the
    // 600-660 commitment to 585-675, which leaves 540-585 and 675-720. Pieces under 15 minutes are
    // dropped: a commitment from 554 to 705 leaves 14 minutes before it and 15 after it, and only
    // 705-720 stays. A sessionMin of 10 lets a piece of ten minutes through.
    const struct Case {
        const char* name;
        std::string planning;
        const char* commitments;
        const char* events;
        double when;
        // Clipping cuts away the part of the day that has gone by: at 10:02, minute 602, the free
        // time begins at 607, five minutes later.
        bool clip;
        const char* free;
    } cases[] = {
        {"busy 600-660 with buffer 15", "{}", R"([{"days":[1],"start":"10:00","end":"11:00","name":"Lab"}])", "[]",
         day(3), false, "540-585 675-720"},
        {"clip at 10:02", "{}", "[]", "[]", day(3, 10, 2), true, "607-720"},
        {"buffer abc", R"({"bufferMins":"abc"})", R"([{"days":[1],"start":"10:00","end":"11:00"}])", "[]", day(3),
         false, "540-600 660-720"},
        {"buffer 0", R"({"bufferMins":0})", R"([{"days":[1],"start":"10:00","end":"11:00"}])", "[]", day(3), false,
         "540-600 660-720"},
        {"negative buffer", R"({"bufferMins":-20})", R"([{"days":[1],"start":"10:00","end":"11:00"}])", "[]", day(3),
         false, "540-600 660-720"},
        {"14 dropped, 15 kept", R"({"bufferMins":0})", R"([{"days":[1],"start":"09:14","end":"11:45"}])", "[]", day(3),
         false, "705-720"},
        {"commitment off or another day", "{}",
         R"([{"days":[2],"start":"10:00","end":"11:00"},{"off":true,"days":[1],"start":"09:00","end":"12:00"},
             {"days":["1"],"start":"09:00","end":"12:00"},7])",
         "[]", day(3), false, "540-720"},
        {"all-day event blocks nothing", "{}", "[]",
         R"([{"start":"2025-03-03T00:00","end":"2025-03-04T00:00","allDay":true}])", day(3), false, "540-720"},
        {"weekly event", R"({"bufferMins":0})", "[]",
         R"([{"start":"2025-02-24T10:30","end":"2025-02-24T11:00","rrule":"FREQ=WEEKLY;BYDAY=MO"}])", day(3), false,
         "540-630 660-720"},
        {"sessionMin lowers the shortest piece", R"({"bufferMins":0,"sessionMin":10})",
         R"([{"days":[1],"start":"09:10","end":"12:00"}])", "[]", day(3), false, "540-550"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlannerData data =
            documentWith("[" + window.substr(1, window.size() - 2) + "]", R"({"planning":)" + c.planning + "}");
        data.set("commitments", json(c.commitments));
        data.set("calEvents", json(c.events));
        // The instant asked about is also the clock of the context, so the clipped case sees its
        // own time as now.
        testsupport::TestContext ctx(c.when, "America/New_York");
        EXPECT_EQ(blocksText(PlanAvailability::freeIntervalsFor(c.when, c.clip, data, ctx)), c.free);
    }
}

TEST(FreeTime, BlocksOfCommitmentsEventsAndWindows) {
    // An empty window, one that ends before it starts and an entry that is no object each give no
    // block.
    PlannerData data = documentWith(R"([{"start":"09:00","end":"09:00"},{"start":"13:00","end":"12:00"},7])");
    EXPECT_EQ(blocksText(PlanAvailability::windowBlocks(day(3), data, context().dates())), "");
    // A commitment that ends before it starts runs over midnight and is split into 1320-1440 and
    // 0-360, both on its own weekday. Tuesday therefore stays empty below. Equal start and end
    // give nothing, a null name gives no label, and the number 5 becomes the label "5".
    data.set("commitments", json(R"([{"days":[1],"start":"22:00","end":"06:00","name":"Sleep"},
                                      {"days":[1],"start":"12:00","end":"12:00"},
                                      {"days":[1],"start":"07:00","end":"08:00","name":null},
                                      {"days":[1],"start":"15:00","end":"16:00","name":5}])"));
    EXPECT_EQ(blocksText(PlanAvailability::commitmentBlocksFor(day(3), data, context().dates())),
              "1320-1440:Sleep 0-360:Sleep 420-480 900-960:5");
    EXPECT_EQ(blocksText(PlanAvailability::commitmentBlocksFor(day(4), data, context().dates())), "");
    // An event past midnight is cut at 1440 and leaves nothing on the following day. An empty
    // title reads "Busy", and an end before the start gives the zero-length block 600-600.
    data.set("calEvents", json(R"([{"start":"2025-03-03T23:00","end":"2025-03-04T01:00","title":"Gig"},
                                    {"start":"2025-03-03T09:00","end":"2025-03-03T09:30","title":""},
                                    {"start":"2025-03-03T10:00","end":"2025-03-03T09:00"}, "x"])"));
    EXPECT_EQ(blocksText(PlanAvailability::calendarBlocksFor(day(3), data, context().dates())),
              "1380-1440:Gig 540-570:Busy 600-600:Busy");
    EXPECT_EQ(blocksText(PlanAvailability::calendarBlocksFor(day(4), data, context().dates())), "");
    // The combined list is sorted and merged: Gig at 1380-1440 disappears inside Sleep, and the
    // zero-length block is gone. No buffer has been added at this stage.
    EXPECT_EQ(blocksText(PlanAvailability::busyBlocksFor(day(3), data, context().dates())),
              "0-360:Sleep 420-480 540-570:Busy 900-960:5 1320-1440:Sleep");

    // Touching blocks join and keep the first label; empty and reversed ones are dropped.
    EXPECT_EQ(blocksText(PlanAvailability::mergeBlocks({{60, 90, "A"}, {90, 120, "B"}, {130, 130, {}}, {10, 5, {}}})),
              "60-120:A");
    // The busy blocks may come unsorted. A buffer of 5 widens them to 545-565 and 595-665, and the
    // five-minute piece 540-545 survives because this step applies no shortest length.
    EXPECT_EQ(blocksText(PlanAvailability::subtractBusy({{540, 720, "w"}}, {{600, 660, {}}, {550, 560, {}}}, 5)),
              "540-545 565-595 665-720");
}

TEST(FreeTime, ReadoutCategoriesAndTheAvailabilityQuestion) {
    PlannerData data = documentWith(R"([{"start":"09:00","end":"10:00"}])");
    const auto readout = PlanAvailability::readout(data, context());
    ASSERT_EQ(readout.week.size(), 7U);
    // The clock stands at 08:00, before the window opens at 09:00, so today still has its full
    // hour and seven such days add up to 420.
    EXPECT_EQ(readout.today, 60);
    EXPECT_EQ(readout.week[0].second, readout.today);
    EXPECT_EQ(readout.total(), 420);
    EXPECT_EQ(PlanAvailability::Readout{}.total(), 0);
    EXPECT_EQ(PlanAvailability::availableTodayMinutes(data, context()), 60);

    EXPECT_EQ(PlanAvailability::commitCat(json("\"sport\"")).label, "Sport");
    // A value that is no string falls back to the "other" category just as an unknown name does.
    for (const char* other : {"3", "\"gym\"", "null"}) EXPECT_EQ(PlanAvailability::commitCat(json(other)).key, "other");
    EXPECT_EQ(PlanAvailability::commitCat(std::nullopt).color, "#0891B2");

    PlannerData fresh;
    EXPECT_TRUE(PlanAvailability::needsAvailabilityCheck(fresh));
    EXPECT_FALSE(PlanAvailability::needsAvailabilityCheck(data));
    fresh.set("commitments", json("[{}]"));
    EXPECT_FALSE(PlanAvailability::needsAvailabilityCheck(fresh));
    // The commitments are emptied again so that the feed list alone has to answer the question.
    fresh.set("commitments", json("[]"));
    fresh.set("calFeeds", json("[{}]"));
    EXPECT_FALSE(PlanAvailability::needsAvailabilityCheck(fresh));
    fresh.set("calFeeds", json("{}"));
    // The flag is the number 1 rather than true, and beside an empty window list it is enough to
    // stop the question.
    fresh.set("settings", json(R"({"availabilityChecked":1,"studyWindows":[]})"));
    EXPECT_FALSE(PlanAvailability::needsAvailabilityCheck(fresh));
}

TEST(FreeTime, OddDocumentsGiveBlocksOrNone) {
    const char* documents[] = {
        R"({"settings":{"studyWindows":[1,2,3,4,5,6,"x"],"planning":"zz"},"commitments":{"a":1},"calEvents":7})",
        R"({"settings":{"studyWindows":[[{"start":"25:99","end":"99:99"}],[],[],[],[],[],[]],"planning":{"sessionMin":"NaN"}},
            "commitments":[{"days":[0,1,2,3,4,5,6],"start":"NaN","end":{}}],
            "calEvents":[{"start":1e300,"end":-1e300,"rrule":"FREQ=DAILY;UNTIL=99991231;COUNT=5"},{"start":null,"rrule":[1]}]})",
    };
    for (const char* text : documents) {
        SCOPED_TRACE(text);
        PlannerData data;
        const JSONValue members = json(text);
        for (const auto& [key, value] : *members.objectValue()) data.set(key, value);
        // Days 1 to 9 take in every weekday and the clock change on 9 March. Clipping is switched
        // on for the 3rd, the day on which the context's clock stands.
        for (int d = 1; d <= 9; ++d) (void)PlanAvailability::freeIntervalsFor(day(d), d == 3, data, context());
        (void)PlanAvailability::readout(data, context());
    }
}

}  // namespace
}  // namespace morvane
