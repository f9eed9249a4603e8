/*
 * Checks the writer that the host uses to store changes without blocking its main loop. change()
 * takes an edit and returns at once with an event, which later completes with true if the edit was
 * written and false if it was not. The tests hold or spoil the lock file beside the widgets' file,
 * run the loop, and then read the file afresh. The loop has to exist before a writer and has to
 * run for the events to be awaited.
 */
#include "Widget/WidgetPreferencesWriter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "Platform/FileDefaults.h"
#include "Platform/FileLock.h"
#include "Platform/PosixFiles.h"
#include "tests/support/fixtures/TemporaryFolder.h"

namespace talvor {
namespace {

using F = WidgetFamily;

// The event is taken by value and so lives in the coroutine's frame; written and loop are
// references and must outlive it. Stopping the loop is what lets run() return in the test.
morvane::Task<void> stopOnceWritten(morvane::OneShotEvent<bool> change, bool& written, morvane::MainLoop& loop) {
    written = co_await change;
    loop.stop();
}

// Awaits the events in the order given, so the results line up with the changes even if a later
// one completes first.
morvane::Task<void> collect(std::vector<morvane::OneShotEvent<bool>> changes, std::vector<bool>& written) {
    for (const morvane::OneShotEvent<bool>& change : changes) {
        const bool was = co_await change;
        written.push_back(was);
    }
}

// Read on the thread's own loop, which only a change would use.
std::vector<ShownWidget> widgetsIn(const std::filesystem::path& file, morvane::MainLoop& loop) {
    PosixFiles files;
    FileDefaults defaults(files, file, loop, [](const std::string&) {});
    return WidgetPreferences(defaults).widgets();
}

// A read that yields nothing counts as empty text, so a comparison with earlier content fails
// instead of stopping the test.
std::string textOf(const std::filesystem::path& file) {
    return PosixFiles().read(file, 1 << 20).value_or("");
}

// A drag in the host while another writer holds the lock, and the command line waiting on the
// lock in a thread of its own: the host's loop goes on (a probe runs, and the log says that
// the drag waits, while nothing is written), and once the lock is free both changes are kept.
TEST(WidgetPreferencesWriter, ADragWaitsForTheLockOffTheHostsLoop) {
    testsupport::TemporaryFolder folder;
    const auto file = folder.path() / "talvor-widgets" / "widgets.json";
    {
        PosixFiles files;
        morvane::MainLoop loop(morvane::MainLoop::Clock::virtualTime);
        // change() returns an error code, and a false one means success.
        ASSERT_FALSE(WidgetPreferences::change(files, file, loop, nullptr, [](WidgetPreferences& p) {
            p.add("DueToday", F::systemMedium);
            p.add("StudyTimer", F::systemSmall);
        }));
    }
    const std::string before = textOf(file);
    std::error_code error;
    std::optional<FileLock> held = FileLock::acquire(file.string() + ".lock", std::chrono::milliseconds(0), error);
    ASSERT_TRUE(held);

    std::error_code commandLine;
    // Until the join below, nothing may leave the test early, for destroying a thread that is
    // still joinable ends the program. Hence the ASSERTs come before this line and EXPECTs after
    // it. The join also makes commandLine ready to be read.
    std::thread other([&] {
        PosixFiles files;
        morvane::MainLoop loop(morvane::MainLoop::Clock::virtualTime);
        commandLine = WidgetPreferences::change(files, file, loop, nullptr,
                                                [](WidgetPreferences& p) { p.moved("StudyTimer", 7, 7); });
    });

    morvane::MainLoop loop(morvane::MainLoop::Clock::real);
    std::vector<std::string> logged;
    std::vector<std::string> whileHeld;
    // Logging is what frees the lock: the writer speaks up after 20 milliseconds of waiting, the
    // file is read while the lock is still held, and reset() then lets both waiting changes go on.
    // These variables have no mutex, so the call has to come on the loop's thread.
    const Log log = [&](const std::string& line) {
        logged.push_back(line);
        whileHeld.push_back(textOf(file));
        held.reset();
    };
    WidgetPreferencesWriter writer(file, log, std::chrono::milliseconds(20));
    const morvane::OneShotEvent<bool> moved = writer.change([](WidgetPreferences& p) { p.moved("DueToday", 300, 40); });
    // Stays empty if the probe never runs, which the comparison below tells apart from a probe
    // that ran too late and found false.
    std::optional<bool> waitingAtProbe;
    loop.post([&] { waitingAtProbe = !moved.isComplete() && held.has_value(); });
    bool written = false;
    morvane::spawn(stopOnceWritten(moved, written, loop));
    loop.run();
    other.join();

    EXPECT_EQ(waitingAtProbe, std::optional<bool>(true));
    EXPECT_EQ(logged, std::vector<std::string>{"another writer keeps " + file.string() +
                                               " locked: the widgets' places are written once it is free"});
    EXPECT_EQ(whileHeld, std::vector<std::string>{before});
    EXPECT_TRUE(written);
    EXPECT_FALSE(commandLine);
    EXPECT_EQ(widgetsIn(file, loop),
              (std::vector<ShownWidget>{{"DueToday", F::systemMedium, 300, 40}, {"StudyTimer", F::systemSmall, 7, 7}}));
}

// Drags made while one waits go together, in order; where no lock file can be made, nothing is
// written and the log says so.
TEST(WidgetPreferencesWriter, ChangesGoInOrderAndWithoutALockNotAtAll) {
    testsupport::TemporaryFolder folder;
    morvane::MainLoop loop(morvane::MainLoop::Clock::virtualTime);
    const auto file = folder.path() / "widgets.json";
    const auto underAFile = folder.path() / "plain" / "widgets.json";
    PosixFiles files;
    ASSERT_FALSE(files.writeAtomically(folder.path() / "plain", "x"));
    std::vector<std::string> logged;
    WidgetPreferencesWriter writer(file, [&](const std::string& line) { logged.push_back(line); });
    WidgetPreferencesWriter refused(underAFile, [&](const std::string& line) { logged.push_back(line); });

    // Elements of a braced list are evaluated from left to right, so the edits are queued in this
    // order: Streak exists before it is moved, and 3, 4 comes last. The fourth goes to the other
    // writer and does not hold up the first three.
    std::vector<morvane::OneShotEvent<bool>> changes{
        writer.change([](WidgetPreferences& p) { p.add("Streak", F::systemSmall); }),
        writer.change([](WidgetPreferences& p) { p.moved("Streak", 1, 2); }),
        writer.change([](WidgetPreferences& p) { p.moved("Streak", 3, 4); }),
        refused.change([](WidgetPreferences& p) { p.add("Streak", F::systemSmall); }),
    };
    std::vector<bool> written;
    morvane::spawn(collect(changes, written));
    loop.runUntilIdle();
    EXPECT_EQ(written, (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(widgetsIn(file, loop), (std::vector<ShownWidget>{{"Streak", F::systemSmall, 3, 4}}));
    EXPECT_EQ(logged, std::vector<std::string>{"could not lock " + underAFile.string() +
                                               " (Not a directory): nothing was changed"});
}

}  // namespace
}  // namespace talvor
