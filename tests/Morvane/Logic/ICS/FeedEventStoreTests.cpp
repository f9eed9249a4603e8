/*
 * Checks how the text of a calendar feed becomes the calEvents records of a planner document. Each
 * test builds a feed and a document, fixes the clock and time zone through a TestContext, calls
 * storeFeedEvents, and then reads back the records and the feed's own entry. Between them the
 * tests pin the time window, the order of records, the limits on their number and bytes, and the
 * exclusions kept by a recurring event. They also require that a store which cannot go through
 * leaves the document as it was.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/ICS/FeedEventStore.h"
#include "Morvane/Logic/ICS/ICSParser.h"
#include "tests/support/fixtures/DocumentText.h"
#include "tests/support/fixtures/TestContext.h"

using namespace morvane;
using testsupport::TestContext;

namespace {

// The static is built on the first call and then shared, so the returned reference stays valid for
// the whole run.
const JSDate& newYork() {
    static const JSDate dates = testsupport::datesIn("America/New_York");
    return dates;
}

// Local wall time in New York.
double at(int year, int month, int day, int hour = 0, int minute = 0) {
    return newYork().local(year, month, day, hour, minute, 0, 0);
}

struct FeedEvent {
    std::string start, end;  // local wall times as iCalendar text
    std::string rrule;
};

// Lines for an empty end or rule are left out altogether, so the store sees a missing property and
// not an empty one.
std::string feedText(const std::vector<FeedEvent>& events) {
    std::string text = "BEGIN:VCALENDAR\r\n";
    for (const FeedEvent& e : events) {
        text += "BEGIN:VEVENT\r\nDTSTART:" + e.start + "\r\n";
        if (!e.end.empty()) text += "DTEND:" + e.end + "\r\n";
        if (!e.rrule.empty()) text += "RRULE:" + e.rrule + "\r\n";
        text += "END:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

// The document holds the single feed "f" and no calEvents key; the first successful store has to
// create it.
PlannerData documentWithFeed(std::string_view settingsJSON = "{}") {
    PlannerData data;
    data.set("settings", JSONParser::parse(settingsJSON));
    data.set("calFeeds", JSONParser::parse(R"([{"id":"f","url":"webcal://x"}])"));
    return data;
}

// Needs calEvents to exist and hold an array. A record without a start yields the text
// "undefined", and records of other feeds are listed too.
std::vector<std::string> storedStarts(const PlannerData& data) {
    std::vector<std::string> starts;
    for (const JSONValue& record : *data["calEvents"]->arrayValue()) starts.push_back(JS::toString(record["start"]));
    return starts;
}

}  // namespace

TEST(FeedEventStore, WindowFollowsTheWeekStart) {
    // With Sunday as the default week start and now on Wednesday 4 March, the previous week begins
    // on 22 February at 00:00. An event ending exactly then is still kept. The far edge is 60
    // calendar days on, at the same wall time: 3 May 10:00, which is 14:00 UTC after the change to
    // daylight time.
    const std::vector<FeedEvent> events = {
        {"20260221T230000", "20260221T235900", ""},             // Saturday before the previous week
        {"20260221T230000", "20260222T000000", ""},             // ends as the previous week begins
        {"20260222T230000", "20260222T235900", ""},             // Sunday of the previous week
        {"20260223T090000", "20260223T100000", ""},             // Monday of the previous week
        {"20260503T100000", "20260503T110000", ""},             // 60 days after Wednesday 10:00: kept
        {"20260503T100100", "20260503T110000", ""},             // a minute later
        {"20250101T090000", "20250101T100000", "FREQ=WEEKLY"},  // recurring: always kept
    };
    // From Monday 2 March with weekStart 1, the previous week begins on Monday 23 February, so
    // Sunday's event drops out; 60 days on is 1 May, so the event of 3 May does too. The text "1"
    // works like the number. An unreadable weekStart leaves no one-off event, only the recurring
    // one.
    const struct {
        const char* settings;
        double now;
        std::vector<std::string> starts;
    } cases[] = {
        {"{}",
         at(2026, 3, 4, 10),
         {"2025-01-01T14:00:00.000Z", "2026-02-22T04:00:00.000Z", "2026-02-23T04:00:00.000Z",
          "2026-02-23T14:00:00.000Z", "2026-05-03T14:00:00.000Z"}},
        {R"({"weekStart":1})", at(2026, 3, 2, 10), {"2025-01-01T14:00:00.000Z", "2026-02-23T14:00:00.000Z"}},
        {R"({"weekStart":"1"})", at(2026, 3, 2, 10), {"2025-01-01T14:00:00.000Z", "2026-02-23T14:00:00.000Z"}},
        {R"({"weekStart":"x"})", at(2026, 3, 4, 10), {"2025-01-01T14:00:00.000Z"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        TestContext context(c.now, "America/New_York");
        PlannerData data = documentWithFeed(c.settings);
        EXPECT_EQ(ICS::storeFeedEvents("f", feedText(events), data, context), std::ssize(c.starts));
        EXPECT_EQ(storedStarts(data), c.starts);
    }
}

TEST(FeedEventStore, KeepsTheNearestEightHundredAfterEveryRecurringOne) {
    const double now = at(2026, 3, 4, 10);
    std::vector<FeedEvent> events;
    // Turns an instant into New York wall time as iCalendar text. Seconds are written as 00, so
    // the instant must fall on a whole minute.
    const auto wall = [](double t) {
        const auto f = *newYork().fields(t);
        char text[32];
        std::snprintf(text, sizeof text, "%04lld%02lld%02lldT%02lld%02lld00", (long long)f.year, (long long)f.month,
                      (long long)f.day, (long long)f.hour, (long long)f.minute);
        return std::string(text);
    };
    // 900 one-off events half an hour apart around now, listed latest first, then 3 recurring ones.
    for (int i = 899; i >= 0; --i) {
        // Index 450 falls on now. The earliest start is 225 hours before it, on 23 February, so
        // the whole set lies inside the window and only the limit of 800 can remove events.
        const double start = now + (i - 450) * 1800000.0;
        events.push_back({wall(start), wall(start + 600000), ""});
    }
    // These stand last in the feed and out of order by year, yet they must survive the limit and
    // come out sorted by start.
    for (int year : {2020, 2019, 2018}) events.push_back({std::to_string(year) + "0101T090000", "", "FREQ=DAILY"});

    TestContext context(now, "America/New_York");
    PlannerData data = documentWithFeed();
    ASSERT_EQ(ICS::storeFeedEvents("f", feedText(events), data, context), 800);
    const std::vector<std::string> starts = storedStarts(data);
    std::vector<std::string> expected = {"2018-01-01T14:00:00.000Z", "2019-01-01T14:00:00.000Z",
                                         "2020-01-01T14:00:00.000Z"};
    // 797 left: now and the 398 on each side of it.
    for (int i = 52; i <= 848; ++i) expected.push_back(JSDate::isoString(now + (i - 450) * 1800000.0));
    EXPECT_EQ(starts, expected);
}

TEST(FeedEventStore, ReplacesOnlyTheFeedsRecordsAndStampsIt) {
    TestContext context(at(2026, 3, 4, 10), "America/New_York");
    PlannerData data;
    data.set("calFeeds", JSONParser::parse(R"([7, {"id":"g"}, {"id":"f","error":"HTTP 500","url":"u"}])"));
    // Only records whose feedId is the text "f" may go. The number 3, the record without a feedId
    // and the one with a numeric feedId must stay, in their old order.
    data.set("calEvents", JSONParser::parse(R"([{"feedId":"f","id":"old"}, {"feedId":"g","id":"keep"}, 3,
        {"id":"nofeed"}, {"feedId":1,"id":"number"}, {"feedId":"f","id":"old2"}])"));
    // The all-day event comes first in the text but starts later than the lab, so the expected ids
    // show that numbering follows the sort by start.
    const std::string text =
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20260305\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nDTSTART:20260304T090000Z\r\nDTEND:20260304T093000Z\r\nSUMMARY:Lab\r\n"
        "RRULE:FREQ=WEEKLY;BYDAY=WE\r\nEXDATE:20260311T090000Z\r\nEND:VEVENT\r\n";
    EXPECT_EQ(ICS::storeFeedEvents("f", text, data, context), 2);
    // The new records follow the ones that stayed. The event without a SUMMARY is titled "Busy",
    // and its date alone spans local midnight to local midnight, 05:00 UTC on both days.
    EXPECT_EQ(
        testsupport::keyText(data, "calEvents"),
        R"([{"feedId":"g","id":"keep"},3,{"id":"nofeed"},{"feedId":1,"id":"number"},)"
        R"({"id":"id1","feedId":"f","title":"Lab","start":"2026-03-04T09:00:00.000Z","end":"2026-03-04T09:30:00.000Z",)"
        R"("allDay":false,"rrule":"FREQ=WEEKLY;BYDAY=WE","exdates":["2026-03-11T09:00:00.000Z"]},)"
        R"({"id":"id2","feedId":"f","title":"Busy","start":"2026-03-05T05:00:00.000Z","end":"2026-03-06T05:00:00.000Z",)"
        R"("allDay":true,"rrule":null,"exdates":[]}])");
    // The text comparison also fixes the order of keys: error is set to null where it stood, and
    // the new keys are added behind url.
    EXPECT_EQ(
        testsupport::keyText(data, "calFeeds"),
        R"([7,{"id":"g"},{"id":"f","error":null,"url":"u","lastSync":"2026-03-04T15:00:00.000Z","eventCount":2}])");

    // The same text again gives the same records under new ids; a feed without "error" gains it last.
    const std::string before = testsupport::keyText(data, "calEvents");
    EXPECT_EQ(ICS::storeFeedEvents("f", text, data, context), 2);
    std::string after = testsupport::keyText(data, "calEvents");
    // The context goes on counting, so the second store hands out id3 and id4. If either were
    // missing, replace would throw on the position npos and the test would fail.
    after.replace(after.find("id3"), 3, "id1");
    after.replace(after.find("id4"), 3, "id2");
    EXPECT_EQ(after, before);
    // Text that holds no calendar counts as an empty feed: it returns 0 but still stamps the
    // feed's entry.
    EXPECT_EQ(ICS::storeFeedEvents("g", "not a calendar", data, context), 0);
    EXPECT_NE(testsupport::keyText(data, "calFeeds")
                  .find(R"({"id":"g","lastSync":"2026-03-04T15:00:00.000Z","eventCount":0,"error":null})"),
              std::string::npos);
}

TEST(FeedEventStore, UnknownFeedsAndUnwritableTimes) {
    TestContext context(at(2026, 3, 4, 10), "America/New_York");
    PlannerData data = documentWithFeed();
    // A record naming feed "x" does not make "x" a known feed; only an entry in calFeeds does.
    data.set("calEvents", JSONParser::parse(R"([{"feedId":"x"}])"));
    const std::string unchanged = testsupport::documentText(data);
    const std::string text = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20260304T090000Z\r\nEND:VEVENT\r\n";
    EXPECT_EQ(ICS::storeFeedEvents("x", text, data, context), 0);
    // Feed ids are matched by case, so "F" is not "f".
    EXPECT_EQ(ICS::storeFeedEvents("F", text, data, context), 0);
    EXPECT_EQ(testsupport::documentText(data), unchanged);
    // An id taken for an unknown feed would shift the ids of later records even though nothing was
    // stored.
    EXPECT_EQ(context.idsIssued(), 0);

    // A recurring event whose length passes the end of time is left out; the rest is stored.
    const std::string overlong =
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:99991231T000000Z\r\n"
        "DURATION:P999999999D\r\nRRULE:FREQ=DAILY\r\nEND:VEVENT\r\n" +
        text.substr(17);
    EXPECT_EQ(ICS::storeFeedEvents("f", overlong, data, context), 1);
    // The first entry is the older record of feed "x", which has no start and is left alone.
    EXPECT_EQ(storedStarts(data), (std::vector<std::string>{"undefined", "2026-03-04T09:00:00.000Z"}));

    // With no valid current time the store must throw before it changes anything, so the document
    // text has to be identical afterwards.
    context.setNow(std::numeric_limits<double>::quiet_NaN());
    const std::string stored = testsupport::documentText(data);
    EXPECT_THROW((void)ICS::storeFeedEvents("f", text, data, context), ICS::InvalidTime);
    EXPECT_EQ(testsupport::documentText(data), stored);
    EXPECT_STREQ(ICS::InvalidTime().what(), "Invalid time value");
}

// A hundred weekly series under one UID, each overridden in twenty weeks: every series keeps the
// exclusions of its own occurrences up to the window's last day, not all 2,000, so the feed's
// records stay about the size of its text.
TEST(FeedEventStore, OverridesOfSharedUIDsStayProportional) {
    const double now = at(2026, 3, 4, 10);
    const auto wall = [](double t) {
        const auto f = *newYork().fields(t);
        char text[32];
        std::snprintf(text, sizeof text, "%04lld%02lld%02lldT%02lld%02lld00", (long long)f.year, (long long)f.month,
                      (long long)f.day, (long long)f.hour, (long long)f.minute);
        return std::string(text);
    };
    // Five weekdays from Monday 5 January times twenty slots of 20 minutes give each series its
    // own day and time. For k = 99 that is Friday 9 January, 8:00 plus 380 minutes, or 14:20.
    const auto seriesStart = [](int k) { return at(2026, 1, 5 + k % 5, 8, (k / 5) * 20); };
    std::string text = "BEGIN:VCALENDAR\r\n";
    for (int k = 0; k < 100; ++k) {
        text +=
            "BEGIN:VEVENT\r\nUID:shared\r\nDTSTART:" + wall(seriesStart(k)) + "\r\nRRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\n";
    }
    for (int k = 0; k < 100; ++k) {
        for (int week = 0; week < 20; ++week) {
            // addDays keeps the wall time across the March clock change; adding multiples of 24
            // hours would miss the series' occurrences by an hour.
            const double occurrence = newYork().addDays(seriesStart(k), 7 * week);
            text += "BEGIN:VEVENT\r\nUID:shared\r\nRECURRENCE-ID:" + wall(occurrence) +
                    "\r\nDTSTART:" + wall(occurrence + 3600000) + "\r\nEND:VEVENT\r\n";
        }
    }
    EXPECT_GT(text.size(), 190'000u);

    TestContext context(now, "America/New_York");
    PlannerData data = documentWithFeed();
    // The 100 series come first, and overrides inside the window fill the remaining 700 places.
    EXPECT_EQ(ICS::storeFeedEvents("f", text, data, context), 800);
    EXPECT_LT(testsupport::keyText(data, "calEvents").size(), 200'000u);
    // The window ends on 3 May: weeks 0 to 16 of every series.
    std::size_t series = 0;
    for (const JSONValue& record : *data["calEvents"]->arrayValue()) {
        if (record["rrule"]->isNull()) continue;
        ++series;
        const double start = newYork().timeOf(record["start"]);
        std::vector<std::string> expected;
        // Exclusions run from the series' own first day in January, not from the window's start in
        // February. Week 17 would begin on 4 May, past the window.
        for (int week = 0; week <= 16; ++week)
            expected.push_back(JSDate::isoString(newYork().addDays(start, 7 * week)));
        std::vector<std::string> exdates;
        for (const JSONValue& x : *record["exdates"]->arrayValue()) exdates.push_back(JS::toString(x));
        ASSERT_EQ(exdates, expected);
    }
    // Without this count the loop would also pass if no series had been stored.
    EXPECT_EQ(series, 100u);
}

// Each record keeps its distinct exclusions from its first day to the window's last day.
TEST(FeedEventStore, ExclusionsKeptOnceWithinTheWindow) {
    TestContext context(at(2026, 3, 4, 10), "America/New_York");
    PlannerData data = documentWithFeed();
    // 9 March is named twice and once more by the cancelled override, but is kept once. 23
    // February precedes the series and 4 May follows the window, so both go, while the first day
    // itself and 3 May stay. The order is that of first appearance, not of date.
    const std::string text =
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:s\r\nDTSTART:20260302T090000\r\nRRULE:FREQ=DAILY\r\n"
        "EXDATE:20260309T090000,20260223T090000,20260309T090000,20260302T090000\r\n"
        "EXDATE:20260503T090000,20260504T090000\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:s\r\nRECURRENCE-ID:20260309T090000\r\nDTSTART:20260309T100000\r\n"
        "STATUS:CANCELLED\r\nEND:VEVENT\r\n";
    EXPECT_EQ(ICS::storeFeedEvents("f", text, data, context), 1);
    EXPECT_EQ((*data["calEvents"]->arrayValue())[0]["exdates"]->description(),
              R"(["2026-03-09T13:00:00.000Z","2026-03-02T14:00:00.000Z","2026-05-03T13:00:00.000Z"])");
}

// Past 512 KB of records, the oldest records are left out whole; the store still succeeds.
TEST(FeedEventStore, RecordsKeepToTheirByteBudget) {
    const double now = at(2026, 3, 4, 10);
    std::string text = "BEGIN:VCALENDAR\r\n";
    const std::string title(1000, 'x');
    // Starts are an hour or so apart from 1 March, inside the window, and 600 is below the limit
    // of 800. The titles alone come to 600,000 bytes against 524,288, so only the byte budget can
    // leave events out.
    for (int i = 0; i < 600; ++i) {
        char start[32];
        std::snprintf(start, sizeof start, "202603%02dT%02d%02d00Z", 1 + i / 24, i % 24, i % 60);
        text += std::string("BEGIN:VEVENT\r\nDTSTART:") + start + "\r\nSUMMARY:" + title + "\r\nEND:VEVENT\r\n";
    }
    TestContext context(now, "America/New_York");
    PlannerData data = documentWithFeed();
    const std::int64_t stored = ICS::storeFeedEvents("f", text, data, context);
    const std::string records = testsupport::keyText(data, "calEvents");
    EXPECT_LE(records.size(), 512u * 1024);
    // The room left over must be under 1,100 bytes, about one record with its 1,000-character
    // title.
    EXPECT_GT(records.size() + 1100, 512u * 1024);  // no more left out than needed
    EXPECT_LT(stored, 600);
    EXPECT_EQ(storedStarts(data).back(), "2026-03-25T23:59:00.000Z");  // the latest kept
    // The feed's eventCount must be the number left after trimming, the same one the call
    // returned.
    EXPECT_NE(
        testsupport::keyText(data, "calFeeds").find(R"("eventCount":)" + std::to_string(stored) + R"(,"error":null)"),
        std::string::npos);
}
