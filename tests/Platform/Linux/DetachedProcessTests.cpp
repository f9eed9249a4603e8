/*
 * Starts real programs detached and checks three things: that they inherit no stray descriptor,
 * that they are reaped after they end, and that a failed start returns its reason. The child
 * checks look at every child of the process, so they hold only while nothing else here has one
 * running.
 */
#include "Platform/Linux/DetachedProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <glib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/fixtures/TemporaryFolder.h"

namespace talvor {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

// Whether a child of this process has ended and waits to be reaped; the check leaves it so.
bool unreapedChild() {
    // With WNOHANG the call also succeeds when no child has ended, leaving `si_pid` at 0, so both
    // parts are needed.
    siginfo_t info{};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

bool anyChild() {
    siginfo_t info{};
    // A child still running gives 0 as well; only ECHILD means there is none left, running or
    // unreaped.
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 || errno != ECHILD;
}

TEST(DetachedProcess, KeepsNoOtherDescriptorOfTheProgramAndIsReapedWhenItEnds) {
    testsupport::TemporaryFolder folder;
    const fs::path said = folder.path() / "said";
    // Open without close-on-exec, as a library might leave one: a fork and exec would hand it on.
    const int kept = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(kept, 0);
    const fs::path program = folder.path() / "program";
    // The script writes to a ".part" file and renames it last, so once `said` exists it is
    // complete.
    std::ofstream(program) << "#!/bin/sh\n"
                           << "if [ -e /proc/$$/fd/" << kept << " ]; then echo kept; else echo closed; fi > " << said
                           << ".part\nreadlink /proc/$$/fd/0 >> " << said << ".part\nmv " << said << ".part " << said
                           << "\n";
    fs::permissions(program, fs::perms::owner_all);

    EXPECT_EQ(startDetached(program.string()), std::nullopt);
    ::close(kept);

    // Turning the GLib loop lets the ended child be reaped; the time limit keeps a failure from
    // hanging the test.
    const auto until = SteadyClock::now() + std::chrono::seconds(20);
    while ((!fs::exists(said) || anyChild()) && SteadyClock::now() < until) g_main_context_iteration(nullptr, FALSE);
    std::stringstream text;
    text << std::ifstream(said).rdbuf();
    EXPECT_EQ(text.str(), "closed\n/dev/null\n");
    EXPECT_FALSE(unreapedChild());
    EXPECT_FALSE(anyChild());
}

TEST(DetachedProcess, AProgramThatCannotStartSaysWhy) {
    testsupport::TemporaryFolder folder;
    const std::string missing = (folder.path() / "talvor-widgets").string();
    const std::optional<std::string> error = startDetached(missing);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "cannot start " + missing + ": No such file or directory");
    // The failed attempt must not leave a child behind either.
    EXPECT_FALSE(anyChild());
}

}  // namespace
}  // namespace talvor
