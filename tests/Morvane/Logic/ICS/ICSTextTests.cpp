/*
 * Runs the calendar-feed text helpers on small tables of input and expected output, moving from
 * single characters up to whole values: trimming, splitting and searching, then unfolding and
 * unescaping, content lines, durations, dates, class lookup and feed addresses. The tests share no
 * state, so they can run in any order. Where a helper can return no value, the tables keep that
 * result apart from a value that is zero or empty, and the loops check for presence before they
 * look inside.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/ICS/FeedEventStore.h"
#include "Morvane/Logic/ICS/ICSText.h"
#include "tests/support/fixtures/TestContext.h"

using namespace morvane;
using testsupport::datesIn;

namespace {

// Converts the slices from UTF-16 to UTF-8 so that a whole split result, empty pieces included,
// can be compared with ordinary strings.
std::vector<std::string> texts(const std::vector<ICS::Slice>& slices) {
    std::vector<std::string> out;
    for (const ICS::Slice slice : slices) out.push_back(text::fromUTF16(slice));
    return out;
}

}  // namespace

TEST(ICSText, TrimSplitAndContainment) {
    // The no-break space, the byte order mark U+FEFF and the ideographic space are trimmed like a
    // tab, while the space between the letters stays.
    EXPECT_EQ(ICS::jsTrim("\u00A0 a b\uFEFF\u3000\t"), "a b");
    EXPECT_EQ(ICS::jsTrim("\u0085a\u0085"), "\u0085a\u0085");  // not JavaScript white space
    EXPECT_EQ(ICS::jsTrim(" \u2028 "), "");

    // Splitting gives one piece more than there are separators: "a,,b," has three commas and
    // yields four pieces, the last one empty. Empty text therefore gives one empty piece, not an
    // empty list.
    const struct {
        std::u16string text;
        std::vector<std::string> pieces;
    } splits[] = {{u"a,,b,", {"a", "", "b", ""}}, {u"", {""}}, {u",", {"", ""}}, {u"abc", {"abc"}}};
    for (const auto& c : splits) EXPECT_EQ(texts(ICS::split(c.text, u',')), c.pieces);

    // An empty needle is found even in empty text. In "abcabd" the search for "ABD" has to recover
    // from the partial match at index 0 and succeed at index 3.
    const struct {
        std::u16string haystack;
        std::string needle;
        bool found;
    } contains[] = {{u"xxCanCelledxx", "CANCELLED", true},
                    {u"", "", true},
                    {u"ab", "abc", false},
                    {u"\u00C4BC", "\u00E4bc", false},
                    {u"abcabd", "ABD", true},
                    {u"CANCELLE", "CANCELLED", false},
                    // A needle beyond ASCII is matched unit for unit, only A to Z folded.
                    {u"x\u00C9y", "\u00C9", true},
                    {u"\u00C9", "\u00E9", false},
                    {u"a\U0001F600B", "\U0001F600b", true}};
    for (const auto& c : contains) EXPECT_EQ(ICS::containsASCIICaseInsensitive(c.haystack, c.needle), c.found);
}

TEST(ICSText, UnfoldingAndUnescaping) {
    // Two rules combine here: CR, LF and CRLF all become one "\n", and a break followed by a space
    // or tab disappears together with that one character. So "a\r\n  b" keeps its second space,
    // and "a\r \r\n b" loses two folds in a row.
    const struct {
        std::string in, out;
    } unfolds[] = {{"a\r\n b", "ab"}, {"a\r\n\tb", "ab"}, {"a\r\n  b", "a b"},  {"a\rb", "a\nb"},
                   {"a\n", "a\n"},    {"a\r\n", "a\n"},   {"a\r \r\n b", "ab"}, {"a\n\n b", "a\nb"}};
    for (const auto& c : unfolds) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ICS::unfold(c.in), c.out);
        // The UTF-8 and UTF-16 versions run on the same rows, so a change to one that is not made
        // in the other shows up here.
        EXPECT_EQ(text::fromUTF16(ICS::unfoldUnits(text::toUTF16(c.in))), c.out);
    }

    // The order of the passes decides the results. In the row with two backslashes before a comma,
    // the second backslash is used up with the comma, which leaves one backslash; collapsing the
    // pair first would have lost both. Trimming comes last, so a trailing escaped line break,
    // already turned into a space, vanishes.
    const struct {
        std::string in, out;
    } unescapes[] = {
        {"a\\,b", "a,b"},     {"a\\nb", "a b"},     {"a\\Nb", "a b"}, {"a\\\\b", "a\\b"},
        {"a\\\\nb", "a\\ b"},  // the line-break pass runs first
        {"a\\;b", "a;b"},     {"a\\\\,b", "a\\,b"}, {"  x  ", "x"},   {"x\\n", "x"},
    };
    for (const auto& c : unescapes) EXPECT_EQ(ICS::unescape(c.in), c.out) << c.in;
    // Absent text unescapes to an empty string, so callers need no separate case for a missing
    // property.
    EXPECT_EQ(ICS::unescape(std::nullopt), "");
}

TEST(ICSText, ContentLines) {
    // The colon decides whether a line parses at all: ":x" gives an empty name, while "NOCOLON"
    // gives no line. Property and parameter names are put in upper case, which can lengthen them
    // as in "STRASSE", but values keep their case. Parameters without a name or an equals sign are
    // dropped, and the later of two equal names wins.
    const struct {
        std::string line;
        std::optional<std::string> name;
        ICS::Params params;
        std::string value;
    } cases[] = {
        {"DTSTART;TZID=America/New_York:20260304T090000", "DTSTART", {{"TZID", "America/New_York"}}, "20260304T090000"},
        {"summary:Hello: world", "SUMMARY", {}, "Hello: world"},
        {":x", "", {}, "x"},
        {"NOCOLON", std::nullopt, {}, ""},
        {"", std::nullopt, {}, ""},
        // A quoted value keeps its colon and semicolon.
        {"X;a=\"a;b:c\";B=1:val", "X", {{"A", "a;b:c"}, {"B", "1"}}, "val"},
        // Without its closing quote the first colon ends the parameters.
        {"X;A=\"unclosed:val", "X", {{"A", "unclosed"}}, "val"},
        {"X;;=v;novalue;b=2:val", "X", {{"B", "2"}}, "val"},
        {"X;a=1;A=2:v", "X", {{"A", "2"}}, "v"},
        {"X;A=\"\":v", "X", {{"A", ""}}, "v"},
        {"stra\u00DFe;x=Case:v", "STRASSE", {{"X", "Case"}}, "v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto line = ICS::parseLine(c.line);
        // This must be an ASSERT, because the checks below dereference both optionals.
        ASSERT_EQ(line.has_value(), c.name.has_value());
        if (!line) continue;
        EXPECT_EQ(line->name, *c.name);
        EXPECT_EQ(line->params, c.params);
        EXPECT_EQ(line->value, c.value);
    }
}

TEST(ICSText, Durations) {
    constexpr double kMinute = 60000;
    // Only text that does not begin with a capital "P" gives no value; after that, parts that do
    // not fit count as nothing. Seconds and weeks add nothing, hours and minutes need the "T"
    // before them, and hours must precede minutes, so "PT5M1H" is 5 minutes. "PT1H30M" is 60 + 30
    // = 90 minutes, or 5,400,000 milliseconds.
    const struct {
        std::u16string text;
        // A double, since the last row's 1e20 days would not fit in a 64-bit integer.
        std::optional<double> millis;
    } cases[] = {
        {u"PT1H30M", 90 * kMinute},
        {u"P1DT2H", 26 * 60 * kMinute},
        {u"PT45S", 0},
        {u"P2W", 0},
        {u"PT1H30S", 60 * kMinute},
        {u"P", 0},
        {u"", std::nullopt},
        {u"-PT1H", std::nullopt},
        {u"p1d", std::nullopt},
        {u"P1D", 1440 * kMinute},
        {u"PT90M", 90 * kMinute},
        {u"P1DT", 1440 * kMinute},
        {u"P1H", 0},
        {u"P1D2H", 1440 * kMinute},
        {u"PT1H2", 60 * kMinute},
        {u"PTM", 0},
        {u"PT5M1H", 5 * kMinute},
        {u"P100000000000000000000D", 1e20 * 1440 * kMinute},
    };
    for (const auto& c : cases) EXPECT_EQ(ICS::durationMillis(c.text), c.millis) << text::fromUTF16(c.text);
}

TEST(ICSText, DateValues) {
    const ICS::Params dateValue = {{"VALUE", "DATE"}};
    const ICS::Params lowerDate = {{"VALUE", "date"}};
    const ICS::Params otherZone = {{"TZID", "Europe/Berlin"}};
    // Times without a final "Z" are read in the zone passed in, even when TZID names another:
    // 09:00 with Europe/Berlin is still 09:00 in New York, hence 14:00Z. Fields out of range carry
    // over, so day 00 of March is 28 February and month 00 is the previous December. Years below
    // 100 land in the 1900s, as with JavaScript's Date. In the spring gap 02:30 takes the offset
    // from before the change, five hours, giving 07:30Z.
    const struct {
        const char* zone;
        std::optional<std::string> text;
        const ICS::Params* params;
        std::optional<std::string> iso;  // none: no value; "Invalid Date": NaN
        // True when the text has no time part or VALUE is exactly "DATE"; lower-case "date" leaves
        // the time in force.
        bool allDay;
    } cases[] = {
        {"America/New_York", "20260304", nullptr, "2026-03-04T05:00:00.000Z", true},
        {"America/New_York", " 20260304\t", nullptr, "2026-03-04T05:00:00.000Z", true},
        {"America/New_York", "20260304T090000", nullptr, "2026-03-04T14:00:00.000Z", false},
        {"America/New_York", "20260304T090000", &otherZone, "2026-03-04T14:00:00.000Z", false},
        {"America/New_York", "20260304T090000Z", &otherZone, "2026-03-04T09:00:00.000Z", false},
        {"America/New_York", "20260304T090000", &dateValue, "2026-03-04T05:00:00.000Z", true},
        {"America/New_York", "20260304T090000", &lowerDate, "2026-03-04T14:00:00.000Z", false},
        {"America/New_York", "20260001", nullptr, "2025-12-01T05:00:00.000Z", true},
        {"America/New_York", "20260300", nullptr, "2026-02-28T05:00:00.000Z", true},
        {"America/New_York", "20240230", nullptr, "2024-03-01T05:00:00.000Z", true},
        {"America/New_York", "20260308T023000", nullptr, "2026-03-08T07:30:00.000Z", false},  // in the gap
        {"America/New_York", "20261101T013000", nullptr, "2026-11-01T05:30:00.000Z", false},  // earlier of two
        {"UTC", "20260304T240000Z", nullptr, "2026-03-05T00:00:00.000Z", false},
        {"UTC", "00500101", nullptr, "1950-01-01T00:00:00.000Z", true},
        {"UTC", "00500101T000000Z", nullptr, "1950-01-01T00:00:00.000Z", false},
        {"UTC", "99999999T999999", nullptr, "+010007-06-11T04:40:39.000Z", false},
        {"UTC", "2026-03-04", nullptr, std::nullopt, false},
        {"UTC", "20260304T0900", nullptr, std::nullopt, false},
        {"UTC", "20260304T090000+0100", nullptr, std::nullopt, false},
        {"UTC", "20260304X090000", nullptr, std::nullopt, false},
        {"UTC", "20260304T090000z", nullptr, std::nullopt, false},
        {"UTC", "2026030a", nullptr, std::nullopt, false},
        {"UTC", "", nullptr, std::nullopt, false},
        {"UTC", std::nullopt, nullptr, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(absent)"));
        const auto value = ICS::parseDateValue(c.text, c.params, datesIn(c.zone));
        ASSERT_EQ(value.has_value(), c.iso.has_value());
        if (!value) continue;
        EXPECT_EQ(JSDate::isoString(value->date), *c.iso);
        EXPECT_EQ(value->allDay, c.allDay);
    }
}

// Lookup follows JavaScript's strict equality: the number 1 and the string "1" differ, NaN equals
// nothing, and an array never matches another array with the same content.
TEST(ICSText, FindClass) {
    PlannerData data;
    data.set("classes", JSONParser::parse(R"([5, {"name":"no id"}, {"id":null,"name":"null"},
        {"id":"c1","name":"one"}, {"id":1,"name":"number"}, {"id":[1],"name":"array"}])"));
    // Reduces a lookup to the name of the class found, so a failure shows which entry matched. No
    // entry is itself named "none".
    const auto nameOf = [&](JS::Operand id) -> std::string {
        const auto found = ICS::findClass(id, data);
        return found ? JS::toString((*found)["name"]) : "none";
    };
    EXPECT_EQ(nameOf(std::nullopt), "none");  // 5 comes first and is not a class
    EXPECT_EQ(nameOf(JSONValue()), "null");
    EXPECT_EQ(nameOf(JSONValue("c1")), "one");
    EXPECT_EQ(nameOf(JSONValue(1)), "number");
    EXPECT_EQ(nameOf(JSONValue("1")), "none");
    EXPECT_EQ(nameOf(JSONValue(std::numeric_limits<double>::quiet_NaN())), "none");
    EXPECT_EQ(nameOf(JSONParser::parse("[1]")), "none");

    // An absent id matches the first entry without one. Here that is an object and is returned; in
    // the list above it was the 5, which ended the search although an object without an id
    // followed.
    data.set("classes", JSONParser::parse(R"([{"name":"first"}, 5])"));
    EXPECT_EQ(nameOf(std::nullopt), "first");
    // An object under "classes" is not searched, even when its own id would match.
    data.set("classes", JSONParser::parse(R"({"id":"c1"})"));
    EXPECT_EQ(nameOf(JSONValue("c1")), "none");
}

TEST(ICSText, FeedAddresses) {
    const struct {
        std::string in, out;
    } cases[] = {{"  WEBCAL://x.example/a.ics \n", "https://x.example/a.ics"},
                 {"webcal://", "https://"},
                 {"WebCal://\u00C4\u00D6", "https://\u00C4\u00D6"},
                 {" http://a.example ", "http://a.example"},
                 {" webcal:/", "webcal:/"},
                 {"webcals://a", "webcals://a"},
                 {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(ICS::httpUrl(c.in), c.out) << c.in;
}
