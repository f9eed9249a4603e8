#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/ShareExtension/ShareTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestData.h"

namespace talvor::sharetesting {
namespace {

// The real program in temporary XDG folders, where a recorder stands in for the planner as
// the handler of "talvorplanner:" links and writes each URL it is given to a file.
struct ProgramRun {
    testsupport::TemporaryFolder root;
    fs::path data() const { return root.path() / "data"; }
    fs::path opened() const { return root.path() / "opened"; }

    ProgramRun() {
        fs::create_directories(data() / "applications");
        fs::create_directories(root.path() / "config");
        fs::create_directories(root.path() / "work");
        std::ofstream(data() / "applications" / "recorder.desktop")
            << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=/bin/sh -c 'printf \"%%s\\\\n\" \"$1\" >> \""
            << opened().string() << "\"' sh %u\nMimeType=x-scheme-handler/talvorplanner;\nNoDisplay=true\n";
        std::ofstream(root.path() / "config" / "mimeapps.list")
            << "[Default Applications]\nx-scheme-handler/talvorplanner=recorder.desktop\n";
        std::ofstream(root.path() / "work" / "notes.pdf") << "%PDF-1.4\n";
    }

    std::optional<int> run(std::vector<std::string> arguments) {
        std::vector<std::string> command = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"",
                                            (root.path() / "work").string(), TALVOR_SHARE_PROGRAM};
        command.insert(command.end(), arguments.begin(), arguments.end());
        testsupport::ChildProcess child(
            command, root.path() / "output",
            {"XDG_DATA_HOME=" + data().string(), "XDG_CONFIG_HOME=" + (root.path() / "config").string(),
             "XDG_DATA_DIRS=" + data().string(), "DBUS_SESSION_BUS_ADDRESS=disabled:", "DISPLAY=", "WAYLAND_DISPLAY="});
        return child.wait(std::chrono::seconds(30));
    }

    std::vector<std::string> openedURLs() const {
        for (int wait = 0; wait < 100 && !fs::exists(opened()); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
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
    EXPECT_EQ(queryOf(urls[0]), (Query{{"text", "Essay &=+#\n \u00e9"},
                                       {"file", copies[0].string()},
                                       {"url", "https://example.org/x"},
                                       {"label", "Essay &=+#\n \u00e9"}}));
}

TEST(ShareProgram, AnUnknownOptionEndsWithUsage) {
    ProgramRun program;
    EXPECT_EQ(program.run({"--bogus"}), 2);
    EXPECT_NE(testsupport::readFile(program.root.path() / "output").find("Usage: talvor-share"), std::string::npos);
    EXPECT_FALSE(fs::exists(program.data() / "Talvor Planner"));
}

}  // namespace
}  // namespace talvor::sharetesting
