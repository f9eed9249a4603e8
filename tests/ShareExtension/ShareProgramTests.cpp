/*
 * Runs the built share program as a child process and judges it from outside: exit status, output
 * text, files in the inbox, and the URLs handed to the desktop. Each test makes its own
 * ProgramRun, whose constructor lays out the folders and handler files that run() points the
 * child's environment at; openedURLs() reads back what the handler recorded. Exit status 0 goes
 * with a share handed on, 1 with a refused one, 2 with a bad command line.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/ShareExtension/ShareTestSupport.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

namespace talvor::sharetesting {
namespace {

// The real program in temporary XDG folders, where a recorder stands in for the planner as
// the handler of "talvorplanner:" links and writes each URL it is given to a file.
struct ProgramRun {
    testsupport::TemporaryFolder root;
    fs::path data() const { return root.path() / "data"; }
    fs::path opened() const { return root.path() / "opened"; }

    // `planner`: the recorder claims the planner's links, as the planner's desktop file does
    // once the planner has started.
    explicit ProgramRun(bool planner = true) {
        fs::create_directories(data() / "applications");
        fs::create_directories(root.path() / "config");
        fs::create_directories(root.path() / "work");
        std::ofstream(root.path() / "work" / "notes.pdf") << "%PDF-1.4\n";
        if (!planner) return;
        // The file needs its own escaping: an Exec line doubles a percent sign to mean a literal
        // one, and its backslashes are unescaped once on reading. In the command, sh fills $0 and
        // the URL from %u is $1. Appending with >> puts a second opening on a line of its own
        // instead of hiding the first.
        std::ofstream(data() / "applications" / "recorder.desktop")
            << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=/bin/sh -c 'printf \"%%s\\\\n\" \"$1\" >> \""
            << opened().string() << "\"' sh %u\nMimeType=x-scheme-handler/talvorplanner;\nNoDisplay=true\n";
        std::ofstream(root.path() / "config" / "mimeapps.list")
            << "[Default Applications]\nx-scheme-handler/talvorplanner=recorder.desktop\n";
    }

    std::optional<int> run(std::vector<std::string> arguments) {
        // sh gets the work folder as $0 and the program with its arguments as "$@", so spaces,
        // newlines and & reach the program unchanged. exec replaces the shell, so the status
        // waited for is the program's own.
        std::vector<std::string> command = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"",
                                            (root.path() / "work").string(), testsupport::shareProgram()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        // Both XDG data variables name the temporary folder, which keeps handlers installed on the
        // machine out of the lookup.
        testsupport::ChildProcess child(
            command, root.path() / "output",
            {"XDG_DATA_HOME=" + data().string(), "XDG_CONFIG_HOME=" + (root.path() / "config").string(),
             "XDG_DATA_DIRS=" + data().string(), "DBUS_SESSION_BUS_ADDRESS=disabled:", "DISPLAY=", "WAYLAND_DISPLAY="});
        return child.wait(testsupport::kEventWait);
    }

    std::vector<std::string> openedURLs() const {
        testsupport::waitFor([&] { return fs::exists(opened()); }, testsupport::kEventWait);
        // The file can exist before its line is complete. The pause lets that write finish and
        // gives a second opening time to show; without it, two openings could pass as one. If
        // nothing was opened, the list comes back empty.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::vector<std::string> lines;
        std::ifstream in(opened());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

TEST(ShareProgram, CopiesTheFileAndOpensTheAddURLOnce) {
    ProgramRun program;
    EXPECT_EQ(program.run({"--text", "Essay &=+#\n \u00e9", "notes.pdf", "https://example.org/x"}), 0)
        << testsupport::readFile(program.root.path() / "output");
    const fs::path inbox = program.data() / "Talvor Planner" / "Inbox";
    std::vector<fs::path> copies;
    for (const auto& entry : fs::recursive_directory_iterator(inbox))
        if (entry.is_regular_file()) copies.push_back(entry.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].filename(), "notes.pdf");
    EXPECT_EQ(copies[0].parent_path().filename().string().size(), 36u);
    const auto urls = program.openedURLs();
    ASSERT_EQ(urls.size(), 1u);
    // The &, = and # in the text would break the query, and its newline the recorder's one line
    // per URL, if they went unescaped. The label repeats the text because there is a link.
    EXPECT_EQ(queryOf(urls[0]), (Query{{"text", "Essay &=+#\n \u00e9"},
                                       {"file", copies[0].string()},
                                       {"url", "https://example.org/x"},
                                       {"label", "Essay &=+#\n \u00e9"}}));
}

// A folder, even one that holds the inbox, or a file quick add cannot take is refused before
// anything is copied or opened.
TEST(ShareProgram, AFolderOrATooLargeFileIsRefused) {
    ProgramRun program;
    const fs::path work = program.root.path() / "work";
    const fs::path inbox = program.data() / "Talvor Planner" / "Inbox";
    fs::create_directories(work / "Course" / "week 1");
    std::ofstream(work / "Course" / "week 1" / "a.pdf") << "%PDF-1.4\n";
    // With an earlier share already in place, the exact listing below shows anything added beside
    // it.
    fs::create_directories(inbox / "EARLIER");
    std::ofstream(inbox / "EARLIER" / "b.pdf") << "%PDF-1.4\n";
    std::ofstream(work / "big.pdf") << "%PDF-1.4\n";
    // The 25 MB are 25 x 1,048,576 = 26,214,400 bytes, so this file is one byte over.
    fs::resize_file(work / "big.pdf", 26'214'401);  // sparse
    // In the second case a good file comes before the folder and still must not be copied, so
    // every argument has to be checked before the first copy.
    const struct {
        std::vector<std::string> arguments;
        std::string said;
    } cases[] = {
        {{"Course"}, (work / "Course").string() + " is a folder; only files can be shared"},
        {{"notes.pdf", morvane::WebURL::fileURL((work / "Course").native())},
         (work / "Course").string() + " is a folder; only files can be shared"},
        {{program.data().string()}, program.data().string() + " is a folder; only files can be shared"},
        {{"big.pdf"}, (work / "big.pdf").string() + " is over the 25 MB limit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        // Removed so that the comparison below reads this run's message, not the last one's.
        fs::remove(program.root.path() / "output");
        EXPECT_EQ(program.run(c.arguments), 1);
        EXPECT_EQ(testsupport::readFile(program.root.path() / "output"), "talvor-share: " + c.said + "\n");
        std::vector<fs::path> inInbox;
        for (const auto& entry : fs::recursive_directory_iterator(inbox)) inInbox.push_back(entry.path());
        EXPECT_EQ(inInbox, (std::vector<fs::path>{inbox / "EARLIER", inbox / "EARLIER" / "b.pdf"}));
        EXPECT_FALSE(fs::exists(program.opened()));
    }
}

// Before the planner's first start nothing claims its links: the share says what to do and
// copies nothing.
TEST(ShareProgram, BeforeThePlannerEverStartedItSaysWhatToDo) {
    ProgramRun program(false);
    EXPECT_EQ(program.run({"--text", "Essay", "notes.pdf"}), 1);
    EXPECT_EQ(testsupport::readFile(program.root.path() / "output"),
              "talvor-share: Talvor Planner has not been started on this computer yet, so nothing can take the share. "
              "Start Talvor Planner once, then share again.\n");
    EXPECT_FALSE(fs::exists(program.data() / "Talvor Planner"));
}

TEST(ShareProgram, AnUnknownOptionEndsWithUsage) {
    ProgramRun program;
    EXPECT_EQ(program.run({"--bogus"}), 2);
    EXPECT_NE(testsupport::readFile(program.root.path() / "output").find("Usage: talvor-share"), std::string::npos);
    EXPECT_FALSE(fs::exists(program.data() / "Talvor Planner"));
}

}  // namespace
}  // namespace talvor::sharetesting
