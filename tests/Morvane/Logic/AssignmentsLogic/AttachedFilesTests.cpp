/*
 * Checks the text and type rules for files attached to an assignment: how sizes are written, which
 * files are refused as HTML, and how the footer sums up files on this device and elsewhere. Each
 * test runs a table of inputs, most of them sitting on either side of a limit. The footer builds
 * on the size format, so a change to fmtBytes also shows in its expected sentences.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/AssignmentsLogic/AttachedFiles.h"
#include "tests/support/fixtures/DocumentText.h"

using namespace morvane;
using namespace morvane::AssignmentsLogic;
using testsupport::json;

TEST(AttachedFiles, SizesAndDecimals) {
    struct Case {
        double bytes;
        const char* text;
    };
    // The unit is chosen before rounding, so 1048575 is still in KB and reads "1024 KB". Whole KB
    // round at the half: 1535 / 1024 is just under 1.5 and gives 1, while 1536 gives 2. Megabytes
    // keep one decimal below 10 MB and none from there on, hence "10.0 MB" and "10 MB" one byte
    // apart. Zero, negative and non-finite sizes give empty text.
    const Case cases[] = {{1023, "1023 B"},
                          {1, "1 B"},
                          {0.5, "0.5 B"},
                          {1024, "1 KB"},
                          {1536, "2 KB"},
                          {1535, "1 KB"},
                          {1048575, "1024 KB"},
                          {1048576, "1.0 MB"},
                          {2621440, "2.5 MB"},
                          {10485759, "10.0 MB"},
                          {10485760, "10 MB"},
                          {maxFileBytes, "25 MB"},
                          {0, ""},
                          {-5, ""},
                          {NAN, ""},
                          {INFINITY, ""}};
    for (const Case& c : cases) EXPECT_EQ(fmtBytes(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(maxFileBytes, 26214400);
    EXPECT_EQ(fmtBytes(json("2048")), "2 KB");
    // A number held in a string is not converted, so it counts as no size.
    EXPECT_EQ(fmtBytes(json("\"2048\"")), "");
    EXPECT_EQ(fmtBytes(std::nullopt), "");

    struct Fixed {
        double number;
        std::int64_t places;
        const char* text;
    };
    // An exact tie such as 2.5 goes up to 3, where rounding to even would give 2. The double
    // nearest to 1.005 lies slightly below it, so two places give 1.00.
    const Fixed fixed[] = {{2.05, 1, "2.1"},   {1.5, 0, "2"},  {2.5, 0, "3"},          {0.05, 2, "0.05"},
                           {1.005, 2, "1.00"}, {3, 2, "3.00"}, {12.3456, 3, "12.346"}, {0, 1, "0.0"}};
    for (const Fixed& f : fixed) EXPECT_EQ(toFixed(f.number, f.places), f.text) << f.number << " " << f.places;
    // Outside the domain the ECMAScript method answers.
    EXPECT_EQ(toFixed(NAN, 1), "NaN");
    EXPECT_EQ(toFixed(INFINITY, 2), "Infinity");
    EXPECT_EQ(toFixed(-2.05, 1), "-2.0");
}

TEST(AttachedFiles, HTMLFilesAreRefused) {
    struct Case {
        const char* name;
        const char* type;
        const char* head;
        bool html;
    };
    // Name, type and content can each mark a file as HTML. Only the last extension counts, and the
    // type is compared whole, without its parameters and in any case. Content must open with a tag
    // after an optional byte order mark and white space; "<pre>" is not "<p", and "<b" lacks the
    // character that would end the tag name. An XML prolog counts only if html follows later.
    const Case cases[] = {
        {"notes.HTM", "", "", true},
        {"page.xhtml", "", "", true},
        {"archive.mhtml", "", "", true},
        {"a.html.pdf", "application/pdf", "%PDF-1.7", false},
        {"x", "text/html; charset=utf-8", "", true},
        {"x", "TEXT/HTML", "", true},
        {"x", "text/htmlx", "", false},
        {"x", "application/xhtml+xml", "", true},
        {"x", "message/rfc822", "", true},
        {"x", "text/plain", "\uFEFF  \n<!DOCTYPE html><p>", true},
        {"x", "", "<!-- note -->", true},
        {"x", "", "<p>hi</p>", true},
        {"x", "", "<pre>", false},
        {"x", "", "<a href=x>", true},
        {"x", "", "<b", false},
        {"x", "", "<?xml version=\"1.0\"?><note/>", false},
        {"x", "", "<?XML version=\"1.0\"?><HTML>", true},
        {"x", "", "<?xml version=\"1.0\"?><!DOCTYPE x SYSTEM \"XHTML\">", true},
        {"essay.txt", "text/plain", "Dear reader, <html> is a tag", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isHTMLFile(c.name, c.type, c.head), c.html) << c.name << " " << c.type << " " << c.head;
}

TEST(AttachedFiles, FooterCountsFilesHereAndElsewhere) {
    // The entry "7" lets a numeric fileId be found, since ids are looked up as text.
    const std::set<std::string> here = {"f1", "f2", "7"};
    const auto onDevice = [&here](const std::string& id) { return here.contains(id); };
    struct Case {
        const char* rows;
        const char* footer;
    };
    // Rows without a usable fileId, such as links or bare strings, are ignored. Sizes are added up
    // only for files on this device: 1048576 + 1572864 = 2621440, or 2.5 MB, while the 9 bytes of
    // a file elsewhere are not shown. The sentence about files staying on their device gives way
    // once some were added elsewhere.
    const Case cases[] = {
        {"[]", ""},
        {R"([{"kind":"link"},{"fileId":""},"f1"])", ""},
        {R"([{"fileId":"f1","size":1048576},{"fileId":"f2","size":1572864}])",
         "2 files on this device, 2.5 MB. Files stay on the device that added them."},
        {R"([{"fileId":"f1","size":2048},{"fileId":"x"}])",
         "1 file on this device, 2 KB. 1 file was added elsewhere. Open one to attach it here too."},
        {R"([{"fileId":"x"},{"fileId":"y","size":9}])",
         "2 files were added elsewhere. Open one to attach it here too."},
        {R"([{"fileId":"f1"},{"fileId":7,"size":"9"}])",
         "2 files on this device, . Files stay on the device that added them."},
    };
    for (const Case& c : cases) EXPECT_EQ(filesFooter(*json(c.rows).arrayValue(), onDevice), c.footer) << c.rows;
}
