/*
 * Checks the CSV and JSON exports of a planner document against exact expected text, with the
 * clock and zone fixed by a `TestContext`. The CSV tests go from whole files down to the rule for
 * one cell, and then let Python's reader confirm that the quoting can be undone. The JSON tests
 * compare the printed document with `JSON.stringify` results, first from a stored fixture and then
 * from node itself, and end with a value nested far too deep for careless recursion.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/Exports/Exports.h"
#include "tests/support/fixtures/TestContext.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

using namespace morvane;
using testsupport::TestContext;

namespace {

// Wednesday 4 March 2026, 10:00 in New York.
TestContext newYorkContext() {
    return TestContext(1772636400000, "America/New_York");
}

PlannerData document(std::string_view assignments, std::string_view classes = "[]") {
    PlannerData data;
    data.set("assignments", JSONParser::parse(assignments));
    data.set("classes", JSONParser::parse(classes));
    return data;
}

Exports::File fileOf(const Exports::Outcome& outcome) {
    static const Exports::File none{"(no file)", "", -1};
    const Exports::File* file = std::get_if<Exports::File>(&outcome);
    return file ? *file : none;
}

constexpr const char* kAssignments = R"([
    {"title":"Essay \"final\"","classId":"c1","dueDate":"2026-03-03T09:00:00","type":"essay","priority":"high",
     "description":"a,b\nc"},
    {"title":"Lab\rwrite-up","classId":"c2","dueDate":"2026-03-04T20:00:00","completed":true},
    {"title":5,"dueDate":"soon","description":null},
    {"classId":"c1","dueDate":"2026-03-10T12:00:00","completed":0,"type":"","priority":null},
    7])";
constexpr const char* kClasses = R"([{"id":"c1","name":"AP Chem"},{"id":"c2"}])";

}  // namespace

// Status depends on the clock as well as on `completed`: the essay was due the day before and is
// Overdue, the completed one is never late, and "soon" compares as neither earlier nor later, so
// it is Pending. An unreadable date prints "Invalid Date", but the bare 7 has no date and leaves
// that cell empty. An empty type or null priority falls back to "assignment" or "none", and c2,
// having no name, gives an empty class cell.
TEST(CSVExport, RowsCellsAndName) {
    const PlannerData data = document(kAssignments, kClasses);
    const Exports::Outcome all = Exports::csv(data, newYorkContext(), false);
    // "soon" and the non-record sort as NaN, which V8's sort leaves where the comparisons put them.
    const std::string expected =
        "\xEF\xBB\xBFTitle,Class,Due Date,Type,Priority,Status,Description\r\n"
        "\"Essay \"\"final\"\"\",AP Chem,03/03/2026,essay,high,Overdue,\"a,b\nc\"\r\n"
        "\"Lab\rwrite-up\",,03/04/2026,assignment,none,Completed,\r\n"
        "5,,Invalid Date,assignment,none,Pending,\r\n"
        ",AP Chem,03/10/2026,assignment,none,Pending,\r\n"
        ",,,assignment,none,Pending,";
    EXPECT_EQ(fileOf(all), (Exports::File{"MyTalvor-assignments-2026-03-04.csv", expected, 5}));
    EXPECT_EQ(Exports::csvToast(all, false), (Exports::Toast{"Exported 5 assignments", "success"}));

    const Exports::Outcome open = Exports::csv(data, newYorkContext(), true);
    EXPECT_EQ(fileOf(open).name, "MyTalvor-assignments-incomplete-2026-03-04.csv");
    EXPECT_EQ(fileOf(open).count, 4);
    // The header has no such word, so its absence shows that the completed row is gone.
    EXPECT_EQ(fileOf(open).data.find("Completed"), std::string::npos);
    EXPECT_EQ(Exports::csvToast(open, true), (Exports::Toast{"Exported 4 incomplete assignments", "success"}));
    EXPECT_EQ(Exports::csvToast(Exports::File{"x", "", 1}, false),
              (Exports::Toast{"Exported 1 assignment", "success"}));
}

// Assignments that are not a list count as none. With the incomplete filter on, a truthy
// `completed` such as "x" excludes an entry, and the warning names the filter.
TEST(CSVExport, NothingToExport) {
    const struct {
        const char* assignments;
        bool onlyIncomplete;
        const char* toast;
    } cases[] = {
        {"[]", false, "No assignments to export"},
        {"{}", false, "No assignments to export"},
        {"[]", true, "No incomplete assignments to export"},
        {R"([{"completed":true},{"completed":"x"}])", true, "No incomplete assignments to export"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.assignments);
        const Exports::Outcome outcome = Exports::csv(document(c.assignments), newYorkContext(), c.onlyIncomplete);
        EXPECT_EQ(outcome, Exports::Outcome(Exports::Nothing{}));
        EXPECT_EQ(Exports::csvToast(outcome, c.onlyIncomplete), (Exports::Toast{c.toast, "warn"}));
    }
    EXPECT_EQ(Exports::csvToast(Exports::Failed{}, false), std::nullopt);
}

// A value first becomes text as JavaScript's `String` would make it, so nested arrays flatten and
// null inside one is empty: `[1,[2,3],null]` is `1,2,3,`. The text is then quoted if it holds a
// comma, a quote, CR or LF, with inner quotes doubled. A top-level null and a missing value both
// give an empty cell.
TEST(CSVExport, CellRule) {
    const struct {
        const char* json;
        const char* cell;
    } cases[] = {
        {"null", ""},
        {"5", "5"},
        {"true", "true"},
        {"[1,[2,3],null]", "\"1,2,3,\""},
        {"{}", "[object Object]"},
        {"\"a\\rb\"", "\"a\rb\""},
        {"\"a\\r\\nb\"", "\"a\r\nb\""},
        {"\"=SUM(A1)\"", "=SUM(A1)"},
        {"\"say \\\"hi\\\"\"", "\"say \"\"hi\"\"\""},
        {"[1,2]", "\"1,2\""},
    };
    for (const auto& c : cases) EXPECT_EQ(Exports::csvCell(JSONParser::parse(c.json)), c.cell) << c.json;
    EXPECT_EQ(Exports::csvCell(std::nullopt), "");
}

// A spreadsheet reader gets back every cell: Python's csv module reads the file.
TEST(CSVExport, ReadBackByPython) {
    if (std::system("python3 -c 0 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    const PlannerData data = document(R"([
        {"title":"q\"uote, comma","dueDate":"2026-03-05T10:00:00","description":"line\nfeed and\r\ncrlf"},
        {"title":"lone\rcr","dueDate":"2026-03-06T10:00:00","description":" padded "}])");
    const Exports::File file = fileOf(Exports::csv(data, newYorkContext(), false));
    const auto path = std::filesystem::temp_directory_path() / ("csv-readback-" + std::to_string(::getpid()) + ".csv");
    // The temporary stream closes at the end of this statement, so the data is on disk before
    // Python opens the file. Binary mode keeps the line endings as they were exported.
    std::ofstream(path, std::ios::binary) << file.data;
    // `utf-8-sig` drops the byte order mark, which would otherwise stick to "Title", and
    // `newline=""` stops Python from changing the CR and CR LF inside cells.
    const auto rows = testsupport::runCommand(
        "python3 -c 'import csv,json,sys; print(json.dumps(list(csv.reader(open(sys.argv[1], encoding=\"utf-8-sig\", "
        "newline=\"\")))))' " +
        path.string());
    // Comes before the assertion, which would leave the test and the file behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(rows);
    EXPECT_EQ(JSONParser::parse(*rows).description(),
              R"([["Title","Class","Due Date","Type","Priority","Status","Description"],)"
              R"(["q\"uote, comma","","03/05/2026","assignment","none","Pending","line\nfeed and\r\ncrlf"],)"
              R"(["lone\rcr","","03/06/2026","assignment","none","Pending"," padded "]])");
}

// Missing lists print as empty ones, in the same order, but a present value is printed as it is
// even when it is not a list.
TEST(JSONExport, EmptyAndMissingListsAndTheName) {
    const std::string expected = "{\n  \"classes\": [],\n  \"assignments\": []\n}";
    PlannerData data;
    EXPECT_EQ(Exports::json(data, newYorkContext()), (Exports::File{"planner-export-2026-03-04.json", expected, 0}));
    data.values.erase("classes");
    data.values.erase("assignments");
    EXPECT_EQ(Exports::json(data, newYorkContext()).data, expected);
    data.set("classes", JSONValue("odd"));
    EXPECT_EQ(Exports::json(data, newYorkContext()).data, "{\n  \"classes\": \"odd\",\n  \"assignments\": []\n}");
    EXPECT_EQ(Exports::jsonToast, (Exports::Toast{"Data exported", "success"}));

    std::string out;
    // The indent passed in is that of the surrounding text: it goes before each line but the
    // first, which the caller has already begun. 3.0 prints as 3, and an empty object stays on one
    // line.
    Exports::pretty(JSONParser::parse(R"({"a":{"b":[1.5,3.0]},"c":{}})"), "  ", out);
    EXPECT_EQ(out, "{\n    \"a\": {\n      \"b\": [\n        1.5,\n        3\n      ]\n    },\n    \"c\": {}\n  }");
}

// node's JSON.stringify(value, null, 2) of generated documents, from the committed fixture and,
// when node is installed, live.
TEST(JSONExport, MatchesJavaScriptPrettyPrinting) {
    const auto fixture = testsupport::fixture("exports/pretty_json.json");
    const JSONValue cases = JSONParser::parse(testsupport::readFile(fixture));
    // Without a minimum size, an empty fixture would pass with nothing compared.
    ASSERT_TRUE(cases.arrayValue() && cases.arrayValue()->size() > 50) << fixture;
    std::vector<std::string> ours;
    for (const JSONValue& c : *cases.arrayValue()) {
        PlannerData data;
        // Removes the members a new `PlannerData` starts with, so a key that the case lacks is
        // really absent.
        data.values.clear();
        const JSONValue input = JSONParser::parse(*c["input"]->stringValue());
        for (const char* key : {"classes", "assignments"}) {
            if (const auto value = input[key]) data.set(key, *value);
        }
        ours.push_back(Exports::json(data, newYorkContext()).data);
        EXPECT_EQ(ours.back(), *c["expected"]->stringValue()) << *c["input"]->stringValue();
    }
    // The fixture has been compared by now, so without node the test passes rather than being
    // skipped.
    if (!testsupport::haveNode()) return;
    const auto live =
        testsupport::runCommand("node " + testsupport::toolsDir() + "/pretty_json_fixture.js " + fixture.string());
    ASSERT_TRUE(live);
    std::istringstream lines(*live);
    std::size_t i = 0;
    for (std::string line; std::getline(lines, line); ++i) {
        ASSERT_LT(i, ours.size());
        EXPECT_EQ(ours[i], *JSONParser::parse(line).stringValue());
    }
    // Catches a live run that prints fewer cases than the fixture has; the assertion in the loop
    // catches one that prints more.
    EXPECT_EQ(i, ours.size());
}

// Each of the 10000 arrays adds one line break after its opening bracket and one before its
// closing bracket, 20000 in all, and the innermost 1 stands behind 20000 spaces. The text grows
// with the square of the depth and is already about 200 MB, so raise `kDepth` with care.
TEST(JSONExport, DeepValuesPrintWithoutRecursion) {
    constexpr std::size_t kDepth = 10000;
    JSONValue value = JSONValue::Array{JSONValue(1)};
    for (std::size_t i = 1; i < kDepth; ++i) value = JSONValue::Array{std::move(value)};
    std::string out;
    Exports::pretty(value, "", out);
    EXPECT_EQ(out.substr(0, 6), "[\n  [\n");
    EXPECT_TRUE(out.ends_with("\n  ]\n]"));
    EXPECT_EQ(std::ranges::count(out, '\n'), std::ptrdiff_t(2 * kDepth));
    EXPECT_NE(out.find("\n" + std::string(2 * kDepth, ' ') + "1\n"), std::string::npos);
}
