/*
 * Drives a page's script dialogs, file choosers, new windows and downloads through DialogsFixture,
 * whose fake dialogs give scripted answers and whose log records the calls made. Answers are
 * queued before the requests and used up in order, while the loop is advanced by hand or by
 * runTask. Reading calls() also empties the log, so each check covers what happened since the one
 * before. File name cleaning is tested apart, without a fixture.
 */
#include "App/Web/PageDialogs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/fixtures/RunTask.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/program/AskingView.h"
#include "tests/support/program/PageDialogsFixture.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeDesktop.h"
#include "tests/support/services/FakeShell.h"

namespace talvor {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

using testsupport::DialogsFixture;

TEST(PageDialogs, ScriptDialogsAnswerByTheButtonUsed) {
    DialogsFixture f;
    f.dialogs.shownFor = morvane::MainLoop::Duration(500);
    // The alert's call completes only once the dialog has closed.
    auto alerting = morvane::spawn(f.page.alert("Saved"));
    // One millisecond short of the 500 the dialog stays up, so the task must still be pending; the
    // next millisecond ends it.
    f.loop.advance(morvane::MainLoop::Duration(499));
    EXPECT_FALSE(alerting.isDone());
    f.loop.advance(morvane::MainLoop::Duration(1));
    EXPECT_TRUE(alerting.isDone());
    EXPECT_EQ(f.calls(), Strings{"dialogs.alert Saved [OK]"});
    f.dialogs.shownFor = morvane::MainLoop::Duration(0);

    using Answer = Dialogs::Answer;
    // The number is the index of the button in [OK,Cancel], and -1 matches neither. Index 0 alone
    // confirms, so a dialog closed without a button counts as a refusal.
    f.dialogs.alertAnswers = {Answer{0, ""}, Answer{1, ""}, Answer{-1, ""}};
    EXPECT_TRUE(testsupport::runTask(f.loop, f.page.confirm("Delete?")));
    EXPECT_FALSE(testsupport::runTask(f.loop, f.page.confirm("Delete?")));
    EXPECT_FALSE(testsupport::runTask(f.loop, f.page.confirm("Delete?")));
    EXPECT_EQ(f.calls(), Strings(3, "dialogs.alert Delete? [OK,Cancel]"));

    // OK on an empty field gives an empty string, which is distinct from the nullopt of Cancel or
    // -1; those two drop the text even though "typed" was entered.
    f.dialogs.alertAnswers = {Answer{0, "typed"}, Answer{0, ""}, Answer{1, "typed"}, Answer{-1, "typed"}};
    EXPECT_EQ(testsupport::runTask(f.loop, f.page.prompt("Name?", "Essay")), "typed");
    EXPECT_EQ(testsupport::runTask(f.loop, f.page.prompt("Name?", "")), "");
    EXPECT_EQ(testsupport::runTask(f.loop, f.page.prompt("Name?", "")), std::nullopt);
    EXPECT_EQ(testsupport::runTask(f.loop, f.page.prompt("Name?", "")), std::nullopt);
    EXPECT_EQ(f.calls(),
              (Strings{"dialogs.alert Name? [OK,Cancel] field=Essay", "dialogs.alert Name? [OK,Cancel] field=",
                       "dialogs.alert Name? [OK,Cancel] field=", "dialogs.alert Name? [OK,Cancel] field="}));

    f.dialogs.openAnswers = {Dialogs::Paths{"/a", "/b"}, std::nullopt};
    EXPECT_EQ(testsupport::runTask(f.loop, f.page.chooseFiles(true)), (Dialogs::Paths{"/a", "/b"}));
    EXPECT_EQ(testsupport::runTask(f.loop, f.page.chooseFiles(false)), std::nullopt);
    EXPECT_EQ(f.calls(), (Strings{"dialogs.openFiles multiple", "dialogs.openFiles"}));
}

TEST(PageDialogs, NewWindowsNeverOpen) {
    struct Case {
        std::optional<std::string> url;
        Strings calls;
    };
    // A blob address has meaning just inside the page that made it, so the expected call runs a
    // script in the page, with the address passed as its argument "u".
    const std::string fetch = std::string("web.call ") + OpenedFiles::kFetchScript;
    const Case cases[] = {
        {"https://example.com/a", {"launcher.open https://example.com/a"}},
        {"http://example.com/", {"launcher.open http://example.com/"}},
        {"mailto:a@b.c", {"launcher.open mailto:a@b.c"}},
        {"blob:https://planner.test/1-2", {fetch + R"( {"u":"blob:https://planner.test/1-2"})"}},
        {"data:text/plain,hi", {fetch + R"( {"u":"data:text/plain,hi"})"}},
        {"javascript:alert(1)", {}},
        {"file:///etc/passwd", {}},
        {"about:blank", {}},
        {"ftp://example.com/", {}},
        {"", {}},
        {std::nullopt, {}},
    };
    for (const Case& c : cases) {
        DialogsFixture f;
        f.page.newWindow(c.url);
        // newWindow hands back nothing to wait on, so the loop runs dry before the log is read.
        // For the refused addresses this also shows that no call comes on a later turn.
        f.loop.runUntilIdle();
        EXPECT_EQ(f.calls(), c.calls) << c.url.value_or("(none)");
    }
}

TEST(PageDialogs, DownloadsGoWhereTheUserSavesThem) {
    testsupport::TemporaryFolder folder;
    DialogsFixture f;
    // Confirmed over an existing file and an existing folder: both make way.
    std::ofstream(folder.path() / "report.pdf") << "old";
    // The inner folder makes "notes" non-empty, so clearing the way has to remove a whole tree.
    fs::create_directories(folder.path() / "notes" / "inner");
    f.dialogs.saveAnswers = {folder.path() / "report.pdf", folder.path() / "notes", std::nullopt};
    EXPECT_EQ(testsupport::runTask(f.loop, f.page.downloadDestination("report.pdf")), folder.path() / "report.pdf");
    // The old file is gone by the time the destination is returned, before any download has
    // written there.
    EXPECT_FALSE(fs::exists(folder.path() / "report.pdf"));
    EXPECT_EQ(testsupport::runTask(f.loop, f.page.downloadDestination("notes")), folder.path() / "notes");
    EXPECT_FALSE(fs::exists(folder.path() / "notes"));
    EXPECT_EQ(testsupport::runTask(f.loop, f.page.downloadDestination("x.txt")), std::nullopt);
    EXPECT_EQ(f.calls(),
              (Strings{"dialogs.saveFile report.pdf in /home/u/Downloads",
                       "dialogs.saveFile notes in /home/u/Downloads", "dialogs.saveFile x.txt in /home/u/Downloads"}));
}

// What follows the last slash or backslash is kept, and control characters are dropped:
// "a\..\b.txt" gives "b.txt". When that leaves nothing, as with "dir/", or just "..", the name
// becomes "download". Leading dots, spaces and non-ASCII characters stay.
TEST(PageDialogs, SuggestedNamesStayInTheFolder) {
    const std::pair<const char*, const char*> cases[] = {
        {"report.pdf", "report.pdf"}, {"../../.bashrc", ".bashrc"},
        {"/etc/passwd", "passwd"},    {"a\\..\\b.txt", "b.txt"},
        {"..", "download"},           {"", "download"},
        {"dir/", "download"},         {"new\nline\t.txt", "newline.txt"},
        {"Café ☕.txt", "Café ☕.txt"},
    };
    for (const auto& [suggested, safe] : cases) EXPECT_EQ(PageDialogs::safeFileName(suggested), safe) << suggested;
}

}  // namespace
}  // namespace talvor
