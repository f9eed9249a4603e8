/*
 * Drives the quick-add hot key through fakes on a virtual clock and compares the log of calls,
 * each stamped with its millisecond. A press first asks whether this program is in front, then
 * reads the highlighted text; with nothing readable it saves the clipboard, posts the copy key,
 * waits for a change, reads it and puts the old contents back. The run ends in one quickAdd.show
 * line with the text on one line, a hint, the browser tab as a link, and the application to return
 * to. Tests install first and take the log, so that the binding's line does not mix with those of
 * the press.
 */
#include "App/Features/FocusGuard/SelectionQuickAdd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeDesktopApplications.h"
#include "tests/support/services/FakeHotKeys.h"
#include "tests/support/services/FakeSelection.h"

namespace talvor {
namespace {

using morvane::MainLoop;
using Lines = std::vector<std::string>;

// The fakes are declared before the services that are built from them. The callbacks capture the
// fixture's own address, so it has to stay where it was made.
struct SelectionFixture {
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeSelection selection{loop, log};
    testsupport::FakePasteboard pasteboard{log};
    testsupport::FakeKeyboard keyboard{loop, log};
    testsupport::FakeDesktopApplications workspace{log};
    testsupport::FakeScriptRunner scripts{log};
    testsupport::FakeHotKeys keys{log};
    // Read through a callback at the time of the press, so a test may set it after install().
    bool selfInFront = false;
    SelectionQuickAdd::Services services{
        selection,
        pasteboard,
        keyboard,
        workspace,
        scripts,
        [this] { return selfInFront; },
        [] { return std::string("https://planner.example/app"); },
        [this](const std::string& text, std::vector<PendingAttachment> attachments,
               std::optional<RunningApplication> returnTo, std::optional<QuickAddHint> hint) {
            // Indexed by the hint's enumerator value: the names must stand in the order
            // QuickAddHint declares them.
            const char* hints[] = {"nothingSelected", "needsAccessibility"};
            std::string line = "quickAdd.show '" + text + "'" + (hint ? std::string(" ") + hints[int(*hint)] : "");
            // Only links are written out; an attachment of another kind would leave no trace in
            // the line.
            for (const PendingAttachment& attachment : attachments)
                if (const auto* link = std::get_if<PendingAttachment::Link>(&attachment.value))
                    line += " link " + link->url + " '" + link->label + "'";
            if (returnTo) line += " returnTo " + returnTo->id;
            log.add(line);
        }};

    // The run starts when the key is let go. Five seconds outlast the longest run here, 500 ms of
    // waiting and then 600 ms for the copy, so the log holds a finished run. The clock stays moved
    // on, and a later press in the same fixture is stamped from there.
    Lines press() {
        keys.release(SelectionQuickAdd::kName);
        loop.advance(std::chrono::seconds(5));
        return log.take();
    }
};

TEST(SelectionQuickAdd, TheHotKeyOpensQuickAddWithTheHighlightedTextOnOneLine) {
    SelectionFixture f;
    SelectionQuickAdd::install(f.keys, f.services);
    EXPECT_EQ(f.log.take(), Lines{"@0 keys.bind quickAddSelection Super+Alt+Q"});
    f.selection.text = "  Essay draft\n   Monday at 8am\t";
    // The panel waits for the answer: it opens at 120 ms, not at the press.
    f.selection.delay = MainLoop::Duration(120);
    EXPECT_EQ(f.press(), (Lines{"@0 selection.request", "@120 quickAdd.show 'Essay draft Monday at 8am'"}));
}

// Where no copy key can be posted, nothing highlighted opens quick add at once, the clipboard
// untouched.
TEST(SelectionQuickAdd, NothingHighlightedWithoutACopyKeyOpensAtOnce) {
    SelectionFixture f;
    SelectionQuickAdd::install(f.keys, f.services);
    f.log.take();
    // Without this, the same empty selection would save the clipboard and wait 600 ms for a copy.
    f.keyboard.canPost = false;
    f.selection.text = std::nullopt;
    EXPECT_EQ(f.press(), (Lines{"@0 selection.request", "@0 quickAdd.show '' nothingSelected"}));
}

TEST(SelectionQuickAdd, NothingReadableOpensAnEmptyPanelWithItsHintAfterTheCopyWait) {
    struct Case {
        const char* name;
        std::optional<std::string> text;
        bool silent;
        Lines expected;
    };
    // The copy is given 600 ms from the moment its key is posted. An owner that stays silent first
    // uses up the 500 ms read limit, so that run ends at 500 + 600 = 1100 ms. The em space in the
    // second case shows that white space is not only the ASCII kind.
    const Case cases[] = {
        {"no text",
         std::nullopt,
         false,
         {"@0 selection.request", "@0 pasteboard.items", "@0 keyboard.copy", "@600 quickAdd.show '' nothingSelected"}},
        {"white space only",
         " \n\t\u2003",
         false,
         {"@0 selection.request", "@0 pasteboard.items", "@0 keyboard.copy", "@600 quickAdd.show '' nothingSelected"}},
        // An owner that never answers holds the run up for the read limit only.
        {"no answer",
         "late",
         true,
         {"@0 selection.request", "@500 pasteboard.items", "@500 keyboard.copy",
          "@1100 quickAdd.show '' nothingSelected"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionFixture f;
        SelectionQuickAdd::install(f.keys, f.services);
        f.log.take();
        f.selection.text = c.text;
        f.selection.silent = c.silent;
        // Counts as the first change of the clipboard. The count still being 1 after the run shows
        // that nothing was cleared or written back, which would cost the user's clipboard a
        // needless rewrite.
        f.pasteboard.copy("kept");
        EXPECT_EQ(f.press(), c.expected);
        // The clipboard did not change: it is left as it was.
        EXPECT_EQ(f.pasteboard.changes, 1);
    }
}

TEST(SelectionQuickAdd, ACopyIsReadAndTheClipboardGetsBackEveryItemAndTypeInOrder) {
    using Item = Pasteboard::Item;
    // Two items, the first with two types: putting back only the first item, or only the plain
    // text, would fail the comparison at the end.
    const std::vector<Item> before{
        {{"text/plain;charset=utf-8", {'o', 'l', 'd'}}, {"text/html", {'<', 'b', '>'}}},
        {{"image/png", {0x89, 'P', 'N', 'G'}}},
    };
    struct Case {
        const char* name;
        std::vector<Item> before;
        std::optional<std::string> copied;  // none: an image is copied
        Lines expected;
    };
    // The copy lands at 60 ms and is noticed at 75 ms, well short of the 600 ms limit. The copied
    // text is read before the clipboard is cleared, and the old contents are back before the panel
    // opens. This holds for a copy without text too, since the old contents are gone either way.
    const Case cases[] = {
        {"text",
         before,
         "  Copied\n  text ",
         {"@0 selection.request", "@0 pasteboard.items", "@0 keyboard.copy", "@75 pasteboard.string",
          "@75 pasteboard.clear", "@75 pasteboard.write [text/plain;charset=utf-8 text/html] [image/png]",
          "@75 quickAdd.show 'Copied text'"}},
        {"no text",
         before,
         std::nullopt,
         {"@0 selection.request", "@0 pasteboard.items", "@0 keyboard.copy", "@75 pasteboard.string",
          "@75 pasteboard.clear", "@75 pasteboard.write [text/plain;charset=utf-8 text/html] [image/png]",
          "@75 quickAdd.show '' nothingSelected"}},
        // An empty clipboard is left empty.
        {"empty before",
         {},
         "Copied",
         {"@0 selection.request", "@0 pasteboard.items", "@0 keyboard.copy", "@75 pasteboard.string",
          "@75 pasteboard.clear", "@75 quickAdd.show 'Copied'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionFixture f;
        SelectionQuickAdd::install(f.keys, f.services);
        f.log.take();
        f.pasteboard.contents = c.before;
        // Stands for the application in front answering the copy key a little later. The copied
        // text is captured by value because the inner callback runs from the loop, after this one
        // has returned.
        f.keyboard.onCopy = [&f, copied = c.copied] {
            f.loop.after(MainLoop::Duration(60), [&f, copied] {
                if (copied) return f.pasteboard.copy(*copied);
                f.pasteboard.contents = {{{"image/png", {1, 2}}}};
                // Setting the contents directly does not count as a change, so the count is raised
                // by hand; the run goes by it to tell that something was copied.
                ++f.pasteboard.changes;
            });
        };
        EXPECT_EQ(f.press(), c.expected);
        EXPECT_EQ(f.pasteboard.contents, c.before);
    }
}

// A copy key posted while the hot key's own modifiers are down would reach the application as
// another shortcut. The wait is bounded: keys held for 60 s, far past the run, still get their
// copy at 500 ms.
TEST(SelectionQuickAdd, TheCopyKeyWaitsForHeldModifiersUpTo500Ms) {
    struct Case {
        std::int64_t releaseAt;
        const char* copyAt;
    };
    // Looks every 25 ms while held: let go at 130 ms, the look at 150 ms finds the keys up.
    for (const Case& c : {Case{0, "@0"}, Case{130, "@150"}, Case{60'000, "@500"}}) {
        SCOPED_TRACE(c.releaseAt);
        SelectionFixture f;
        SelectionQuickAdd::install(f.keys, f.services);
        f.log.take();
        f.keyboard.releaseAt = MainLoop::Duration(c.releaseAt);
        const Lines lines = f.press();
        // Request, save, copy and show, in that order; the check guards the index below.
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[2], std::string(c.copyAt) + " keyboard.copy");
    }
}

TEST(SelectionQuickAdd, APressDuringARunIsIgnored) {
    SelectionFixture f;
    SelectionQuickAdd::install(f.keys, f.services);
    f.log.take();
    f.keys.release(SelectionQuickAdd::kName);
    f.loop.advance(MainLoop::Duration(300));
    // The first run lasts until 600 ms, so this press falls inside it. It is dropped, not kept for
    // later: nothing more is logged up to 1300 ms.
    f.keys.release(SelectionQuickAdd::kName);
    f.loop.advance(MainLoop::Duration(1000));
    EXPECT_EQ(f.log.take(), (Lines{"@0 selection.request", "@0 pasteboard.items", "@0 keyboard.copy",
                                   "@600 quickAdd.show '' nothingSelected"}));
    // The end of a run must let the next one start; a flag left set would make the key dead after
    // its first use.
    EXPECT_EQ(f.press(), (Lines{"@1300 selection.request", "@1300 pasteboard.items", "@1300 keyboard.copy",
                                "@1900 quickAdd.show '' nothingSelected"}));
}

TEST(SelectionQuickAdd, WithThisProgramInFrontThePanelOpensEmptyAndNothingIsRead) {
    SelectionFixture f;
    SelectionQuickAdd::install(f.keys, f.services);
    f.log.take();
    f.selfInFront = true;
    f.selection.text = "ignored";
    // No hint either, although the text is empty: nothing was looked for, so there is nothing to
    // explain.
    EXPECT_EQ(f.press(), Lines{"@0 quickAdd.show ''"});
}

TEST(SelectionQuickAdd, OneLineJoinsWhiteSpaceRunsAndCutsAtTheLastSpaceWithin300Characters) {
    const std::string word9 = "abcdefgh ";  // 9 characters with its space
    std::string text300;
    while (text300.size() < 297) text300 += word9;  // 33 words: 297 characters
    // Exactly at the limit, so it stays whole. Its last space is the 297th character, at index
    // 296, which is where the longer texts below are cut.
    text300 += "xyz";                               // 300
    struct Case {
        std::string input, expected;
    };
    // The first case joins runs of tabs, line breaks and Unicode spaces such as U+2028, U+00A0 and
    // U+3000 into single spaces and trims both ends. In the last, each byte that is not UTF-8
    // becomes its own U+FFFD.
    const Case cases[] = {
        {" a\t\tb\r\n c\u2028d\u00a0e\u3000 ", "a b c d e"},
        {text300, text300},
        {text300 + "w", text300.substr(0, 296)},                    // 301: cut before the last space
        {text300 + std::string(100, 'q'), text300.substr(0, 296)},  // 400
        {std::string(400, 'q'), std::string(300, 'q')},             // no space: all 300 stay
        {std::string(301, 'e') + "", std::string(300, 'e')},
        {"bad \xff\xfe bytes", "bad \uFFFD\uFFFD bytes"},
    };
    // A failure prints the input's size, not its text, which tells the long cases apart.
    for (const Case& c : cases) EXPECT_EQ(SelectionQuickAdd::oneLine(c.input), c.expected) << c.input.size();

    // Characters, not bytes: 301 flags of two scalars each keep 300.
    std::string flags;
    // Each flag is two scalars of four bytes, so 300 of them take 2400 bytes. Cutting by bytes or
    // scalars would keep fewer, and could split a flag in two.
    for (int i = 0; i < 301; ++i) flags += "\U0001F1EB\U0001F1F7";
    EXPECT_EQ(SelectionQuickAdd::oneLine(flags), flags.substr(0, 300 * 8));

    // Ten megabytes of text: linear, cut to its first 300 characters.
    const std::string huge(10'000'000, 'z');
    // Work that grew with the square of the length would stall here.
    EXPECT_EQ(SelectionQuickAdd::oneLine(huge), std::string(300, 'z'));
}

TEST(SelectionQuickAdd, ASupportedBrowserInFrontAttachesItsTabAsALinkAfterTheTextIsRead) {
    // Written as the log holds them, with a bar between the script's lines. The two browsers name
    // things differently: Safari has a current tab with a name, Chrome an active tab with a title.
    // The timeout keeps a browser that does not answer from holding the run up for long.
    const std::string safari =
        "tell application id \"com.apple.Safari\"|  with timeout of 2 seconds|"
        "    if (count of windows) is 0 then return \"\"|    set t to current tab of front window|"
        "    return (URL of t) & linefeed & (name of t)|  end timeout|end tell";
    const std::string chrome =
        "tell application id \"com.google.Chrome\"|  with timeout of 2 seconds|"
        "    if (count of windows) is 0 then return \"\"|    set t to active tab of front window|"
        "    return (URL of t) & linefeed & (title of t)|  end timeout|end tell";
    std::string longTitle;
    // Ten characters over the 120 a title may have. Each is three bytes of UTF-8, so the expected
    // cut is at 120 * 3 = 360 bytes.
    for (int i = 0; i < 130; ++i) longTitle += "e\u0301";  // one character of two scalars
    struct Case {
        const char* name;
        std::string browser;
        std::optional<std::string> answer;
        std::string script, shown;
    };
    // The answer's first line is the address and what follows is the title, which is trimmed and
    // may be missing. The last four cases attach nothing, but the panel still opens with the text:
    // a tab that cannot be used must not cost the user the selection.
    const Case cases[] = {
        {"Safari", "com.apple.Safari", "https://example.org/a\n  Essay prompt \n", safari,
         "quickAdd.show 'Draft' link https://example.org/a 'Essay prompt'"},
        {"Chrome", "com.google.Chrome", "https://example.org/\n" + longTitle, chrome,
         "quickAdd.show 'Draft' link https://example.org/ '" + longTitle.substr(0, 120 * 3) + "'"},
        {"no title", "com.google.Chrome", "http://example.org/x", chrome,
         "quickAdd.show 'Draft' link http://example.org/x ''"},
        {"planner", "com.google.Chrome", "https://planner.example/today\nPlanner", chrome, "quickAdd.show 'Draft'"},
        {"not http", "com.google.Chrome", "file:///tmp/a.pdf\nA", chrome, "quickAdd.show 'Draft'"},
        {"no window", "com.google.Chrome", "", chrome, "quickAdd.show 'Draft'"},
        {"script failed", "com.google.Chrome", std::nullopt, chrome, "quickAdd.show 'Draft'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionFixture f;
        SelectionQuickAdd::install(f.keys, f.services);
        f.log.take();
        f.selection.text = "Draft";
        f.selection.delay = MainLoop::Duration(40);
        f.workspace.front = f.workspace.launch(c.browser);
        f.scripts.answer = [&](const std::string&) { return ScriptRunner::Result{false, std::nullopt, c.answer}; };
        // The script is stamped 40 ms, when the selection has answered, and not 0: the browser is
        // asked only once the text is in.
        EXPECT_EQ(f.press(), (Lines{"@0 selection.request", "@40 script.compile " + c.script,
                                    "@40 script.run " + c.script, "@40 " + c.shown + " returnTo " + c.browser}));
    }
    // Another application runs no script; it is the one quick add returns to all the same.
    SelectionFixture f;
    SelectionQuickAdd::install(f.keys, f.services);
    f.log.take();
    f.selection.text = "Draft";
    f.workspace.front = f.workspace.launch("org.other.Browser");
    EXPECT_EQ(f.press(), (Lines{"@0 selection.request", "@0 quickAdd.show 'Draft' returnTo org.other.Browser"}));
}

// A browser whose extension reported its front tab: that tab is the link, and no script runs.
TEST(SelectionQuickAdd, ABrowserWithTheExtensionAttachesTheTabItReported) {
    struct Case {
        const char* name;
        std::optional<SelectionQuickAdd::Services::ReportedTab> reported;
        std::string shown;
    };
    // A reported tab passes the same filter as a scripted one: the title is trimmed, and the
    // planner's own page or an address that is not http or https is left out. The space in the
    // first address becomes %20, so that the link is a valid URL.
    const Case cases[] = {
        {"reported", SelectionQuickAdd::Services::ReportedTab{"https://www.example.org/a b", "  Essay prompt\n"},
         "quickAdd.show 'Draft' link https://www.example.org/a%20b 'Essay prompt'"},
        {"the planner", SelectionQuickAdd::Services::ReportedTab{"https://planner.example/today", "Planner"},
         "quickAdd.show 'Draft'"},
        {"a data: page", SelectionQuickAdd::Services::ReportedTab{"data:text/html;base64,QQ==", "x"},
         "quickAdd.show 'Draft'"},
        {"nothing reported", std::nullopt, "quickAdd.show 'Draft'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionFixture f;
        // Collects the process asked about on every call, so the comparison at the end also proves
        // that there was just one.
        std::vector<std::int64_t> asked;
        f.services.reportedTab = [&](const RunningApplication& front) {
            asked.push_back(front.processId);
            return c.reported;
        };
        // Comes after the callback is set, because install() is handed the services as they are at
        // this point.
        SelectionQuickAdd::install(f.keys, f.services);
        f.log.take();
        f.selection.text = "Draft";
        f.workspace.front = f.workspace.launch("chromium");
        EXPECT_EQ(f.press(), (Lines{"@0 selection.request", "@0 " + c.shown + " returnTo chromium"}));
        EXPECT_EQ(asked, std::vector<std::int64_t>{f.workspace.front->processId});
    }
}

// The planner's own tab is its site's host and port: a page another server of the same machine
// serves (a site on the loopback, a local tool) is a page like any other.
TEST(SelectionQuickAdd, APageOnTheSitesHostButAnotherPortIsAttached) {
    struct Case {
        const char* site;
        const char* tab;
        bool attached;
    };
    const Case cases[] = {
        {"http://127.0.0.1:4100/", "http://127.0.0.1:8000/notes", true},
        {"http://127.0.0.1:4100/", "http://127.0.0.1:4100/today", false},
        {"http://[::1]:4100/", "http://[::1]:8000/", true},
        {"https://planner.example/app", "https://planner.example:8443/x", true},
        {"https://planner.example/app", "http://planner.example/today", false},
        {"https://planner.example/app", "http://127.0.0.1/notes", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.site) + " " + c.tab);
        SelectionFixture f;
        f.services.siteURL = [&] { return std::string(c.site); };
        f.services.reportedTab = [&](const RunningApplication&) {
            return SelectionQuickAdd::Services::ReportedTab{c.tab, "Notes"};
        };
        SelectionQuickAdd::install(f.keys, f.services);
        f.log.take();
        f.selection.text = "Draft";
        f.workspace.front = f.workspace.launch("chromium");
        // The tab decides only whether there is a link; the text and the application to return to
        // are the same in every case.
        EXPECT_EQ(f.press(),
                  (Lines{"@0 selection.request", std::string("@0 quickAdd.show 'Draft'") +
                                                     (c.attached ? std::string(" link ") + c.tab + " 'Notes'" : "") +
                                                     " returnTo chromium"}));
    }
}

}  // namespace
}  // namespace talvor
