/*
 * Runs the planner as a child process and checks exit status and output where no display is
 * reachable. Each test goes through one helper, which starts the program, waits for it and returns
 * both results together. Every run writes to its own temporary folder, so no output carries over.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

// The program itself, where it needs no display.
namespace talvor {
namespace {

using namespace std::chrono_literals;

struct Ended {
    // Empty when the wait yields no status; an empty optional equals no number, so the checks
    // against 0 and 1 then fail.
    std::optional<int> status;
    std::string output;
};

Ended runProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
    // Declared before the child, so destroyed after it; the output is read before either goes.
    testsupport::TemporaryFolder folder;
    std::vector<std::string> command{testsupport::plannerProgram()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    testsupport::ChildProcess program(command, folder.path() / "output", environment);
    const std::optional<int> status = program.wait(testsupport::kEventWait);
    return {status, testsupport::readFile(folder.path() / "output")};
}

TEST(Program, VersionAndHelpNeedNoDisplay) {
    const std::vector<std::string> noDisplay{"DISPLAY=", "WAYLAND_DISPLAY="};
    const Ended version = runProgram({"--version"}, noDisplay);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "talvor-planner 0.1.0\n");
    const Ended help = runProgram({"--help"}, noDisplay);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("talvor-planner [OPTION…] [URL or FILE…]"), std::string::npos) << help.output;
    EXPECT_NE(help.output.find("--version"), std::string::npos) << help.output;
}

TEST(Program, WithoutADisplayItSaysSoInOneLineAndEndsWithStatus1) {
    // Stands in for the session's runtime directory, where a Wayland socket could otherwise be
    // found.
    testsupport::TemporaryFolder runtime;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"talvorplanner://open/x"}}) {
        const Ended run =
            runProgram(arguments, {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=" + runtime.path().string()});
        EXPECT_EQ(run.status, 1);
        // Compares the whole text, so one extra warning line fails the test.
        EXPECT_EQ(run.output,
                  "talvor-planner: cannot open a display; run it in a desktop session (DISPLAY is not set)\n");
    }
}

}  // namespace
}  // namespace talvor
