/*
 * Presses the quick-add hot key on a virtual clock and compares the calls it causes, each with its
 * time in milliseconds. A release requests the selection unless this program is in front, the text
 * is reduced to one line, and the panel opens with it, or empty with a hint when there was nothing
 * to read. The fakes and the panel callback write to one shared log, so the line from install has
 * to be taken before a press is judged. The reduction to one line is also tested alone, with its
 * limit of 300 characters.
 */
#include "App/Features/SelectionQuickAdd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/CallLog.h"
#include "tests/support/FakeHotKeys.h"
#include "tests/support/FakeSelection.h"

namespace talvor {
namespace {

using morvane::MainLoop;
using Lines = std::vector<std::string>;

// The loop and the log come first because the fakes below are built with them. The callbacks
// capture this, so a fixture must stay where it was made and not be copied.
struct SelectionFixture {
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeSelection selection{loop, log};
    testsupport::FakeHotKeys keys{log};
    bool selfInFront = false;
    SelectionQuickAdd::Services services{
        selection, [this] { return selfInFront; },
        [this](const std::string& text, std::optional<QuickAddHint> hint) {
            // The hint's numeric value is the index, so these names must stand in the order of
            // QuickAddHint's enumerators.
            const char* hints[] = {"nothingSelected", "needsAccessibility"};
            log.add("quickAdd.show '" + text + "'" + (hint ? std::string(" ") + hints[int(*hint)] : ""));
        }};

    Lines press() {
        keys.release(SelectionQuickAdd::kName);
        // Five virtual seconds outlast the slowest expected run, 1100 ms, so a late or second
        // panel would show in the log too.
        loop.advance(std::chrono::seconds(5));
        return log.take();
    }
};

TEST(SelectionQuickAdd, TheHotKeyOpensQuickAddWithTheHighlightedTextOnOneLine) {
    SelectionFixture f;
    SelectionQuickAdd::install(f.keys, f.services);
    EXPECT_EQ(f.log.take(), Lines{"@0 keys.bind quickAddSelection Super+Alt+Q"});
    f.selection.text = "  Essay draft\n   Monday at 8am\t";
    f.selection.delay = MainLoop::Duration(120);
    EXPECT_EQ(f.press(), (Lines{"@0 selection.request", "@120 quickAdd.show 'Essay draft Monday at 8am'"}));
}

TEST(SelectionQuickAdd, NothingReadableOpensAnEmptyPanelWithItsHintAfterTheCopyWait) {
    struct Case {
        const char* name;
        std::optional<std::string> text;
        bool silent;
        Lines expected;
    };
    const Case cases[] = {
        {"no text", std::nullopt, false, {"@0 selection.request", "@600 quickAdd.show '' nothingSelected"}},
        {"white space only", " \n\t\u2003", false, {"@0 selection.request", "@600 quickAdd.show '' nothingSelected"}},
        // An owner that never answers holds the run up for the read limit only.
        {"no answer", "late", true, {"@0 selection.request", "@1100 quickAdd.show '' nothingSelected"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionFixture f;
        SelectionQuickAdd::install(f.keys, f.services);
        f.log.take();
        f.selection.text = c.text;
        f.selection.silent = c.silent;
        EXPECT_EQ(f.press(), c.expected);
    }
}

TEST(SelectionQuickAdd, WithThisProgramInFrontThePanelOpensEmptyAndNothingIsRead) {
    SelectionFixture f;
    SelectionQuickAdd::install(f.keys, f.services);
    f.log.take();
    f.selfInFront = true;
    f.selection.text = "ignored";
    EXPECT_EQ(f.press(), Lines{"@0 quickAdd.show ''"});
}

TEST(SelectionQuickAdd, OneLineJoinsWhiteSpaceRunsAndCutsAtTheLastSpaceWithin300Characters) {
    const std::string word9 = "abcdefgh ";  // 9 characters with its space
    std::string text300;
    while (text300.size() < 297) text300 += word9;  // 33 words: 297 characters
    text300 += "xyz";                               // 300
    struct Case {
        std::string input, expected;
    };
    // The 33rd space of text300 has index 296, so one character more than 300 cuts there and loses
    // "xyz" as well, while exactly 300 characters stay whole.
    const Case cases[] = {
        {" a\t\tb\r\n c\u2028d\u00a0e\u3000 ", "a b c d e"},
        {text300, text300},
        {text300 + "w", text300.substr(0, 296)},                    // 301: cut before the last space
        {text300 + std::string(100, 'q'), text300.substr(0, 296)},  // 400
        {std::string(400, 'q'), std::string(300, 'q')},             // no space: all 300 stay
        {std::string(301, 'e') + "", std::string(300, 'e')},
        {"bad \xff\xfe bytes", "bad \uFFFD\uFFFD bytes"},
    };
    for (const Case& c : cases) EXPECT_EQ(SelectionQuickAdd::oneLine(c.input), c.expected) << c.input.size();

    // Characters, not bytes: 301 flags of two scalars each keep 300.
    std::string flags;
    for (int i = 0; i < 301; ++i) flags += "\U0001F1EB\U0001F1F7";
    // A flag is two scalars of four UTF-8 bytes each, so 300 flags are 2400 bytes. A limit counted
    // in scalars would keep only 150 flags.
    EXPECT_EQ(SelectionQuickAdd::oneLine(flags), flags.substr(0, 300 * 8));

    // Ten megabytes of text: linear, cut to its first 300 characters.
    const std::string huge(10'000'000, 'z');
    EXPECT_EQ(SelectionQuickAdd::oneLine(huge), std::string(300, 'z'));
}

}  // namespace
}  // namespace talvor
