/*
 * Checks the iCalendar parser, from the text of a feed to a list of events with times as UTC
 * instants. The small tests wrap hand-written components in a calendar, parse them with New York
 * as the local zone and compare the resulting fields. They cover line folding, event boundaries,
 * default ends and the way an override adds an exclusion to its series. The larger tests run whole
 * sample files: one compares the events with a golden file, the other checks that recurrence rules
 * pass through unchanged.
 */
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Logic/ICS/ICSParser.h"
#include "Morvane/Logic/ICS/ICSText.h"
#include "tests/support/fixtures/TestContext.h"
#include "tests/support/fixtures/TestData.h"

using namespace morvane;
using testsupport::datesIn;

namespace {

// An event as the golden files hold it: the fields a reader of the store sees.
JSONValue eventJSON(const ICS::Event& e) {
    JSONValue::Array exdates;
    for (const double t : e.exdates) exdates.emplace_back(JSDate::isoString(t));
    // An absent time is written as JSON null, so the golden file tells a missing time from a wrong
    // one.
    const auto time = [](std::optional<double> t) { return t ? JSONValue(JSDate::isoString(*t)) : JSONValue(); };
    return JSONObject{{"title", JSONValue::from(e.title)},
                      {"start", time(e.start)},
                      {"end", time(e.end)},
                      {"allDay", e.allDay ? JSONValue(*e.allDay) : JSONValue()},
                      {"rrule", JSONValue::from(e.rrule)},
                      {"exdates", std::move(exdates)},
                      {"uid", JSONValue::from(e.uid)},
                      {"recurrenceId", time(e.recurrenceId)}};
}

// A file with more events than this is held in the golden as one summary object.
constexpr std::size_t kGoldenEvents = 100;

std::vector<ICS::Event> parseNY(std::string_view feed) {
    return ICS::parse(feed, datesIn("America/New_York"));
}

// The body must end each of its lines with CRLF itself, or END:VCALENDAR would run into its last
// line.
std::string feed(std::string_view body) {
    return "BEGIN:VCALENDAR\r\n" + std::string(body) + "END:VCALENDAR\r\n";
}

// The text "(none)" for a missing time lets a comparison fail with a readable message where
// dereferencing an empty optional would be undefined.
std::string iso(std::optional<double> t) {
    return t ? JSDate::isoString(*t) : "(none)";
}

std::string newYorkStamp(double t) {
    return datesIn("America/New_York").localStamp(t);
}

}  // namespace

TEST(ICSParser, ReadsTheEventsProperties) {
    // One event gathers the tolerated forms: a byte order mark, a lower-case property name,
    // trailing blanks on the BEGIN and END lines, a folded line, and escapes. The fold joins
    // "Chem" and "istry", the escaped comma becomes a plain one, and the escaped line break
    // becomes a space.
    const std::string text = "\xEF\xBB\xBF" + feed(
                                                  "BEGIN:VEVENT  \r\n"
                                                  "summary:Chem\r\n istry\\, Lab\\nB\r\n"
                                                  "DTSTART;TZID=Europe/Berlin:20260304T090000\r\n"
                                                  "DTEND:20260304T103000Z\r\n"
                                                  "RRULE:FREQ=WEEKLY;BYDAY=WE \r\n"
                                                  "EXDATE:20260311T090000,junk,20260318T090000\r\n"
                                                  "EXDATE;VALUE=DATE:20260325\r\n"
                                                  "UID:abc@x\r\n"
                                                  "STATUS:CONFIRMED\r\n"
                                                  "END:VEVENT \t\r\n");
    const auto events = parseNY(text);
    ASSERT_EQ(events.size(), 1u);
    const ICS::Event& e = events[0];
    EXPECT_EQ(e.title, "Chemistry, Lab B");
    EXPECT_EQ(iso(e.start), "2026-03-04T14:00:00.000Z");  // the TZID is not read
    EXPECT_EQ(iso(e.end), "2026-03-04T10:30:00.000Z");
    EXPECT_EQ(e.allDay, false);
    EXPECT_EQ(e.rrule, "FREQ=WEEKLY;BYDAY=WE");  // the line was trimmed, the value kept
    // Two EXDATE lines add up to one list. The unreadable entry "junk" is skipped without losing
    // its neighbours, and the date alone stands for local midnight, 04:00 UTC under daylight time.
    ASSERT_EQ(e.exdates.size(), 3u);
    EXPECT_EQ(iso(e.exdates[0]), "2026-03-11T13:00:00.000Z");
    EXPECT_EQ(iso(e.exdates[1]), "2026-03-18T13:00:00.000Z");
    EXPECT_EQ(iso(e.exdates[2]), "2026-03-25T04:00:00.000Z");
    EXPECT_EQ(e.uid, "abc@x");
    EXPECT_FALSE(e.cancelled);
    EXPECT_FALSE(e.recurrenceId);
}

TEST(ICSParser, EventBoundariesAndDefaultEnds) {
    // Several cases fix rules that are easy to lose. Without a usable end, a timed event lasts one
    // hour and an all-day event 24 hours. DURATION counts only after DTSTART, so PT5H placed
    // before it still gives 09:00 to 10:00. Properties inside an alarm do not reach the event
    // around it, and a cancelled event does not appear in the result.
    const struct {
        const char* name;
        std::string body;
        // Starts and ends lie flat in one list, two entries an event, so an event too many or too
        // few fails the comparison as well.
        std::vector<std::string> startsAndEnds;  // start, end of each event
    } cases[] = {
        {"lower-case component lines open nothing", "begin:vevent\r\nDTSTART:20260304T090000Z\r\nend:vevent\r\n", {}},
        {"missing END at the end of the text", "BEGIN:VEVENT\r\nDTSTART:20260304T090000Z\r\n", {}},
        {"no start", "BEGIN:VEVENT\r\nSUMMARY:x\r\nEND:VEVENT\r\n", {}},
        {"a second BEGIN discards the open event",
         "BEGIN:VEVENT\r\nDTSTART:20260304T090000Z\r\nBEGIN:VEVENT\r\nDTSTART:20260305T090000Z\r\nEND:VEVENT\r\n",
         {"2026-03-05T09:00:00.000Z", "2026-03-05T10:00:00.000Z"}},
        {"all-day lasts a day of milliseconds",
         "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20261031\r\nEND:VEVENT\r\n",
         {"2026-10-31T04:00:00.000Z", "2026-11-01T04:00:00.000Z"}},
        {"duration",
         "BEGIN:VEVENT\r\nDTSTART:20260304T090000Z\r\nDURATION:PT1H30M\r\nEND:VEVENT\r\n",
         {"2026-03-04T09:00:00.000Z", "2026-03-04T10:30:00.000Z"}},
        {"zero, weeks and negative durations leave the default",
         "BEGIN:VEVENT\r\nDTSTART:20260304T090000Z\r\nDURATION:PT0M\r\nDURATION:P2W\r\nDURATION:-PT5H\r\nEND:"
         "VEVENT\r\n",
         {"2026-03-04T09:00:00.000Z", "2026-03-04T10:00:00.000Z"}},
        {"duration before the start",
         "BEGIN:VEVENT\r\nDURATION:PT5H\r\nDTSTART:20260304T090000Z\r\nEND:VEVENT\r\n",
         {"2026-03-04T09:00:00.000Z", "2026-03-04T10:00:00.000Z"}},
        {"an alarm's duration and summary are its own",
         "BEGIN:VEVENT\r\nDTSTART:20260304T090000Z\r\nBEGIN:VALARM\r\nDURATION:PT15M\r\nSUMMARY:ring\r\n"
         "END:VALARM\r\nEND:VEVENT\r\n",
         {"2026-03-04T09:00:00.000Z", "2026-03-04T10:00:00.000Z"}},
        {"hyphenated and offset dates are unreadable",
         "BEGIN:VEVENT\r\nDTSTART:2026-03-04\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nDTSTART:20260304T0900\r\nEND:VEVENT\r\n"
         "BEGIN:VEVENT\r\nDTSTART:20260304T090000+0100\r\nEND:VEVENT\r\n",
         {}},
        {"a quoted parameter with a colon",
         "BEGIN:VEVENT\r\nDTSTART;TZID=\"Eastern: US\":20260304T090000\r\nEND:VEVENT\r\n",
         {"2026-03-04T14:00:00.000Z", "2026-03-04T15:00:00.000Z"}},
        {"cancelled in any case", "BEGIN:VEVENT\r\nDTSTART:20260304T090000Z\r\nSTATUS:cancelled\r\nEND:VEVENT\r\n", {}},
        {"lines outside events", "DTSTART:20260304T090000Z\r\nBEGIN:VEVENT\r\nEND:VEVENT\r\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> got;
        for (const ICS::Event& e : parseNY(feed(c.body))) {
            got.push_back(iso(e.start));
            got.push_back(iso(e.end));
        }
        EXPECT_EQ(got, c.startsAndEnds);
    }
}

// The folds split é after its first byte and the emoji after its second, one continued by a space
// and the other by a tab. Lines therefore have to be joined as bytes before the text is read as
// UTF-8; decoding each piece first would damage both characters.
TEST(ICSParser, FoldInsideACharacterKeepsItWhole) {
    const auto events =
        parseNY(feed("BEGIN:VEVENT\r\nDTSTART:20260304T090000Z\r\nSUMMARY:Caf\xC3\r\n \xA9 "
                     "\xF0\x9F\r\n\t\x98\x80\r\nEND:VEVENT\r\n"));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].title, "Caf\u00E9 \U0001F600");
}

TEST(ICSParser, OverridesExcludeTheirOccurrence) {
    const auto events =
        parseNY(feed("BEGIN:VEVENT\r\nUID:s\r\nDTSTART:20260304T090000Z\r\nRRULE:FREQ=WEEKLY\r\n"
                     "EXDATE:20260401T090000Z\r\nEND:VEVENT\r\n"
                     "BEGIN:VEVENT\r\nUID:s\r\nRECURRENCE-ID:20260311T090000Z\r\n"
                     "DTSTART:20260311T090000Z\r\nSTATUS:CANCELLED\r\nEND:VEVENT\r\n"
                     "BEGIN:VEVENT\r\nUID:s\r\nRECURRENCE-ID:20260318T090000Z\r\n"
                     "DTSTART:20260318T100000Z\r\nSUMMARY:moved\r\nEND:VEVENT\r\n"
                     "BEGIN:VEVENT\r\nUID:\r\nRECURRENCE-ID:20260325T090000Z\r\n"
                     "DTSTART:20260325T100000Z\r\nEND:VEVENT\r\n"
                     "BEGIN:VEVENT\r\nUID:\r\nDTSTART:20260304T090000Z\r\nEND:VEVENT\r\n"));
    // Five components give four events: the cancelled override is dropped, but only after its
    // RECURRENCE-ID has excluded 11 March from the series.
    ASSERT_EQ(events.size(), 4u);
    std::vector<std::string> exdates;
    for (const double t : events[0].exdates) exdates.push_back(JSDate::isoString(t));
    // The series' own EXDATE comes first, then the overrides in feed order, so the list is not
    // sorted by date.
    EXPECT_EQ(exdates, (std::vector<std::string>{"2026-04-01T09:00:00.000Z", "2026-03-11T09:00:00.000Z",
                                                 "2026-03-18T09:00:00.000Z"}));
    EXPECT_EQ(events[1].title, "moved");
    EXPECT_TRUE(events[3].exdates.empty());  // an empty UID joins nothing
}

// Under a UID shared by several series, an override joins the series that can have an occurrence
// at its time (local or UTC time of day, on a day of the rule); one that fits none joins them all.
TEST(ICSParser, OverridesJoinTheSeriesTheyCanBelongTo) {
    // Three events without a RECURRENCE-ID share one UID: a weekly one at 14:00 UTC, a daily one
    // at 09:30 and a single one on 5 March at 09:30. The four overrides after them fit the weekly
    // one, both of the 09:30 ones, the daily one alone, and none.
    const auto events =
        parseNY(feed("BEGIN:VEVENT\r\nUID:u\r\nDTSTART:20260302T140000Z\r\nRRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\n"
                     "BEGIN:VEVENT\r\nUID:u\r\nDTSTART:20260304T093000\r\nRRULE:FREQ=DAILY;INTERVAL=2\r\nEND:VEVENT\r\n"
                     "BEGIN:VEVENT\r\nUID:u\r\nDTSTART:20260305T093000\r\nEND:VEVENT\r\n"
                     "BEGIN:VEVENT\r\nUID:u\r\nRECURRENCE-ID:20260316T140000Z\r\nDTSTART:20260316T150000Z\r\n"
                     "END:VEVENT\r\n"
                     "BEGIN:VEVENT\r\nUID:u\r\nRECURRENCE-ID:20260305T093000\r\nDTSTART:20260305T100000\r\n"
                     "END:VEVENT\r\n"
                     "BEGIN:VEVENT\r\nUID:u\r\nRECURRENCE-ID:20260306T093000\r\nDTSTART:20260306T100000\r\n"
                     "END:VEVENT\r\n"
                     "BEGIN:VEVENT\r\nUID:u\r\nRECURRENCE-ID:20260306T120000\r\nDTSTART:20260306T100000\r\n"
                     "END:VEVENT\r\n"));
    // Overrides stay in the result as events of their own, so the three originals are at indexes 0
    // to 2 and the four overrides follow.
    ASSERT_EQ(events.size(), 7u);
    // Local stamps are used so that the times can be compared directly with the wall times in the
    // feed.
    const auto exdates = [&](std::size_t i) {
        std::vector<std::string> out;
        for (const double t : events[i].exdates) out.push_back(newYorkStamp(t));
        return out;
    };
    // Monday 16 March at 14:00 UTC is 10:00 daylight time: the weekly series' own time in UTC.
    EXPECT_EQ(exdates(0), (std::vector<std::string>{"2026-03-16T10:00:00", "2026-03-06T12:00:00"}));
    // The daily rule is read without its interval: 5 and 6 March are both among its days.
    EXPECT_EQ(exdates(1),
              (std::vector<std::string>{"2026-03-05T09:30:00", "2026-03-06T09:30:00", "2026-03-06T12:00:00"}));
    // The single event can only occur at its own start, so the override for 09:30 on 6 March does
    // not join it. The one at 12:00 fits nothing and is therefore added to all three.
    EXPECT_EQ(exdates(2), (std::vector<std::string>{"2026-03-05T09:30:00", "2026-03-06T12:00:00"}));
}

TEST(ICSParser, LooksLikeCalendar) {
    // The marker is found in any letter case and anywhere in the text, not just at its start.
    EXPECT_TRUE(ICS::looksLikeCalendar("x\nbegin:VCalendar\n"));
    EXPECT_FALSE(ICS::looksLikeCalendar("BEGIN:VCALENDA"));
    EXPECT_FALSE(ICS::looksLikeCalendar("BEGIN: VCALENDAR"));
    // The literal is split because a hex escape takes in each hex digit that follows: the B and E
    // of BEGIN would otherwise become part of the second escape.
    EXPECT_TRUE(
        ICS::looksLikeCalendar("\xFF\xFE"
                               "BEGIN:VCALENDAR"));
}

// Every shared conformance file, parsed in New York, against the reviewed events of each. Set
// TALVOR_WRITE_ICS_GOLDEN=1 to rewrite the golden after reviewing a change.
TEST(ICSParser, ConformanceFilesMatchTheirGolden) {
    JSONObject all;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(testsupport::testdata("ics"))) {
        if (entry.path().extension() == ".ics") files.push_back(entry.path());
    }
    // Directory iteration has no fixed order, so sorting keeps the golden file stable from run to
    // run.
    std::ranges::sort(files);
    // Guards against a missing or nearly empty data folder, where there would be too little to
    // compare.
    ASSERT_GT(files.size(), 100u);
    for (const auto& path : files) {
        const std::string bytes = testsupport::readFile(path);
        JSONValue::Array events;
        for (const ICS::Event& e : parseNY(bytes)) events.push_back(eventJSON(e));
        // A benchmark-sized file is kept to its count and its ends, so the golden stays small.
        if (events.size() > kGoldenEvents) {
            // The summary is built from the old array before the assignment replaces it, so the
            // count and both ends are those of the full list.
            events = {JSONObject{{"count", events.size()}, {"first", events.front()}, {"last", events.back()}}};
        }
        all.set(std::filesystem::relative(path, testsupport::testdata("ics")).string(), JSONValue(std::move(events)));
    }
    const auto golden = testsupport::fixture("ics/conformance_events.json");
    std::string text;
    JSONWriter::write(JSONValue(all), text);
    // When the variable is set, the golden is overwritten before it is read back, so the
    // comparison below then checks the new output against itself.
    if (std::getenv("TALVOR_WRITE_ICS_GOLDEN")) std::ofstream(golden, std::ios::binary) << text << "\n";
    const JSONValue expected = JSONParser::parse(testsupport::readFile(golden));
    ASSERT_TRUE(expected.isObject()) << golden;
    for (const auto& [name, events] : *expected.objectValue()) {
        SCOPED_TRACE(name);
        // A file named in the golden but absent from the data reads as null and fails here under
        // its own name.
        EXPECT_EQ(all[name].value_or(JSONValue()).description(), events.description());
    }
    // The loop visits only names in the golden; the count catches a data file that has no entry
    // there.
    EXPECT_EQ(all.count(), expected.objectValue()->count());

    // These last checks read the parsed events and not the golden, so they hold even in a run that
    // has just rewritten it.
    const auto titles = [&](std::string_view file) {
        std::vector<std::string> out;
        for (const JSONValue& e : *all[file]->arrayValue()) out.push_back(JS::toString(e["title"]));
        return out;
    };
    const auto has = [](const std::vector<std::string>& list, std::string_view title) {
        return std::ranges::find(list, title) != list.end();
    };
    EXPECT_TRUE(has(titles("icalendar-py/alarm_google_future.ics"), "event with alarms"));
    // 17:30 UTC is 13:30 in New York during daylight time.
    bool found1330 = false;
    for (const JSONValue& e :
         *all["icalendar-py/issue_237_fail_to_parse_timezone_with_non_ascii_tzid.ics"]->arrayValue())
        found1330 = found1330 || JS::toString(e["start"]).find("T17:30:00") != std::string::npos;
    EXPECT_TRUE(found1330);
    std::vector<std::string> seriesExdates;
    for (const JSONValue& e : *all["libical/2446.ics"]->arrayValue()) {
        // Events with a recurrenceId are overrides and are skipped, leaving the two that share
        // this UID; both must carry the same exclusions.
        if (JS::toString(e["uid"]) == "guid-1@host1.com" && e["recurrenceId"]->isNull())
            seriesExdates.push_back(e["exdates"]->description());
    }
    ASSERT_EQ(seriesExdates.size(), 2u);
    EXPECT_EQ(seriesExdates[0], seriesExdates[1]);
}

// Recurrence rules of the libical suites as feeds: each is kept verbatim.
TEST(ICSParser, RecurrenceSuitesKeepEveryRuleVerbatim) {
    // The suite is plain text in which a rule is followed by its DTSTART line. The loop holds the
    // latest rule until a DTSTART arrives, then turns the pair into one event.
    const std::string recurrences = testsupport::readFile(testsupport::testdata("ics/libical/icalrecur_test.txt"));
    ASSERT_FALSE(recurrences.empty());
    std::string body;
    std::vector<std::string> rules;
    std::string rule;
    std::istringstream lines(recurrences);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("RRULE:", 0) == 0) rule = line.substr(6);
        if (line.rfind("DTSTART", 0) == 0 && !rule.empty()) {
            body += "BEGIN:VEVENT\r\n" + line + "\r\nRRULE:" + rule + "\r\nEND:VEVENT\r\n";
            // The parser trims lines, so the expected rule is trimmed in the same way; otherwise a
            // trailing blank in the suite would look like a changed rule.
            rules.push_back(ICS::jsTrim(rule));
            // Clearing the rule keeps a later DTSTART without a rule of its own from reusing this
            // one.
            rule.clear();
        }
    }
    ASSERT_GT(rules.size(), 50u);
    std::vector<std::string> got;
    // An event without a rule still adds an entry, so a lost rule shows up at its own position and
    // does not shift the ones after it.
    for (const ICS::Event& e : parseNY(feed(body))) got.push_back(e.rrule.value_or("(none)"));
    EXPECT_EQ(got, rules);

    std::size_t withRules = 0;
    for (const ICS::Event& e : parseNY(testsupport::readFile(testsupport::testdata("ics/libical/recur.txt"))))
        withRules += e.rrule.has_value();
    // The exact number is left open; the bound only shows that rules are also found in a complete
    // calendar file, not just in the events built above.
    EXPECT_GT(withRules, 10u);
}
