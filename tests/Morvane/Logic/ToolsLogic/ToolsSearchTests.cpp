/*
 * Checks what the search panel lists for a query, and how it finds and cuts passages of notes.
 * Most tests build a planner document, run results() under a fixed clock and time zone, and
 * flatten the sections into one line of text, so that order, grouping and passages are compared
 * together. The clock matters because upcoming work is judged against it. The remaining tests call
 * the slicing helpers directly and bound the processor time of a search over a large document.
 */
#include "Morvane/Logic/ToolsLogic/ToolsSearch.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "Morvane/JSON/JS.h"
#include "tests/support/fixtures/DocumentText.h"
#include "tests/support/fixtures/TestContext.h"

namespace morvane::ToolsSearch {
namespace {

using testsupport::json;

// Wednesday 6 May 2026, 10:00 in New York.
constexpr double kNow = 1778076000000;

// A 200-unit note with "titration" at the given offset.
std::string noteWithHitAt(std::size_t offset) {
    // For offset 10 this is 10 a's, the 9 letters of the word and 181 b's. The offset may be at
    // most 191, because the unsigned subtraction below would wrap for a longer prefix.
    std::string note(offset, 'a');
    note += "Titration";
    note.append(200 - note.size(), 'b');
    return note;
}

// The records sit on the edges the cases need: a7 is due at the first minute of the current day
// and a8 in the last minute of the day before, a3 is completed, a6 has neither class nor due date,
// and a5 mentions biology only in its description. Changing one of them shifts several expected
// lines at once.
PlannerData sample() {
    PlannerData data;
    const char* names[] = {"Biology", "Chemistry",  "World History", "English Lit", "Calculus",
                           "Spanish", "Art Studio", "Music Theory",  "Physics",     "Computer Science"};
    JSONValue::Array classes;
    for (int k = 0; k < 10; ++k) classes.push_back(JSONObject{{"id", "c" + std::to_string(k)}, {"name", names[k]}});
    data.set("classes", JSONValue(classes));
    // Hits at 10 and 30 leave no text cut off in front, while the one at 100 does, which separates
    // passages with and without a leading ellipsis. The line break in c5 must come out as a space.
    data.set("notes", JSONObject{{"c1", noteWithHitAt(10)},
                                 {"c2", noteWithHitAt(30)},
                                 {"c4", noteWithHitAt(100)},
                                 {"c5", "Bring the bio-lab\nnotes"},
                                 {"c0", "biology note never searched when the class matches"}});
    data.set("assignments", json(R"([
        {"id":"a1","title":"Cell lab report","classId":"c0","dueDate":"2026-05-08T23:59:00"},
        {"id":"a2","title":"Bio quiz","classId":"c0","dueDate":"2026-05-01T23:59:00"},
        {"id":"a3","title":"Essay draft","classId":"c3","dueDate":"2026-05-07T23:59:00","completed":true},
        {"id":"a4","title":"Problem set 9","classId":"c4","dueDate":"2026-05-07T08:00:00"},
        {"id":"a5","title":"Vocab test","classId":"c5","dueDate":"2026-05-12T23:59:00","description":"BIOLOGY words"},
        {"id":"a6","title":"Lab safety form"},
        {"id":"a7","title":"Plan the week","dueDate":"2026-05-06T00:00:00"},
        {"id":"a8","title":"Entry form","dueDate":"2026-05-05T23:59:00"},
        {"id":"a9","title":"Reading log","classId":"c3","dueDate":"2026-05-20T23:59:00"},
        {"id":"a10","title":"Lab notebook","classId":"c1","dueDate":"2026-05-09T23:59:00"}])"));
    return data;
}

// Sections as "Title: item item", items as command ids, class ids, class id with the
// passage in brackets, and assignment ids; or the empty case with its text.
std::string render(const Results& results) {
    std::string out;
    for (const Section& section : results.sections) {
        out += (out.empty() ? "" : " | ") + section.title + ":";
        for (const Item& item : section.items) {
            out += " ";
            if (const auto* command = std::get_if<Item::Command>(&item.value)) out += command->command.id;
            if (const auto* cls = std::get_if<Item::Cls>(&item.value)) out += JS::toString(cls->cls["id"]);
            if (const auto* note = std::get_if<Item::Note>(&item.value)) {
                out += JS::toString(note->cls["id"]) + "[" + note->snippet + "]";
            }
            if (const auto* record = std::get_if<Item::Assignment>(&item.value)) {
                out += JS::toString(record->assignment["id"]);
            }
        }
    }
    // The empty case replaces the text instead of adding to it, so its expected strings never
    // carry section titles.
    if (results.empty) {
        if (const auto* none = std::get_if<Empty::NoCommands>(&results.empty->value))
            out = "noCommands(" + none->text + ")";
        if (const auto* none = std::get_if<Empty::NoResults>(&results.empty->value))
            out = "noResults(" + none->text + ")";
        if (std::holds_alternative<Empty::StartTyping>(results.empty->value)) out = "startTyping";
    }
    return out;
}

TEST(ToolsSearch, QueriesGiveTheReviewedSections) {
    const testsupport::TestContext context(kNow, "America/New_York");
    const PlannerData data = sample();
    const std::string a10 = std::string(10, 'a');
    // A leading > limits the search to commands, and the rest is echoed untrimmed, hence the space
    // in "noCommands( xyz)". The query "nt" also finds a8 through the middle of "Entry". For
    // "bio", a1 is found through its class name and a5 through its description, in order of due
    // date, and the note of c0 is left out because the class itself is listed. A passage keeps up
    // to 30 units before the hit and 40 after it: the hit at 100 gives units 70 to 148.
    const struct {
        const char* query;
        std::string expected;
    } cases[] = {
        {">", "Commands: new-task quick-add start-timer add-class plan-week settings"},
        {"> plan", "Commands: plan-week"},
        {">pw", "Commands: plan-week"},
        {"> xyz", "noCommands( xyz)"},
        {">Quick", "Commands: quick-add"},
        {"nt", "Commands: new-task | Assignments: a8"},
        {"NT", "Commands: new-task | Assignments: a8"},
        {"", "Classes: c0 c1 c2 c3 c4 c5 | Upcoming Assignments: a7 a4 a1 a10 a5"},
        // Every title holds a space; a6 without a due date stops node's sort short of a10 and a9.
        {" ",
         "Classes: c2 c3 c6 c7 c9 | In Notes: c0[biology note never searched when the class match\u2026] "
         "c5[Bring the bio-lab notes] | Assignments: a2 a8 a7 a4 a3 a1 a5 a6"},
        {"bio", "Classes: c0 | In Notes: c5[Bring the bio-lab notes] | Assignments: a2 a1 a5"},
        {"titration", "In Notes: c1[" + a10 + "Titration" + std::string(40, 'b') + "\u2026] c2[" +
                          std::string(30, 'a') + "Titration" + std::string(40, 'b') + "\u2026] c4[\u2026" +
                          std::string(30, 'a') + "Titration" + std::string(40, 'b') + "\u2026]"},
        {"Zebra Crossing", "noResults(Zebra Crossing)"},
    };
    // For the empty query the expected line stops at six of the ten classes and at five
    // assignments: a7, due at midnight today, still counts, a8, a2 and the completed a3 do not,
    // and a9 would have been the sixth.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(render(results(c.query, data, context)), c.expected);
    }
}

TEST(ToolsSearch, EmptyQueryWithNothingComingStartsTyping) {
    const testsupport::TestContext context(kNow, "America/New_York");
    PlannerData data;
    // None of these is upcoming: x was due yesterday, y is completed, 5 is no record and z has no
    // due date.
    data.set("assignments", json(R"([{"id":"x","dueDate":"2026-05-05T23:59:00"},{"id":"y","dueDate":"2026-05-07",
                                     "completed":true},5,{"id":"z"}])"));
    EXPECT_EQ(render(results("", data, context)), "startTyping");
    // A string for the classes and an array for the notes must behave like empty collections, not
    // fail.
    data.set("classes", "not a list");
    data.set("notes", JSONValue::Array{"zero"});
    EXPECT_EQ(render(results("", data, context)), "startTyping");
    // Once something is typed, the empty case changes from the invitation to type to a message
    // that repeats the query.
    EXPECT_EQ(render(results("zz", data, context)), "noResults(zz)");
}

TEST(ToolsSearch, ItemsRunSectionBySection) {
    const testsupport::TestContext context(kNow, "America/New_York");
    const Results found = results("nt", sample(), context);
    ASSERT_EQ(found.items().size(), 2u);
    EXPECT_EQ(found.items().front(), Item::command(ToolsContent::commands()[0]));
    // Index 7 is a8, the only assignment that matches; it follows the command because items()
    // keeps the order of the sections.
    EXPECT_EQ(found.items().back(), Item::assignment((*sample()["assignments"]->arrayValue())[7]));
}

TEST(ToolsSearch, PassagesAreCutInCodeUnitsAndClampedAtTheEnd) {
    // Offsets count UTF-16 units, and the emoji takes two of them. A slice from 1 keeps it whole,
    // while a slice from 2 starts inside the pair, so the remaining half becomes U+FFFD.
    EXPECT_EQ(utf16Slice("a\U0001F600b", 1), "\U0001F600b");
    EXPECT_EQ(utf16Slice("a\U0001F600b", 2), "\uFFFDb");
    EXPECT_EQ(utf16Slice("ab", 2), "");
    EXPECT_EQ(utf16Slice("ab", 7), "");
    // The emoji fills units 0 and 1 and the a unit 2, which puts the hit at 3 rather than at its
    // byte offset 5.
    EXPECT_EQ(indexOf("\U0001F600abc", "bc"), 3u);
    EXPECT_EQ(indexOf("abc", ""), 0u);
    EXPECT_FALSE(indexOf("abc", "x"));
    // Lower-casing can lengthen a note: a hit found past the original's end gives what is left.
    EXPECT_EQ(snippet("short", 9, "xy"), "short");
    // The passage would start at 40 - 30 = 10, past the five letters, so only the leading ellipsis
    // remains.
    EXPECT_EQ(snippet("short", 40, "xy"), "\u2026");
    // The start is 40 - 30 = 10, which leaves 35 of the 45 letters; the end is clamped, so no
    // ellipsis follows.
    EXPECT_EQ(snippet(std::string(45, 'a'), 40, "zz"), "\u2026" + std::string(35, 'a'));
}

TEST(ToolsSearch, OneKeystrokeOnASemesterIsFast) {
    const testsupport::TestContext context(kNow, "America/New_York");
    PlannerData data;
    JSONValue::Array classes;
    JSONObject notes;
    for (int k = 0; k < 10; ++k) {
        classes.push_back(JSONObject{{"id", "c" + std::to_string(k)}, {"name", "Class " + std::to_string(k)}});
        std::string note;
        while (note.size() < 5000) note += "Lecture notes about cells, forces and \u00C9mile Zola.\n";
        // The word stands at the very end, so a search for it has to pass over the whole note of
        // more than 5000 bytes.
        notes.set("c" + std::to_string(k), note + "needle");
    }
    JSONValue::Array assignments;
    for (int k = 0; k < 200; ++k) {
        // The day runs from 10 to 29 and so needs no zero padding: k = 37 gives 2026-05-27.
        assignments.push_back(JSONObject{{"id", "a" + std::to_string(k)},
                                         {"title", "Assignment " + std::to_string(k)},
                                         {"classId", "c" + std::to_string(k % 10)},
                                         {"dueDate", "2026-05-" + std::to_string(10 + k % 20) + "T23:59:00"},
                                         {"description", "Read chapter " + std::to_string(k)}});
    }
    data.set("classes", JSONValue(classes));
    data.set("notes", JSONValue(notes));
    data.set("assignments", JSONValue(assignments));
    // Processor time, so that a busy machine does not count against the search.
    const std::clock_t started = std::clock();
    constexpr int kRuns = 20;
    std::size_t found = 0;
    // Even runs search for a letter with many hits, odd runs for the word at the end of each note.
    // Summing the counts also makes use of the results, which the check below needs.
    for (int run = 0; run < kRuns; ++run) found += results(run % 2 ? "needle" : "a", data, context).items().size();
    // Milliseconds per search: with a million ticks per second, 20000 ticks over the 20 runs come
    // to 1.0.
    const double perRun = 1000.0 * static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC / kRuns;
    EXPECT_GT(found, 0u);
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
    // The sanitizers' bookkeeping of every allocation, or a build without optimisation, slows a
    // keystroke down tenfold and more.
    EXPECT_LT(perRun, 40.0);
#else
    EXPECT_LT(perRun, 1.0);
#endif
}

}  // namespace
}  // namespace morvane::ToolsSearch
