/*
 * Tests the quick-add parser from its small text helpers up to whole lines. Each parser gets its
 * own now, class list, assignment history, week start and timetable, so results do not depend on
 * the machine's clock or zone. The helper at turns a New York wall time into an instant, and
 * parserAt builds a parser from JSON text. Whole results are compared where untouched fields
 * matter, and single fields where a table of phrases is checked.
 */
#include "Morvane/Logic/QuickAdd/QuickAdd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/QuickAdd/QuickAddText.h"
#include "tests/Morvane/Logic/QuickAdd/QuickAddTestSupport.h"
#include "tests/support/fixtures/JSONPrinting.h"

namespace morvane {
namespace {

using QuickAdd::Parser;
using QuickAdd::Result;

// Lives at namespace scope, so it outlasts every parser and clock that the tests build from it.
const std::unique_ptr<icu::TimeZone> kZone = testsupport::newYork();

// The instant of a New York wall time.
double at(int year, int month, int date, int h = 0, int min = 0) {
    // Months are counted from 1 here and from 0 in makeDay, as in JavaScript's Date. For at(2026,
    // 5, 4, 9) the local 09:00 becomes 13:00 UTC, since New York is four hours behind in May.
    const JSClock clock(*kZone);
    return clock.utcFromLocal(JSClock::makeDay(year, month - 1, date) * 86400000.0 + h * 3600000.0 + min * 60000.0);
}

// Copies the array out before the temporary parsed value is destroyed. The text must hold a JSON
// array, because the result is dereferenced without a check.
JSONValue::Array array(std::string_view json) {
    return *JSONParser::parse(json).arrayValue();
}

// By default there are no classes, no history, an absent week start and no timetable callback.
Parser parserAt(double now, std::string_view classes = "[]", std::string_view assignments = "[]",
                std::optional<JSONValue> weekStart = std::nullopt, QuickAdd::PeriodsFor periods = nullptr) {
    return Parser(now, array(classes), array(assignments), std::move(weekStart), *kZone, std::move(periods));
}

TEST(QuickAddText, TrimsAndCollapsesJavaScriptWhiteSpace) {
    EXPECT_EQ(QuickAdd::jsTrim("\u00A0 x y \uFEFF\u3000"), "x y");
    // U+0085 is white space in Unicode but not in JavaScript, so neither trimming nor collapsing
    // may touch it.
    EXPECT_EQ(QuickAdd::jsTrim("\u0085x"), "\u0085x");
    // A single white-space character stays what it is; runs of two or more become one space.
    // Collapsing does not trim, so the two spaces at the end of the last case leave one.
    EXPECT_EQ(QuickAdd::collapseSpaces("\t"), "\t");
    EXPECT_EQ(QuickAdd::collapseSpaces("a \tb"), "a b");
    EXPECT_EQ(QuickAdd::collapseSpaces("a\u00A0\u2028b\u0085\u0085c  "), "a b\u0085\u0085c ");
}

TEST(QuickAddText, SmallHelpersFollowJavaScript) {
    using V = std::vector<std::string>;
    EXPECT_EQ(QuickAdd::asciiTokens("Intro to Bio-Chem 101", 3), (V{"ntro", "hem"}));
    EXPECT_EQ(QuickAdd::asciiTokens("aa bb\u00E9aa", 2), (V{"aa", "bb", "aa"}));
    // Every regex syntax character gets a backslash, while the hyphen, the slash and letters
    // beyond ASCII stay bare.
    EXPECT_EQ(QuickAdd::qaEsc(R"(.*+?^${}()|[]\-/ é)"), R"(\.\*\+\?\^\$\{\}\(\)\|\[\]\\-/ é)");
    EXPECT_TRUE(QuickAdd::isDigits("0129"));
    // An empty text is not a number, and digits of other scripts, such as U+0661, do not count.
    for (const char* no : {"", "1a", " 1", "\u0661"}) EXPECT_FALSE(QuickAdd::isDigits(no)) << no;
    EXPECT_TRUE(QuickAdd::utf16Contains("abc", ""));
    EXPECT_TRUE(QuickAdd::utf16Contains("a\U0001F600b", "\U0001F600b"));
    EXPECT_FALSE(QuickAdd::utf16Contains("ab", "abc"));
    // Offsets are in UTF-16 code units: a cut inside a surrogate pair leaves U+FFFD.
    EXPECT_EQ(QuickAdd::unitSlice("a\U0001F600b", 1, 3), "\U0001F600");
    // The emoji takes units 1 and 2, so a slice from 2 starts at its second half.
    EXPECT_EQ(QuickAdd::unitSlice("a\U0001F600b", 2), "\uFFFDb");
    EXPECT_EQ(QuickAdd::unitSlice("a\U0001F600b", 0, 2), "a\uFFFD");
    // A start beyond the end gives an empty text; the two offsets are not swapped.
    EXPECT_EQ(QuickAdd::unitSlice("ab", 5, 1), "");
    const Parser p = parserAt(0);
    // The match index counts UTF-16 units: x is 0, the emoji 1 and 2, the spaces 3 and 5, é 4, so
    // "!!" starts at 6. The spaces left on both sides of the cut collapse into one.
    EXPECT_EQ(p.qaCut("x\U0001F600 \u00E9 !!  y", JSMatch{6, {"!!"}}), "x\U0001F600 \u00E9 y");
    // The cut's length comes from the matched text in UTF-16 units too: U+FFFD and "!!" make
    // three, which removes the emoji's second half and leaves its first as U+FFFD.
    EXPECT_EQ(p.qaCut("\U0001F600!!", JSMatch{1, {"\uFFFD!!"}}), "\uFFFD");
    EXPECT_EQ(p.titleCase("read ch 3"), "Read Ch 3");
    // Word starts follow the ASCII rule. An underscore or a digit belongs to the word, so the
    // letter after it stays small, but é does not, so the t after it counts as a new start.
    EXPECT_EQ(p.titleCase("x_y 2b \u00E9t\u00E9 a"), "X_y 2b \u00E9T\u00E9 A");
}

TEST(QuickAddText, GuessesTheTypeByTheFirstListWithAHit) {
    const std::pair<const char*, const char*> cases[] = {
        {"pop-quiz", "quiz"},      {"quizzes and tests", "quiz"},
        {"Final   Exam!", "test"}, {"write-up", "essay"},
        {"rough_draft", "essay"},  {"slides", "project"},
        {"pg 4", "homework"},      {"lab", "assignment"},
        {"reader", "assignment"},  {"HW #3", "homework"},
        {"", "assignment"},        {"caf\u00E9 essay", "essay"},
    };
    // The order of the lists decides when several match: "quizzes and tests" is a quiz. Words must
    // match whole, so "reader" is not reading homework, and a text with no hit is a plain
    // assignment.
    for (const auto& [text, type] : cases) EXPECT_EQ(QuickAdd::guessType(text), type) << text;
}

TEST(QuickAddText, CleansFillerWordsAndSeparatorsOffTheTitle) {
    const std::pair<const char*, const char*> cases[] = {
        {"due on: my essay -", "Essay"},
        {"Chapter 3 notes", "Chapter 3 notes"},
        {"Online quiz", "Online quiz"},
        {"for \u2014 the lab,", "The lab"},
        {"essay due by", "Essay"},
        {"\u00E9t\u00E9 due", "\u00E9t\u00E9"},
        {"due", ""},
        {"  ;  ", ""},
    };
    // Fillers are taken off both ends until none is left, as "due on: my" shows, but only as whole
    // words, so "Online" keeps its first two letters. Just an ASCII first letter is capitalised,
    // and a title made of fillers alone becomes empty.
    for (const auto& [text, title] : cases) EXPECT_EQ(QuickAdd::cleanTitle(text), title) << text;
}

TEST(QuickAddText, DerivesClassAliases) {
    using V = std::vector<std::string>;
    // The initials of "AP", "U", "S" and "History" give "aush", and keeping the short "AP" whole
    // gives "apush". The distinctive word "history" stands as an alias by itself.
    EXPECT_EQ(QuickAdd::classAliases("AP U.S. History"), (V{"aush", "apush", "history"}));
    EXPECT_EQ(QuickAdd::classAliases("Biology"), V{});
    // The two initials "ab" are too short to become an alias, while "apb" is long enough.
    EXPECT_EQ(QuickAdd::classAliases("AP Biology"), (V{"apb", "biology"}));
    EXPECT_EQ(QuickAdd::classAliases("A B C"), V{"abc"});
    EXPECT_EQ(QuickAdd::classAliases("Intro to Study Skills"),
              (V{"itss", "itoss", "intro study skills", "intro", "skills"}));
}

TEST(QuickAddText, BuildsTheDayAndMonthAlternations) {
    // Alternatives are tried from left to right, so "thurs" has to come before "thur" and "thur"
    // before "thu"; otherwise the shorter form would be tried first.
    EXPECT_EQ(
        QuickAdd::dayRE(),
        "wednesday|thursday|saturday|tuesday|sunday|monday|friday|thurs|tues|weds|thur|sun|mon|tue|wed|thu|fri|sat");
    // Each full name is followed by its short form, which is why "may" appears twice. "sept" comes
    // after "sep" and is still read, as the "sept 9th" case further down shows.
    EXPECT_EQ(QuickAdd::monthRE(),
              "january|jan|february|feb|march|mar|april|apr|may|may|june|jun|july|jul|august|aug|september|sep|"
              "october|oct|november|nov|december|dec|sept");
    EXPECT_EQ(QuickAdd::stop().size(), 52u);
    for (const JSRegex* re :
         {&QuickAdd::nextBeforeClassRE(), &QuickAdd::nextClassRE(), &QuickAdd::bareType(), &QuickAdd::cleanLead(),
          &QuickAdd::cleanTail(), &QuickAdd::countedRE(), &QuickAdd::fractionRE()})
        EXPECT_TRUE(re->compiled());
}

TEST(QuickAddParse, EmptyAndTitleLessLinesAsWholeRecords) {
    const Parser p = parserAt(at(2026, 5, 4, 9));
    Result empty;
    // The whole record is compared, so every field not set here must still hold its default.
    empty.error = "Type something to add";
    EXPECT_EQ(p.parse(" \t\u00A0 "), empty);
    Result tomorrow;
    // The error does not discard what was read: the due date is still filled in, at 23:59 because
    // no time was typed.
    tomorrow.error = "Add a title too";
    tomorrow.dueDate = "2026-05-05T23:59:00";
    tomorrow.hasDate = true;
    tomorrow.nextClass = false;
    EXPECT_EQ(p.parse("tomorrow"), tomorrow);
    // With classes the fallback class is still filled in.
    const Parser withClasses = parserAt(at(2026, 5, 4, 9), R"([{"id":"b","name":"Biology"}])");
    tomorrow.classId = JSONValue("b");
    tomorrow.className = JSONValue("Biology");
    tomorrow.classSource = "fallback";
    EXPECT_EQ(withClasses.parse("tomorrow"), tomorrow);
}

TEST(QuickAddParse, ReadsAFullLine) {
    const Parser p = parserAt(at(2026, 5, 4, 9));
    Result expected;
    expected.ok = true;
    expected.title = "Essay on Gatsby";
    expected.type = "essay";
    expected.priority = "medium";
    expected.estMinutes = 45;
    expected.dueDate = "2026-05-08T15:00:00";
    expected.hasDate = true;
    expected.nextClass = false;
    // The coming Friday after Monday 4 May is the 8th, and 3pm sets 15:00. The phrases for date,
    // time, priority and duration are all cut out, and the leftover "due" is cleaned off the
    // title.
    EXPECT_EQ(p.parse("Essay on Gatsby due friday at 3pm !! 45 min"), expected);
    Result read;
    read.ok = true;
    read.title = "Read";
    read.type = "homework";
    read.dueDate = "2026-05-04T17:00:00";
    // A time without a day falls on today, and hasDate and nextClass keep their defaults because
    // no date phrase was read.
    EXPECT_EQ(p.parse("read at 5pm"), read);
    const Parser bio = parserAt(at(2026, 5, 4, 9), R"([{"id":"b","name":"Biology"}])");
    // A line that is nothing but a type word would make a poor title, so the class name goes
    // before it. A line holding only the class name gets the default type word instead.
    EXPECT_EQ(bio.parse("hw").title, "Biology Homework");
    EXPECT_EQ(bio.parse("Essay").title, "Biology Essay");
    EXPECT_EQ(bio.parse("biology").title, "Biology Assignment");
    EXPECT_EQ(bio.parse("biology").classSource, "name");
}

// Due dates of phrases, hand-computed: (now, week start, line, due).
TEST(QuickAddParse, DatesAndTimesOfPhrases) {
    struct Case {
        double now;
        int weekStart;
        const char* line;
        const char* due;
    };
    // The instants are fixed on both sides of a week's edge. With weeks starting on Monday, Sunday
    // 10 May still closes the week of the 4th, so "next friday" is the 15th; with weeks starting
    // on Sunday it opens a new week, and "next friday" is the 22nd.
    const double monday = at(2026, 5, 4, 9), sunday = at(2026, 5, 10, 20);
    // A month and day already past roll into the next year, but a typed year is kept even when the
    // date is past. Days beyond the month's end carry over: 30 February is 2 March, and the 31st
    // asked for in June is 1 July. After "at", "by" or "@", an hour such as 5 or 7 without am or
    // pm means the afternoon, and 13:00 stays as typed. A bare "5:30" is no time, so 23:59
    // remains.
    const Case cases[] = {
        {monday, 0, "x friday", "2026-05-08T23:59:00"},
        {monday, 0, "x this friday", "2026-05-08T23:59:00"},
        {monday, 0, "x next friday", "2026-05-15T23:59:00"},
        {sunday, 1, "x next friday", "2026-05-15T23:59:00"},
        {sunday, 0, "x next friday", "2026-05-22T23:59:00"},
        {at(2026, 5, 9), 0, "x eow", "2026-05-15T23:59:00"},
        {at(2026, 5, 8), 0, "x eow", "2026-05-08T23:59:00"},
        {sunday, 0, "x may 5", "2027-05-05T23:59:00"},
        {sunday, 0, "x 5 may 2027", "2027-05-05T23:59:00"},
        {sunday, 0, "x sept 9th", "2026-09-09T23:59:00"},
        {at(2026, 12, 28), 0, "x 12/25", "2027-12-25T23:59:00"},
        {monday, 0, "x 1/2/26", "2026-01-02T23:59:00"},
        {monday, 0, "x 2026-02-30", "2026-03-02T23:59:00"},
        {monday, 0, "x in 2 weeks", "2026-05-18T23:59:00"},
        {monday, 0, "x in a day", "2026-05-05T23:59:00"},
        {sunday, 0, "x due the 5th", "2026-06-05T23:59:00"},
        {at(2026, 6, 15), 0, "x due the 31st", "2026-07-01T23:59:00"},
        {monday, 0, "x tonight", "2026-05-04T23:59:00"},
        {monday, 0, "SAT prep", "2026-05-09T23:59:00"},
        {monday, 0, "monitor", "2026-05-04T23:59:00"},
        {monday, 0, "x at 5:30", "2026-05-04T17:30:00"},
        {monday, 0, "x @7:00", "2026-05-04T19:00:00"},
        {monday, 0, "x by 13:00", "2026-05-04T13:00:00"},
        {monday, 0, "x at 24:00", "2026-05-04T00:00:00"},
        {monday, 0, "x at 0:30", "2026-05-04T12:30:00"},
        {monday, 0, "x 12am", "2026-05-04T00:00:00"},
        {monday, 0, "x noon", "2026-05-04T12:00:00"},
        {monday, 0, "x midnight", "2026-05-04T23:59:00"},
        {monday, 0, "x 5:30", "2026-05-04T23:59:00"},
        // The spring-forward gap: 2:30 does not exist on 8 March.
        {at(2026, 3, 7), 0, "x mar 8 at 2:30am", "2026-03-08T03:30:00"},
    };
    for (const Case& c : cases) {
        // Now and week start are fixed when a parser is built, so each case needs its own.
        const Parser p = parserAt(c.now, "[]", "[]", JSONValue(c.weekStart));
        EXPECT_EQ(p.parse(c.line).dueDate, c.due) << c.line;
    }
    const Parser p = parserAt(monday);
    // An impossible day or month is no date at all, and neither is a page reference or a fraction
    // of something.
    EXPECT_FALSE(p.parseDate("x may 32"));
    EXPECT_FALSE(p.parseDate("x 13/5"));
    EXPECT_FALSE(p.parseDate("read p. 3/4"));
    EXPECT_FALSE(p.parseDate("3/4 of the sheet"));
    // The cut starts at the digits, so the space before them stays.
    EXPECT_EQ(p.parseDate("due 5/12")->match, (JSMatch{4, {"5/12"}}));
}

TEST(QuickAddParse, PrioritiesAndDurations) {
    const Parser p = parserAt(0);
    const std::pair<const char*, const char*> levels[] = {
        {"#high", "high"},  {"! low", "low"},  {"#Med", "medium"}, {"med-priority", "medium"},
        {"x !!", "medium"}, {"x !!!", "high"}, {"ASAP", "high"},   {"urgent", "high"},
    };
    for (const auto& [text, level] : levels) EXPECT_EQ(p.parsePriority(text)->level, level) << text;
    // Exclamation marks count in groups of two or three that stand apart: four in a row or marks
    // joined to a word set no priority.
    EXPECT_FALSE(p.parsePriority("x !!!!"));
    EXPECT_FALSE(p.parsePriority("done!!"));
    // "read ch 5 " is ten characters long, so the match starts at 10 and leaves out the space
    // before the marks. The cut then has to tidy that space away.
    EXPECT_EQ(p.parsePriority("read ch 5 !!")->match, (JSMatch{10, {"!!"}}));
    EXPECT_EQ(p.qaCut("read ch 5 !!", p.parsePriority("read ch 5 !!")->match), "read ch 5");

    const std::pair<const char*, double> durations[] = {
        {"1h30m", 90},   {"1 hr 30 min", 90},  {"2 hours and 15 minutes", 135},
        {"1h30", 90},    {"half an hour", 30}, {"half hour", 30},
        {"an hour", 60}, {"one hour", 60},     {"1.5 hours", 90},
        {"1.25h", 75},   {"1.51 hours", 91},   {"2hrs", 120},
        {"45 min", 45},  {"45m", 45},          {"45 minutes", 45},
    };
    // Fractions of an hour are rounded to whole minutes: 1.51 hours is 90.6 minutes and gives 91.
    // The unit after the minutes may be missing when hours come first, as in "1h30".
    for (const auto& [text, mins] : durations) EXPECT_EQ(p.parseDuration(text)->mins, mins) << text;
    EXPECT_FALSE(p.parseDuration("3pm"));
}

TEST(QuickAddClasses, MatchesByNameAliasAndWordPrefix) {
    // The list mixes usable classes with a name that is the number 0, a blank name and a bare
    // number, none of which may match or stop the search.
    const Parser p = parserAt(0, R"([{"id":"c","name":"Chemistry"},{"id":"ac","name":"AP Chemistry"},
        {"id":"h","name":"AP U.S. History"},{"id":"x","name":0},{"id":"y","name":"  "},7,
        {"id":"cpp","name":"C++"},{"id":"h2","name":"AP U.S. History"}])");
    // Both "Chemistry" and "AP Chemistry" occur in the line; the longer name has to win. A full
    // name ranks as tier 3, an alias as 2 and a word prefix as 1.
    const auto m = p.matchClass("AP Chemistry lab");
    ASSERT_TRUE(m);
    EXPECT_EQ(*m->cls["id"], JSONValue("ac"));
    EXPECT_EQ(m->tier, 3);
    EXPECT_EQ(m->m.groups[0], "AP Chemistry");

    const auto alias = p.matchClass("APUSH essay due friday");
    ASSERT_TRUE(alias);
    EXPECT_EQ(*alias->cls["id"], JSONValue("h"));  // the earlier of two equal classes
    EXPECT_EQ(alias->tier, 2);
    EXPECT_EQ(alias->m, (JSMatch{0, {"APUSH"}}));

    // "chems" as it stands is not the start of "chemistry", yet it has to match as "chem" does,
    // and the match keeps the token as typed so that the right text is cut.
    for (const char* token : {"chem", "chems"}) {
        const auto prefix = p.matchClass(std::string(token) + " lab");
        ASSERT_TRUE(prefix) << token;
        EXPECT_EQ(prefix->tier, 1);
        EXPECT_EQ(prefix->m.groups[0], token);
    }
    EXPECT_EQ(p.matchClass("chemistry lab")->tier, 3);
    // General words and a two-letter start are too weak to name a class. "c++ essay" fails because
    // there is no word boundary between the plus and the space, whereas the x in "c++x" below
    // provides one.
    for (const char* none : {"notes class", "ch lab", "c++ essay", "0 essay"}) EXPECT_FALSE(p.matchClass(none)) << none;
    EXPECT_EQ(*p.matchClass("c++x")->cls["id"], JSONValue("cpp"));
}

TEST(QuickAddClasses, LooksUpGuessesAndFallsBack) {
    const Parser p = parserAt(0, R"([{"id":1,"name":"One"},{"id":"1","name":"Text one"},{"name":"No id"},5,
        {"id":true},{"id":null}])");
    // Ids are compared as JavaScript's === does: the number 1 and the text "1" are different ids,
    // and an absent id finds the class that has none.
    EXPECT_EQ(*(*p.cls(JSONValue(1)))["name"], JSONValue("One"));
    EXPECT_EQ(*(*p.cls(JSONValue("1")))["name"], JSONValue("Text one"));
    EXPECT_EQ(*(*p.cls(std::nullopt))["name"], JSONValue("No id"));
    EXPECT_EQ(p.cls(JSONValue(true)), JSONParser::parse(R"({"id":true})"));
    EXPECT_EQ(p.cls(JSONValue(nullptr)), JSONParser::parse(R"({"id":null})"));
    EXPECT_FALSE(p.cls(JSONValue(NAN)));
    EXPECT_FALSE(p.cls(JSONValue(JSONValue::Array{})));

    const char* classes = R"([{"id":"b","name":"Biology"},{"id":"c","name":"Chemistry"},{"id":"9","name":"Nine"}])";
    // Gives the id of the guessed class as text, so numeric and text ids can be compared alike, or
    // "none" when there is no guess.
    const auto guess = [&](std::string_view history, std::string_view title) {
        const auto found = parserAt(0, classes, history).guessClassFromHistory(title);
        return found ? JS::toString(std::optional<JSONValue>((*found)["id"])) : std::string("none");
    };
    const char* threeToOne =
        R"([{"classId":"b","title":"Membrane lab"},{"classId":"b","title":"membrane cells"},
            {"classId":"c","title":"cells membrane"},{"classId":"b","title":"cell membrane"}])";
    // "membrane" occurs in three titles of b and one of c, so b wins. The cases after this one
    // show the limits: a tie or a single hit gives no guess.
    EXPECT_EQ(guess(threeToOne, "membrane notes"), "b");
    EXPECT_EQ(
        guess(R"([{"classId":"b","title":"x membrane"},{"classId":"c","title":"membrane"}])", "membrane membrane"),
        "none");                                                                            // 2 and 2
    EXPECT_EQ(guess(R"([{"classId":"b","title":"membrane"}])", "membrane"), "none");        // a single hit
    EXPECT_EQ(guess(R"([{"classId":"b","title":"membrane"}])", "membrane membrane"), "b");  // a word typed twice
    // The class "gone" is not in the list, so its equal number of hits must neither win nor cause
    // a tie.
    EXPECT_EQ(guess(R"([{"classId":"gone","title":"membrane membrane"},{"classId":9,"title":"membrane membrane"}])",
                    "membrane membrane"),
              "9");                                       // a numeric classId finds the class with that text id
    EXPECT_EQ(guess(threeToOne, "notes study"), "none");  // stop words only

    const Parser recent = parserAt(0, classes, R"([{"classId":"c"},{"classId":"gone"},3])");
    EXPECT_EQ(*(*recent.recentClass())["id"], JSONValue("c"));
    // When the history names no listed class, the first class of the list is taken.
    EXPECT_EQ(*(*parserAt(0, classes, R"([{"classId":"gone"}])").recentClass())["id"], JSONValue("b"));
    // The list holds just the number 0, so there is no class to fall back on.
    EXPECT_FALSE(parserAt(0, "[0]", R"([{"classId":"gone"}])").recentClass());
}

TEST(QuickAddClasses, NextMeetingAsksDayByDayAndStopsAtTheFirst) {
    // Records each day asked for, so the test can check the order of the search and where it
    // stops.
    std::vector<double> calls;
    const double now = at(2026, 5, 4, 9, 0);
    // Class "a" meets at 9:00 and 8:00 today, 10:00 and 2:05 on day 2; "b" never.
    const auto periods = [&calls](double dayStart) {
        calls.push_back(dayStart);
        std::vector<QuickAdd::Period> out;
        // Rounding gives a whole day number even across a clock change, when a day lasts 23 or 25
        // hours.
        const double day = std::round((dayStart - at(2026, 5, 4)) / 86400000);
        // The 9:00 meeting starts exactly now and so does not count as the next one, the 8:00 one
        // is over, and the third has no class.
        if (day == 0) out = {{JSONValue("a"), 540}, {JSONValue("a"), 480}, {std::nullopt, 600}};
        // The periods are out of order on purpose: the earliest one of class "a" is wanted, at 125
        // minutes or 2:05, and not the first listed. The earlier one belongs to "b".
        if (day == 2) out = {{JSONValue("a"), 600}, {JSONValue("b"), 60}, {JSONValue("a"), 125}};
        return out;
    };
    const Parser p = parserAt(now, "[]", "[]", std::nullopt, periods);
    const JSClock clock(*kZone);
    const auto wall = p.nextClassMeeting(JSONValue("a"));
    ASSERT_TRUE(wall);
    EXPECT_EQ(clock.localStamp(*wall), "2026-05-06T02:05:00");
    // The search asks for today, an empty tomorrow and the day of the hit, and no later day.
    EXPECT_EQ(calls, (std::vector<double>{at(2026, 5, 4), at(2026, 5, 5), at(2026, 5, 6)}));

    calls.clear();
    EXPECT_FALSE(p.nextClassMeeting(JSONValue("z")));
    // Without a hit the search covers 21 days, today included, so the last day asked for is 4 May
    // plus 20.
    ASSERT_EQ(calls.size(), 21u);
    EXPECT_EQ(calls.back(), at(2026, 5, 24));

    calls.clear();
    // An id that JavaScript treats as false ends the search before the timetable is asked, as the
    // empty calls list proves at the end.
    for (const JSONValue& falsy : {JSONValue(0), JSONValue(false), JSONValue(""), JSONValue(nullptr)})
        EXPECT_FALSE(p.nextClassMeeting(falsy));
    EXPECT_FALSE(p.nextClassMeeting(std::nullopt));
    EXPECT_FALSE(parserAt(now).nextClassMeeting(JSONValue("a")));
    EXPECT_TRUE(calls.empty());
}

TEST(QuickAddParse, BadInputNeverBreaksTheParse) {
    // Only the entries with a usable name may take part; null, the array and the text must be
    // passed over. The last name is full of regex syntax and has to be matched literally.
    const char* classes = R"([{"id":"n","name":101},{"name":"Nameless id"},null,[1],"text",
        {"id":"s","name":"C++ [Lab] | A\\B"}])";
    const Parser p = parserAt(at(2026, 5, 4, 9), classes);
    const Result numeric = p.parse("101 lab report");
    // The number is matched by its text, but the result carries the original number.
    EXPECT_EQ(numeric.className, JSONValue(101));
    EXPECT_EQ(numeric.title, "Lab report");
    // A class without an id is named, then the fallback replaces it, as its id is not truthy.
    const Result absentId = p.parse("nameless id essay");
    EXPECT_EQ(absentId.classId, JSONValue("n"));
    EXPECT_EQ(absentId.classSource, "fallback");
    // The typed name is still cut out although its class was replaced, so the bare "essay" remains
    // and gets the fallback class's name, 101, in front.
    EXPECT_EQ(absentId.title, "101 Essay");
    EXPECT_EQ(p.parse("C++ [lab] | a\\b report").classId, JSONValue("s"));

    const Result nan = parserAt(NAN).parse("essay friday");
    // A now that is NaN runs through the date arithmetic and prints as NaN in every field, as
    // JavaScript would, without failing the line.
    EXPECT_EQ(nan.dueDate, "NaN-NaN-NaNTNaN:NaN:NaN");
    EXPECT_TRUE(nan.ok);

    std::string longLine;
    // Ten characters repeated a thousand times give thousands of candidates for dates and
    // priorities.
    for (int i = 0; i < 1000; ++i) longLine += "ab 1/2 !! ";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(p.parse(longLine).ok);
    // The limit is generous on purpose: it catches a running time that explodes with length, not a
    // slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace morvane
