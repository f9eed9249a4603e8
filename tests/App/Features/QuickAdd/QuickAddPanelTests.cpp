/*
 * Drives a QuickAddPanel against fakes for the window, the hot keys, the planner page and the
 * desktop's applications, and checks what they are told and in what order. The fakes share one
 * CallLog, which stamps its lines with the virtual loop's milliseconds, so an expectation fixes
 * both order and time. Reading the log empties it, so an expectation covers what happened since
 * the last read. Tests run the loop themselves, with runUntilIdle or advance, before they look at
 * what the page answered.
 */
#include "App/Features/QuickAdd/QuickAddPanel.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Platform/PosixFileProbe.h"
#include "tests/support/fixtures/SteppedClock.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/program/FakePlannerPage.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeDesktopApplications.h"
#include "tests/support/services/FakeHotKeys.h"
#include "tests/support/services/FakeQuickAddWindow.h"

namespace talvor {
namespace {

using morvane::JSONObject;
using morvane::JSONValue;
using morvane::MainLoop;
using Lines = std::vector<std::string>;

// ICU hands over ownership of the zone, hence the unique_ptr. An unknown name would give a GMT
// zone rather than null, so the fixture can dereference this without a check.
const std::unique_ptr<icu::TimeZone> kYork(icu::TimeZone::createTimeZone("America/New_York"));
const icu::Locale kEnglish("en_US");

// The panel is declared last because it takes the members above it: they are built before it and
// destroyed after it.
struct PanelFixture {
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakePlannerPage page{loop, log};
    testsupport::FakeHotKeys keys{log};
    testsupport::FakeQuickAddWindow window{log};
    PosixFileProbe files;
    testsupport::FakeDesktopApplications workspace{log};
    testsupport::SteppedClock clock;
    QuickAddPanel panel{{window, keys,
                         QuickAddForm::Dependencies{page.web, files, std::nullopt, *kYork, kEnglish, clock},
                         [this] { log.add("open settings"); }, &workspace}};

    PanelFixture() {
        page.ready();
        // Drops what building the panel and readying the page logged, so a test starts from an
        // empty log.
        log.take();
    }
    // Window events and page calls, the scripts left out.
    Lines events() {
        Lines out;
        for (std::string line : log.take()) {
            // Cuts a line after the call's name: "@0 web.call someScript" becomes "@0 web.call".
            // Lines about the window or the keys pass unchanged.
            if (const auto at = line.find(" web.call "); at != std::string::npos)
                line = line.substr(0, at) + " web.call";
            out.push_back(line);
        }
        return out;
    }
};

TEST(QuickAddPanel, HotKeyTogglesAFreshFormPlacedUnderTheTop) {
    PanelFixture f;
    EXPECT_TRUE(f.panel.install());
    EXPECT_EQ(f.log.take(), (Lines{"@0 keys.bind quickAdd Super+Alt+Space"}));
    f.keys.release("quickAdd");
    f.loop.runUntilIdle();
    EXPECT_EQ(f.events(), (Lines{"@0 window.move 440 220", "@0 window.present"}));
    EXPECT_EQ(f.window.shown.placeholder, "Try \u201cLab report Friday Chemistry 45m\u201d");
    f.window.actions.textChanged("Essay");
    f.loop.runUntilIdle();
    EXPECT_EQ(f.window.shown.text, "Essay");
    f.keys.release("quickAdd");
    // The page call comes from the typed text, made by the time the loop ran above; the hide is
    // logged at once, without running the loop.
    EXPECT_EQ(f.events(), (Lines{"@0 web.call", "@0 window.orderOut"}));
    f.keys.release("quickAdd");  // shown again: nothing typed before survives
    EXPECT_EQ(f.window.shown.text, "");
    f.window.area = QuickAddWindow::Rect{1440, 24, 1920, 1056};
    f.panel.show("", {}, false);
    // The first pair is the hot key's showing, the second the repeated show on the new area, which
    // moves a panel already visible. For a panel 560 wide, x is 1440 + (1920 - 560) / 2 = 2120; y
    // is 24 + 0.22 * 1056 = 256.32.
    EXPECT_EQ(f.events(), (Lines{"@0 window.move 440 220", "@0 window.present", "@0 window.move 2120 256.32",
                                 "@0 window.present"}));
}

TEST(QuickAddPanel, FocusLostWhileSettlingIsTakenBackLaterItHides) {
    PanelFixture f;
    f.panel.show("", {}, false);
    f.log.take();
    // One second after showing still counts as settling, so the lost focus brings a second
    // present. The next loss, at 3000, is past it and hides the panel.
    f.loop.advance(MainLoop::Duration(1'000));
    f.window.resign();
    f.loop.runUntilIdle();
    EXPECT_EQ(f.events(), (Lines{"@1000 window.present"}));
    f.loop.advance(MainLoop::Duration(2'000));
    f.window.resign();
    f.loop.runUntilIdle();
    EXPECT_EQ(f.events(), (Lines{"@3000 window.orderOut"}));
    EXPECT_FALSE(f.window.visible);
}

// Closed by the hot key, the panel brings back the application it was opened over, unless that
// has ended; focus taken elsewhere after settling forgets it.
TEST(QuickAddPanel, ClosingReturnsToTheApplicationItWasOpenedOver) {
    PanelFixture f;
    const auto activations = [&f] {
        Lines out;
        for (const std::string& line : f.log.take())
            if (line.find("app.") != std::string::npos) out.push_back(line);
        return out;
    };
    ASSERT_TRUE(f.panel.install());
    const auto reader = f.workspace.launch("org.example.Reader");
    f.panel.show("", {}, false, reader->value());
    f.keys.release("quickAdd");
    f.loop.runUntilIdle();
    EXPECT_EQ(activations(), Lines{"@0 app.activate org.example.Reader"});
    f.keys.release("quickAdd");  // shown by the hot key: nothing to return to
    f.keys.release("quickAdd");
    f.loop.runUntilIdle();
    EXPECT_EQ(activations(), Lines{});

    f.panel.show("", {}, false, reader->value());
    // The panel still remembers the reader, so the end of the application has to be noticed when
    // closing.
    reader->terminated = true;
    f.panel.close();
    EXPECT_EQ(activations(), Lines{});

    const auto notes = f.workspace.launch("org.example.Notes");
    f.panel.show("", {}, false, notes->value());
    f.loop.advance(MainLoop::Duration(3'000));
    // This loss hides the panel and drops the remembered application, so the close below must not
    // pull the user back from where they went.
    f.window.resign();
    f.loop.runUntilIdle();
    f.panel.close();
    EXPECT_EQ(activations(), Lines{});
}

TEST(QuickAddPanel, RedrawsOnAnswersAndPageChangesAndClosesAfterAdding) {
    PanelFixture f;
    f.panel.show("Unit 3 test", {PendingAttachment{PendingAttachment::Link{"https://example.org/a", "Notes"}}}, false);
    // Set after show but before the loop runs, which is early enough for the page call that show
    // leads to.
    f.page.view->answers = {
        {JSONValue(R"({"ok":true,"title":"Unit 3 test","hasClass":true,"type":"test"})"), std::nullopt}};
    f.loop.runUntilIdle();
    ASSERT_TRUE(f.window.shown.readback);
    EXPECT_EQ(f.window.shown.readback->chips.at(0).text, "Test");
    EXPECT_EQ(f.window.shown.header->icon, "link");
    f.page.web.state.set(LoadState{LoadState::Kind::loading, ""});  // no call while loading
    f.loop.runUntilIdle();
    EXPECT_EQ(f.window.shown.status->text, QuickAddForm::kSignIn);
    f.page.view->answers = {
        {JSONValue(R"({"ok":true,"title":"Unit 3 test","hasClass":true,"type":"test"})"), std::nullopt}};
    f.page.web.state.set(LoadState{LoadState::Kind::ready, ""});
    f.loop.runUntilIdle();
    EXPECT_TRUE(f.window.shown.readback);
    f.log.take();
    // One answer for each of the two page calls that submitting makes here; both appear in the log
    // at the end.
    f.page.view->answers = {{JSONValue("id-1"), std::nullopt}, {JSONValue(), std::nullopt}};
    f.window.actions.submit();
    f.loop.runUntilIdle();
    EXPECT_EQ(f.window.shown.status->text, "Added Unit 3 test \u00b7 test with Notes");
    // The confirmation stays up for 1300 ms of virtual time, then the panel hides without a
    // further action.
    f.loop.advance(MainLoop::Duration(1'300));
    EXPECT_EQ(f.events(), (Lines{"@0 web.call", "@0 web.call", "@1300 window.orderOut"}));
}

}  // namespace
}  // namespace talvor
