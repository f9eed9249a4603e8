/*
 * Checks how pasted text is cut into rows of cells, and how single cells are then read as a due
 * day, a type or a priority. The rows, names and status lines are compared with values written
 * inline. The date cases come from a recorded fixture whose clock and zone are replayed through a
 * TestContext, so they don't depend on the machine's own date.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/AssignmentsLogic/PasteImport.h"
#include "tests/support/fixtures/TestContext.h"
#include "tests/support/fixtures/TestData.h"

using namespace morvane;
using namespace morvane::AssignmentsLogic;

using Rows = std::vector<std::vector<std::string>>;

TEST(PasteImport, RowsAndCells) {
    // Cells split at tabs keep their spaces, an empty cell holds its place, and the final line
    // break adds no row.
    EXPECT_EQ(pastedRows("Essay\tMath\t 2025-03-04 \r\nQuiz\t\tFri\r\n"),
              (Rows{{"Essay", "Math", " 2025-03-04 "}, {"Quiz", "", "Fri"}}));
    // Without a tab the commas split, even between quotes. One quote is taken from either end
    // before the spaces are trimmed, so the cell with spaces around "x" keeps its quotes.
    EXPECT_EQ(pastedRows("\"Read, then write\",Math, \"x\" \n\nlast"),
              (Rows{{"Read", "then write", "Math", "\"x\""}, {""}, {"last"}}));
    EXPECT_EQ(pastedRows(""), (Rows{{""}}));
    EXPECT_EQ(pastedRows(" \n \t "), (Rows{{""}}));
    EXPECT_EQ(pastedRows("a,\"\",  b  ,\"\"\"q\"\"\""), (Rows{{"a", "", "b", "\"\"q\"\""}}));
    EXPECT_EQ(pastedRows("a\tb\r\r\ntwo\r"), (Rows{{"a", "b\r"}, {"two"}}));  // one carriage return per line
}

// Recorded from node in America/New_York: V8 reads a day and month without a year as 2001 and
// junk with the year appended as 1 January, so the current-year retry rarely decides.
TEST(PasteImport, DatesMatchJavaScript) {
    const JSONValue fixture = JSONParser::parse(testsupport::readFile(testsupport::fixture("views/pasted_dates.json")));
    ASSERT_TRUE(fixture.isObject());
    const testsupport::TestContext context(*fixture["now"]->numberValue(), "America/New_York");
    // An empty case list would let the loop pass without testing anything.
    ASSERT_GT(fixture["cases"]->arrayValue()->size(), 20u);
    for (const JSONValue& c : *fixture["cases"]->arrayValue()) {
        // A case whose day is not text expects no date.
        const auto day = c["day"]->stringValue();
        EXPECT_EQ(pastedDate(*c["cell"]->stringValue(), context), day ? std::optional<std::string>(*day) : std::nullopt)
            << c.description();
    }
}

TEST(PasteImport, TypesPrioritiesAndStatus) {
    testsupport::TestContext broken(NAN, "UTC");
    EXPECT_EQ(pastedDate("foo", broken), std::nullopt);  // no current year to retry with
    EXPECT_EQ(pastedDate("March 3", broken), "2001-03-03");
    EXPECT_EQ(pastedDate("2024-12-25", broken), "2024-12-25");

    // Case is ignored but spaces are not trimmed, so "test " falls back to assignment just as the
    // unknown "lab" does.
    EXPECT_EQ(pastedType("QUIZ"), "quiz");
    EXPECT_EQ(pastedType("lab"), "assignment");
    EXPECT_EQ(pastedType("test "), "assignment");
    EXPECT_EQ(pastedType("Other"), "other");
    EXPECT_EQ(pastedPriority("Med"), "medium");
    EXPECT_EQ(pastedPriority("HIGH"), "high");
    EXPECT_EQ(pastedPriority("urgent"), "none");
    EXPECT_EQ(pastedPriority(" low"), "none");
    EXPECT_EQ(bulkStatus(0), "Fill in at least one title to import.");
    EXPECT_EQ(bulkStatus(1), "1 assignment ready to import.");
    EXPECT_EQ(bulkStatus(2), "2 assignments ready to import.");
}
