/*
 * Runs `Exports::ical` on small JSON documents and compares the outcome with the exact calendar
 * text, file name, count and toast. JSON texts go through `document` into a `PlannerData`, and a
 * `TestContext` fixes the clock and time zone, so that stamps and local due times can be written
 * out in full. An outcome is a `File`, `Nothing` or `Failed`, and `fileOf` opens the first kind.
 * The last test needs no document: it calls `icalText`, which escapes and folds a piece of text.
 */
#include <gtest/gtest.h>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/Exports/Exports.h"
#include "Morvane/Logic/ICS/ICSParser.h"
#include "tests/support/fixtures/TestContext.h"

using namespace morvane;
using testsupport::TestContext;

namespace {

// Wednesday 4 March 2026, 10:00 in New York.
TestContext newYorkContext() {
    return TestContext(1772636400000, "America/New_York");
}

// With `settings` left empty the key is not set, and the settings stay as a new `PlannerData` has
// them. That differs from passing `{}`, which makes the export fall back to the name "Planner".
PlannerData document(std::string_view assignments, std::string_view classes = "[]", std::string_view settings = "") {
    PlannerData data;
    data.set("assignments", JSONParser::parse(assignments));
    data.set("classes", JSONParser::parse(classes));
    if (!settings.empty()) data.set("settings", JSONParser::parse(settings));
    return data;
}

// Puts CR LF between the lines and none after the last, so the expected calendar ends right at
// END:VCALENDAR.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += (out.empty() ? "" : "\r\n") + line;
    return out;
}

// An outcome without a file gives a placeholder with count -1, so a comparison fails with readable
// values instead of an exception.
Exports::File fileOf(const Exports::Outcome& outcome) {
    static const Exports::File none{"(no file)", "", -1};
    const Exports::File* file = std::get_if<Exports::File>(&outcome);
    return file ? *file : none;
}

}  // namespace

// Three of the six entries survive: 5 is no record, a3 is completed and a4 has an empty due date,
// while `completed` values of 0 and "" count as open. The order goes by instant: 10:00 in New York
// is 15:00Z on 4 March, 23:59 on the 5th is 04:59Z on the 6th, and 7 is due at 08:00Z that day.
TEST(ICalExport, WritesTheOpenAssignmentsByDueTime) {
    const PlannerData data = document(
        R"([{"id":"a1","title":"Lab, report; draft\\x","classId":"c1","dueDate":"2026-03-05T23:59:00",
             "type":"essay","priority":"high","description":"One\nTwo\r\nThree\rFour","completed":false},
            5,
            {"id":"a3","title":"Done","dueDate":"2026-03-01T10:00:00","completed":true},
            {"id":"a4","title":"No date","dueDate":""},
            {"id":"a2","title":"Read","type":"assignment","priority":"none","dueDate":"2026-03-04T10:00:00","completed":0},
            {"id":7,"classId":"c2","dueDate":"2026-03-06T08:00:00Z","completed":""}])",
        R"([{"id":"c1","name":"AP Chem","color":"#4F46E5"},{"id":"c2"}])");
    const Exports::Outcome outcome = Exports::ical(data, newYorkContext());
    // a2 has no DESCRIPTION because type "assignment" and priority "none" add no text. Entry 7
    // lacks both fields, and missing values are written as `undefined`, as JavaScript would print
    // them.
    const std::string expected = joined({
        "BEGIN:VCALENDAR",
        "VERSION:2.0",
        "PRODID:-//Planner//MyTalvor//EN",
        "CALSCALE:GREGORIAN",
        "METHOD:PUBLISH",
        "X-WR-CALNAME:MyTalvor Assignments",
        "X-WR-TIMEZONE:America/New_York",
        "BEGIN:VEVENT",
        "UID:a2@talvorplanner",
        "DTSTAMP:20260304T150000Z",
        "DTSTART:20260304T150000Z",
        "DTEND:20260304T150000Z",
        "SUMMARY:Read",
        "STATUS:NEEDS-ACTION",
        "END:VEVENT",
        "BEGIN:VEVENT",
        "UID:a1@talvorplanner",
        "DTSTAMP:20260304T150000Z",
        "DTSTART:20260306T045900Z",
        "DTEND:20260306T045900Z",
        "SUMMARY:[AP Chem] Lab\\, report\\; draft\\\\x",
        "DESCRIPTION:Notes: One\\nTwo\\nThree\\nFour\\nType: essay\\nPriority: high\\nClass: AP Chem",
        "CATEGORIES:AP Chem",
        "COLOR:#4F46E5",
        "STATUS:NEEDS-ACTION",
        "END:VEVENT",
        "BEGIN:VEVENT",
        "UID:7@talvorplanner",
        "DTSTAMP:20260304T150000Z",
        "DTSTART:20260306T080000Z",
        "DTEND:20260306T080000Z",
        "SUMMARY:[undefined] undefined",
        "DESCRIPTION:Type: undefined\\nPriority: undefined\\nClass: undefined",
        "CATEGORIES:",
        "STATUS:NEEDS-ACTION",
        "END:VEVENT",
        "END:VCALENDAR",
    });
    EXPECT_EQ(fileOf(outcome), (Exports::File{"MyTalvor-assignments.ics", expected, 3}));
    EXPECT_EQ(Exports::icalToast(outcome), (Exports::Toast{"Exported 3 assignments as .ics", "success"}));

    // Read back, the file gives the titles (a line break as a space) and the due times.
    const auto events = ICS::parse(fileOf(outcome).data, testsupport::datesIn("UTC"));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].title, "[AP Chem] Lab, report; draft\\x");
    EXPECT_EQ(JSDate::isoString(*events[1].start), "2026-03-06T04:59:00.000Z");
}

// One qualifying entry that can't be written fails the whole export: the good entry beside "soon"
// yields no file. A name that is a number fails too and is not turned into text.
TEST(ICalExport, NothingAndFailures) {
    const TestContext context = newYorkContext();
    const struct {
        const char* name;
        PlannerData data;
        Exports::Outcome outcome;
    } cases[] = {
        {"empty document", PlannerData(), Exports::Nothing{}},
        {"assignments not a list", document(R"({"a":{"dueDate":"2026-03-05"}})"), Exports::Nothing{}},
        {"completed or without a due date",
         document(R"([{"dueDate":"2026-03-05","completed":"yes"},{"dueDate":null},{"dueDate":0},{"completed":[]}])"),
         Exports::Nothing{}},
        {"unreadable due date", document(R"([{"dueDate":"2026-03-05"},{"dueDate":"soon"}])"), Exports::Failed{}},
        {"class name of another kind",
         document(R"([{"dueDate":"2026-03-05","classId":"c"}])", R"([{"id":"c","name":5}])"), Exports::Failed{}},
        {"school name of another kind", document(R"([{"dueDate":"2026-03-05"}])", "[]", R"({"schoolName":5})"),
         Exports::Failed{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Exports::Outcome outcome = Exports::ical(c.data, context);
        EXPECT_EQ(outcome, c.outcome);
        if (std::holds_alternative<Exports::Nothing>(c.outcome))
            EXPECT_EQ(Exports::icalToast(outcome), (Exports::Toast{"No pending assignments to export", "warn"}));
        else
            EXPECT_EQ(Exports::icalToast(outcome), std::nullopt);
    }
}

// In the file name a run of white space becomes one hyphen, and so does a slash, backslash or
// control character. Blanks at the ends are not trimmed: " A\tB " gives "-A-B-", followed by the
// hyphen of "-assignments". The calendar header takes the name unchanged.
TEST(ICalExport, FileNamesAndHeaderFromTheSchoolName) {
    const struct {
        const char* settings;
        std::string fileName, prodid;
    } cases[] = {
        {R"({"schoolName":"Lincoln  High School"})", "Lincoln-High-School-assignments.ics", "Lincoln  High School"},
        {R"({"schoolName":" A\tB "})", "-A-B--assignments.ics", " A\tB "},
        {R"({"schoolName":"Math/Sci\\Arts\u0007X"})", "Math-Sci-Arts-X-assignments.ics", "Math/Sci\\Arts\aX"},
        {R"({"schoolName":""})", "Planner-assignments.ics", "Planner"},
        {R"({})", "Planner-assignments.ics", "Planner"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        const PlannerData data = document(R"([{"id":"a","title":"T","dueDate":"2026-03-05"}])", "[]", c.settings);
        const Exports::File file = fileOf(Exports::ical(data, newYorkContext()));
        EXPECT_EQ(file.name, c.fileName);
        EXPECT_NE(file.data.find("\r\nPRODID:-//Planner//" + c.prodid + "//EN\r\n"), std::string::npos);
        EXPECT_NE(file.data.find("\r\nX-WR-CALNAME:" + c.prodid + " Assignments\r\n"), std::string::npos);
        EXPECT_EQ(file.count, 1);
        EXPECT_EQ(Exports::icalToast(Exports::File{file}),
                  (Exports::Toast{"Exported 1 assignments as .ics", "success"}));
    }
}

// A line holds at most 73 UTF-16 units, including the space that opens a continuation line, so 146
// letters split into 73, 72 and 1. Escaping comes before folding: 72 letters and a comma make 74
// units, and the break falls between the backslash and the comma.
TEST(ICalExport, FoldsAtSeventyThreeUnitsWithoutPartingCharacters) {
    EXPECT_EQ(Exports::icalText(std::string(73, 'a')), std::string(73, 'a'));
    EXPECT_EQ(Exports::icalText(std::string(74, 'a')), std::string(73, 'a') + "\r\n a");
    EXPECT_EQ(Exports::icalText(std::string(72, 'a') + ","), std::string(72, 'a') + "\\\r\n ,");
    EXPECT_EQ(Exports::icalText(std::string(146, 'b')),
              std::string(73, 'b') + "\r\n " + std::string(72, 'b') + "\r\n b");

    // CJK (one unit) and emoji (two units) at every offset around the first two folds.
    for (const std::string_view wide : {"\u6F22", "\U0001F600"}) {
        // The folds come after 73 and 73 + 72 = 145 units, so these prefixes move the wide pair
        // across both. After 72 letters an emoji no longer fits, and the line has to end one unit
        // early.
        for (std::size_t prefix = 60; prefix < 150; ++prefix) {
            const std::string value = std::string(prefix, 'x') + std::string(wide) + std::string(wide) + "tail";
            SCOPED_TRACE(std::to_string(prefix) + " " + std::string(wide));
            const std::string folded = Exports::icalText(value);
            // Half of a surrogate pair has no UTF-8 form, so U+FFFD, the usual substitute, would
            // betray a fold inside an emoji.
            EXPECT_EQ(folded.find("\uFFFD"), std::string::npos);
            std::string unfolded;
            std::size_t lineStart = 0;
            // Goes one step past the last character so that the final line, which has no CR LF
            // after it, is also measured and joined.
            for (std::size_t i = 0; i <= folded.size(); ++i) {
                if (i < folded.size() && folded.compare(i, 2, "\r\n") != 0) continue;
                const std::string line = folded.substr(lineStart, i - lineStart);
                EXPECT_LE(text::utf16Length(line), 73u);
                unfolded += lineStart == 0 ? line : line.substr(1);
                lineStart = i + 2;  // past CR LF; the space stays on the line
                ++i;
            }
            EXPECT_EQ(unfolded, value);
        }
    }
}
