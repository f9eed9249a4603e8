/*
 * Checks the parts of quick add that need no window: decoding the JSON answer to a typed line,
 * wording it for the student, judging a pending attachment, and laying children out in wrapped
 * rows. The preview helper turns JSON into the value that the wording tests pass to kTexts. The
 * attachment problems are tested on real files in a temporary folder through a file probe, while
 * the layout tests are plain arithmetic on sizes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "App/Features/QuickAdd/QuickAddTexts.h"
#include "App/Services/PendingAttachment.h"
#include "App/Services/QuickAddPreview.h"
#include "Morvane/JSON/JSONParser.h"
#include "Platform/PosixFileProbe.h"
#include "Platform/QuickAddFlow.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"

namespace talvor {
namespace {

// Must stay above kTexts, which dereferences it: objects at this level are initialised from top to
// bottom. ICU's createTimeZone hands over ownership, hence the unique_ptr. The fixed zone and
// locale keep the expected dates independent of the machine.
const std::unique_ptr<icu::TimeZone> kYork(icu::TimeZone::createTimeZone("America/New_York"));
const icu::Locale kEnglish("en_US");
const QuickAddTexts kTexts{*kYork, kEnglish};

QuickAddPreview preview(const std::string& json) {
    auto decoded = QuickAddPreview::decode(json);
    // Throwing makes a mistyped JSON literal fail its test with the text in the message, instead
    // of dereferencing an empty optional.
    if (!decoded) throw std::runtime_error("no preview in " + json);
    return *decoded;
}

TEST(QuickAddPreview, DecodesNodeAnswersAsTheFixtureSays) {
    const auto cases =
        morvane::JSONParser::parse(testsupport::readFile(testsupport::fixture("quickadd/preview_answers.json")));
    ASSERT_TRUE(cases.arrayValue());
    // Without a lower bound, an emptied fixture would pass by looping over nothing.
    ASSERT_GE(cases.arrayValue()->size(), 10U);
    for (const auto& entry : *cases.arrayValue()) {
        // Each fixture entry has to be an object with a string "answer" and a boolean "decodes".
        const auto object = *entry.objectValue();
        const std::string answer(*object["answer"]->stringValue());
        EXPECT_EQ(QuickAddPreview::decode(answer).has_value(), *object["decodes"]->boolValue()) << answer;
    }
    EXPECT_EQ(preview(R"({"ok":true,"linkCount":100})").linkCount, 100);
    EXPECT_EQ(preview(R"({"ok":true,"estMinutes":30})").estMinutes, 30.0);
    // A null field counts as absent and doesn't make the whole answer fail.
    const QuickAddPreview nulls = preview(R"({"ok":true,"title":null,"hasClass":null})");
    EXPECT_FALSE(nulls.title || nulls.hasClass);
    // Keys match by exact case, so "Title" is just an unknown key.
    EXPECT_FALSE(preview(R"({"ok":true,"Title":"x"})").title);
    // A refusal still decodes; its reason travels in error.
    EXPECT_EQ(preview(R"({"ok":false,"error":"No title"})").error, std::optional<decoding::Text>("No title"));
}

TEST(QuickAddPreview, EqualityKeepsAbsentApartFromZeroAndTitlesByCanonicalEquivalence) {
    EXPECT_NE(preview(R"({"ok":true})"), preview(R"({"ok":true,"linkCount":0})"));
    // One title has é as a single code point, the other as e with a combining accent, and they
    // count as equal. The unknown key x and the order of the keys make no difference either.
    EXPECT_EQ(preview("{\"ok\":true,\"title\":\"Caf\u00e9\",\"x\":1}"),
              preview("{\"title\":\"Cafe\u0301\",\"ok\":true}"));
}

TEST(QuickAddTexts, SummaryDueAndDuration) {
    const QuickAddPreview full =
        preview(R"({"ok":true,"title":"Unit 3 test","className":"Chemistry","dueDate":"2025-10-14","nextClass":false,)"
                R"("type":"test","priority":"high","estMinutes":90})");
    EXPECT_EQ(kTexts.summary(full),
              "Unit 3 test \u00b7 to Chemistry \u00b7 Oct 14 \u00b7 test \u00b7 high priority \u00b7 1h 30m");
    // An empty class, the type "assignment" and the priority "none" are left out of the summary,
    // while nextClass adds its note to the date.
    EXPECT_EQ(
        kTexts.summary(preview(
            R"({"ok":true,"title":"Unit 3 test","className":"","dueDate":"2025-10-14","nextClass":true,"type":"assignment","priority":"none"})")),
        "Unit 3 test \u00b7 Oct 14 (next class)");
    EXPECT_EQ(kTexts.summary(preview(R"({"ok":true,"title":"Read"})")), "Read");
    EXPECT_EQ(kTexts.summary(preview(R"({"ok":true})")), "");
    EXPECT_EQ(kTexts.summary(preview(R"({"ok":false,"error":"Type something"})")), "Type something");
    // When a refusal has no error text a fixed sentence stands in, and the title is not shown.
    EXPECT_EQ(kTexts.summary(preview(R"({"ok":false,"title":"x"})")), "Couldn\u2019t read that");

    // Minutes are cut, not rounded: 59.9 gives 59m and 60.5 gives 1h. Zero and below give no text,
    // but 0.5 is above zero and gives 0m. A value as huge as 1e300 gives none. They are strings
    // because they are pasted into the JSON as they stand.
    const std::vector<std::pair<std::string, std::optional<std::string>>> durations{
        {"0", std::nullopt}, {"-5", std::nullopt}, {"0.5", "0m"},   {"45", "45m"}, {"59.9", "59m"},
        {"60", "1h"},        {"60.5", "1h"},       {"61", "1h 1m"}, {"120", "2h"}, {"1e300", std::nullopt}};
    for (const auto& [minutes, text] : durations)
        EXPECT_EQ(QuickAddTexts::durationText(preview(R"({"ok":true,"estMinutes":)" + minutes + "}")), text) << minutes;

    // A time of 23:59 is shown as a day alone, while 15:00 is shown with its time. The space
    // before PM is U+202F, a narrow no-break space, so an ordinary space would not match.
    const std::vector<std::pair<std::string, std::optional<std::string>>> dues{
        {"2025-10-14", "Tue, Oct 14"},
        {"2025-10-14T23:59", "Tue, Oct 14"},
        {"2025-10-14T15:00", "Tue, Oct 14, 3:00\u202fPM"},
        {"next week", std::nullopt}};
    for (const auto& [due, text] : dues)
        EXPECT_EQ(kTexts.dueText(preview(R"({"ok":true,"dueDate":")" + due + "\"}")), text) << due;
    EXPECT_FALSE(kTexts.dueText(preview(R"({"ok":true})")));
}

// The real probe, but a path may be made unreadable (tests run as root).
struct ProbeWithUnreadable final : FileProbe {
    PosixFileProbe real;
    std::filesystem::path unreadable;
    std::optional<Status> status(const std::filesystem::path& file) const override { return real.status(file); }
    bool isReadable(const std::filesystem::path& file) const override {
        // Only this answer is altered; status and readAtMost still report the real file. The path
        // must be spelt as the attachment has it, since paths are compared as text and not looked
        // up on disk.
        return file != unreadable && real.isReadable(file);
    }
    std::optional<std::string> readAtMost(const std::filesystem::path& file, std::size_t limit) const override {
        return real.readAtMost(file, limit);
    }
};

TEST(PendingAttachment, LabelsAndTypes) {
    const auto link = [](std::string url, std::string label) {
        return PendingAttachment{PendingAttachment::Link{std::move(url), std::move(label)}};
    };
    const auto file = [](std::string path) { return PendingAttachment{PendingAttachment::File{std::move(path)}}; };
    EXPECT_EQ(link("https://example.org/a", "Notes").label(), "Notes");
    // Without a label the host stands in, stripped of user, port, path and query, its percent
    // escape left as written. A link with no host, as mailto below, shows whole.
    EXPECT_EQ(link("https://user@ex%41mple.org:8080/a?b", "").label(), "ex%41mple.org");
    EXPECT_EQ(link("mailto:a@b.c", "").label(), "mailto:a@b.c");
    EXPECT_EQ(file("/tmp/in/Notes.PDF").label(), "Notes.PDF");
    // The type comes from the extension in any case, and these files need not exist. A link has
    // none, even when its address ends in .pdf.
    EXPECT_EQ(file("/tmp/in/Notes.PDF").mimeType(), "application/pdf");
    EXPECT_EQ(file("/tmp/photo.HEIC").mimeType(), "image/heic");
    EXPECT_EQ(file("/tmp/a.jpg").mimeType(), "image/jpeg");
    EXPECT_FALSE(file("/tmp/a.docx").mimeType());
    EXPECT_FALSE(file("/tmp/README").mimeType());
    EXPECT_FALSE(link("https://example.org/a.pdf", "").mimeType());
    EXPECT_EQ(link("https://a.b/", ""), link("https://a.b/", ""));
    EXPECT_NE(link("https://a.b/", ""), link("https://a.b/", "x"));
}

TEST(PendingAttachment, ProblemsInOrderCheckedEachTime) {
    testsupport::TemporaryFolder folder;
    const auto make = [&](const std::string& name, std::uintmax_t size) {
        const auto path = folder.path() / name;
        std::ofstream(path).close();
        // The file has to exist before resize_file can set its length, and setting it this way
        // avoids writing 25 MB of data.
        std::filesystem::resize_file(path, size);
        return PendingAttachment{PendingAttachment::File{path}};
    };
    ProbeWithUnreadable probe;
    // The limit itself is allowed; one byte more is refused.
    EXPECT_FALSE(make("limit.pdf", PendingAttachment::kMaximumBytes).problem(probe));
    EXPECT_EQ(make("big.pdf", PendingAttachment::kMaximumBytes + 1).problem(probe), "big.pdf is over the 25 MB limit.");
    // Both too big and of the wrong type: the type is reported first.
    EXPECT_EQ(make("big.docx", PendingAttachment::kMaximumBytes + 1).problem(probe),
              "big.docx isn\u2019t a PDF or an image. Add anything else as a link.");
    EXPECT_EQ(make("empty.png", 0).problem(probe), "empty.png is empty.");
    const PendingAttachment gone = make("gone.pdf", 10);
    // The same object is asked before and after its file is removed, so an answer must not be
    // remembered.
    EXPECT_FALSE(gone.problem(probe));
    std::filesystem::remove(folder.path() / "gone.pdf");
    EXPECT_EQ(gone.problem(probe), "Couldn\u2019t read gone.pdf.");
    std::filesystem::create_directory(folder.path() / "x.pdf");
    EXPECT_EQ((PendingAttachment{PendingAttachment::File{folder.path() / "x.pdf"}}.problem(probe)),
              "Couldn\u2019t read x.pdf.");
    // Nobody writes to this pipe, so an ordinary blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo((folder.path() / "pipe.pdf").c_str(), 0600), 0);
    EXPECT_EQ((PendingAttachment{PendingAttachment::File{folder.path() / "pipe.pdf"}}.problem(probe)),
              "Couldn\u2019t read pipe.pdf.");
    EXPECT_FALSE(probe.readAtMost(folder.path() / "pipe.pdf", 10));  // returns at once, never waits
    probe.unreadable = folder.path() / "locked.pdf";
    EXPECT_EQ(make("locked.pdf", 10).problem(probe), "Couldn\u2019t read locked.pdf.");
}

TEST(QuickAddFlow, WrapsNarrowsAndCentres) {
    // The 6 is the gap both between children and between rows.
    const QuickAddFlow flow{6};
    using Size = QuickAddFlow::Size;
    const std::vector<Size> three{{50, 20}, {60, 14}, {70, 18}};
    // 50 + 6 + 60 = 116 fits in 120, but another 6 + 70 would make 192, so the third child starts
    // a second row.
    const auto rows = flow.arrange(three, 120);
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0].size(), 2U);
    EXPECT_EQ(rows[1][0].child, 2U);
    // The width is the one offered, not the widest row's 116. The height adds each row's tallest
    // child and the gap: 20 + 6 + 18 = 44.
    EXPECT_EQ(flow.sizeThatFits(three, 120), (Size{120, 20 + 6 + 18}));
    EXPECT_EQ(flow.sizeThatFits(three, std::nullopt), (Size{50 + 6 + 60 + 6 + 70, 20}));
    EXPECT_EQ(flow.arrange(three, 116).size(), 2U);  // 50 + 6 + 60 fits exactly
    EXPECT_EQ(flow.arrange(three, 115).size(), 3U);
    // A child wider than the row is narrowed to it, here from 200 to 100.
    EXPECT_EQ(flow.arrange({{200, 10}, {10, 10}}, 100)[0], (QuickAddFlow::Row{{0, {100, 10}}}));
    // A row takes at least one child however little width there is, so nothing is dropped at zero.
    EXPECT_EQ(flow.arrange(three, 0).size(), 3U);
    EXPECT_EQ(flow.sizeThatFits({}, std::nullopt), (Size{0, 0}));
    EXPECT_EQ(flow.sizeThatFits({}, 80), (Size{80, 0}));
    const auto placed = flow.place(three, 10, 5, 120);
    // The second child starts at 10 + 50 + 6 = 66 and is centred in its row's height: (20 - 14) /
    // 2 = 3 below the top at 5.
    EXPECT_EQ(placed[1], (QuickAddFlow::Placement{66, 5 + 3, {60, 14}}));
    EXPECT_EQ(placed[2], (QuickAddFlow::Placement{10, 5 + 20 + 6, {70, 18}}));
}

}  // namespace
}  // namespace talvor
