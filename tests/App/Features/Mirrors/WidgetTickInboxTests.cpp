/*
 * Runs the widget tick inbox against a fake planner page on virtual time and compares the exact
 * order and moments of its calls. A test sets the page's snapshot, writes tick notes into a
 * temporary folder, calls process() and advances the loop; the shared log then shows what reached
 * the page and the widget centre. The page answers a sent tick by changing its own snapshot a
 * little later, which is what the inbox waits for. The files left in the folder are the other half
 * of the result.
 */
#include "App/Features/Mirrors/WidgetTickInbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Morvane/JSON/Text.h"
#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/fixtures/SteppedClock.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShell.h"
#include "tests/support/services/RecordingWidgetCenter.h"

namespace talvor {
namespace {

using testsupport::CallLog;

// The clock's reading, in seconds, when the loop stands at zero; tick() dates its notes from the
// same value, so ages come out right.
constexpr double kStart = 1741600000;

PlannerSnapshot listing(std::initializer_list<const char*> ids, std::initializer_list<const char*> doneIds = {}) {
    PlannerSnapshot snapshot;
    snapshot.signedIn = true;
    for (const char* id : ids) snapshot.items.push_back({id, "title", "2025-03-10", "c"});
    for (const char* id : doneIds) snapshot.doneIds.emplace_back(id);
    return snapshot;
}

// A planner page that logs its calls; when `applies`, a ticked item leaves its snapshot
// `applyAfter` later.
struct FakePage {
    FakePage(CallLog& log, morvane::MainLoop& loop) : log(log), loop(loop) {}

    // The callbacks capture this page by pointer, so it must outlive the inbox that holds them;
    // the fixture declares it first for that reason.
    WidgetTickInbox::Page page() {
        return {.waitUntilReady = [this](double seconds) -> morvane::Task<bool> {
                    log.add("page.waitUntilReady " + std::to_string(static_cast<int>(seconds)));
                    co_return ready;
                },
                .snapshot = [this] { return snapshot; },
                .evaluate =
                    [this](const std::string& script) {
                        log.add("page.evaluate " + script);
                        // An undo ends in ", false)" and so is only logged: the fake never puts an
                        // item back into its snapshot.
                        if (!applies || script.find(", true)") == std::string::npos) return;
                        // The text before the id, setCompleted(", is 14 characters long. In
                        // setCompleted("i1", true) the closing quote is at 16, so 16 - 14 = 2
                        // characters are taken: i1.
                        const std::string id =
                            script.substr(14, script.find('"', 14) - 14);  // setCompleted("ID", true)
                        // The id is captured by value because the callback runs after this call
                        // has returned. It dereferences the snapshot, so a test that lets ticks
                        // apply must have set one.
                        loop.after(applyAfter, [this, id] {
                            std::erase_if(snapshot->items,
                                          [&](const auto& item) { return morvane::text::equal(item.id, id); });
                            snapshot->doneIds.emplace_back(id);
                        });
                    }};
    }

    CallLog& log;
    morvane::MainLoop& loop;
    bool ready = true;
    bool applies = true;
    // In milliseconds. The tests expect the reload at @400, the inbox's first look at the snapshot
    // that finds the change made at 300; another value here moves those times.
    morvane::MainLoop::Duration applyAfter{300};
    std::optional<PlannerSnapshot> snapshot;
};

struct Fixture {
    // Members are built in this order: the log and clock need the loop, and the inbox takes
    // references to nearly all the rest, so it comes after them.
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    testsupport::LoopClock clock{loop, kStart};
    testsupport::RecordingWidgetCenter widgets{log};
    testsupport::TemporaryFolder support;
    FakePage page{log, loop};
    WidgetTickInbox inbox{{defaults, clock, widgets, support.path(), page.page(),
                           [this](const std::string& line) { log.add("log " + line); }}};
    // A second view of the folder the inbox works on, through which the tests write notes and look
    // at what is left.
    WidgetTicks ticks{support.path()};

    Fixture() { ticks.prepare(); }
    // A tick note written `age` seconds before the loop's now.
    void tick(const std::string& id, double age = 1, bool done = false) {
        // The loop counts milliseconds, the note seconds from its own reference date. At 100 ms
        // with an age of 1, the moment is kStart + 0.1 - 1, less that reference date.
        const double at = kStart + loop.now().count() / 1000.0 - age - WidgetTicks::kReferenceDate;
        std::ofstream(done ? ticks.doneFile(id) : ticks.file(id), std::ios::binary)
            << WidgetTicks::Note{"title " + id, at}.json();
    }
    bool exists(const std::filesystem::path& file) const { return std::filesystem::exists(file); }
};

// Both scripts go out at 0 before any waiting, so one wait covers the two ticks and a single
// reload follows.
TEST(WidgetTickInbox, TwoTicksAreSentThenAwaitedOnceThenNotedDoneAndReloadedOnce) {
    Fixture f;
    f.page.snapshot = listing({"i1", "i2", "i3"});
    f.tick("i1");
    f.tick("i2");
    f.inbox.process();
    f.loop.advance(std::chrono::seconds(10));
    EXPECT_EQ(f.log.take(),
              (std::vector<std::string>{"@0 page.waitUntilReady 30", R"(@0 page.evaluate setCompleted("i1", true))",
                                        R"(@0 page.evaluate setCompleted("i2", true))",
                                        "@400 widgets.reloadTimelines DueToday"}));
    EXPECT_TRUE(f.ticks.pending().empty());
    EXPECT_TRUE(f.exists(f.ticks.doneFile("i1")) && f.exists(f.ticks.doneFile("i2")));
    // The done note is the widget's note: the moment of the tick.
    EXPECT_EQ(WidgetTicks::readNote(f.ticks.doneFile("i1"))->title, "title i1");
}

TEST(WidgetTickInbox, ATickOfAnUnlistedItemIsDroppedWithoutACall) {
    Fixture f;
    f.page.snapshot = listing({"i1"});
    f.tick("gone");
    f.inbox.process();
    f.loop.advance(std::chrono::seconds(10));
    EXPECT_EQ(f.log.take(), std::vector<std::string>{"@0 page.waitUntilReady 30"});
    // names() covers done notes too, so the tick was deleted and not renamed.
    EXPECT_TRUE(f.ticks.names().empty());
}

TEST(WidgetTickInbox, APageThatKeepsListingTheItemGetsItsDoneNoteAfterFiveSeconds) {
    Fixture f;
    f.page.snapshot = listing({"i1"});
    // The script is logged but i1 stays in the snapshot, so the wait can end only by its time
    // limit.
    f.page.applies = false;
    f.tick("i1");
    f.inbox.process();
    f.loop.advance(std::chrono::seconds(10));
    EXPECT_EQ(f.log.take().back(), "@5000 widgets.reloadTimelines DueToday");
    EXPECT_TRUE(f.exists(f.ticks.doneFile("i1")));
}

TEST(WidgetTickInbox, AnUndoWithinAMinuteOfTheMarkingTakesTheTickBack) {
    // The mark falls at 0.4 s, so the undo comes 29.6 s or 60.6 s after it, one on each side of
    // the minute.
    for (const int seconds : {30, 61}) {
        SCOPED_TRACE(seconds);
        Fixture f;
        f.page.snapshot = listing({"i1"});
        f.tick("i1");
        f.inbox.process();
        f.loop.advance(std::chrono::seconds(seconds));  // marked at 0.4 s
        f.log.take();
        f.inbox.undos.insert("i1");
        f.inbox.process();
        f.loop.advance(std::chrono::seconds(1));
        // The page is awaited in both rounds; the late undo then sends nothing and reloads
        // nothing.
        std::vector<std::string> expected{"@" + std::to_string(seconds * 1000) + " page.waitUntilReady 30"};
        if (seconds == 30) {
            expected.push_back(R"(@30000 page.evaluate setCompleted("i1", false))");
            expected.push_back("@30000 widgets.reloadTimelines DueToday");
        }
        EXPECT_EQ(f.log.take(), expected);
        // The done note is gone either way, also at 61 s, when the undo itself came too late.
        EXPECT_TRUE(f.ticks.names().empty());
    }
}

TEST(WidgetTickInbox, CallsDuringARunLeadToOneFollowUp) {
    Fixture f;
    f.page.snapshot = listing({"i1", "i2"});
    f.tick("i1");
    f.inbox.process();
    // At 100 ms the first run is still waiting for i1, which leaves the snapshot at 300, so both
    // calls below arrive in the middle of it.
    f.loop.advance(std::chrono::milliseconds(100));
    f.tick("i2");
    f.inbox.process();  // "ticked"
    f.inbox.process();  // a new snapshot
    f.loop.advance(std::chrono::seconds(10));
    // The second run starts at 400, when the first ends, and takes the same 400 ms. Two further
    // calls give one more run, not two.
    EXPECT_EQ(f.log.take(),
              (std::vector<std::string>{"@0 page.waitUntilReady 30", R"(@0 page.evaluate setCompleted("i1", true))",
                                        "@400 widgets.reloadTimelines DueToday", "@400 page.waitUntilReady 30",
                                        R"(@400 page.evaluate setCompleted("i2", true))",
                                        "@800 widgets.reloadTimelines DueToday"}));
}

TEST(WidgetTickInbox, NothingWhileTheSiteIsOverriddenNorWhileThePageIsNotReady) {
    Fixture f;
    f.tick("old", 61, true);
    // An entry under this key stops process() before the sweep, so even a done note 61 s old
    // stays.
    f.defaults.values["plannerURL"] = std::string();
    f.inbox.process();
    f.loop.advance(std::chrono::seconds(1));
    EXPECT_TRUE(f.exists(f.ticks.doneFile("old"))) << "not even swept";
    f.log.take();
    f.defaults.values.clear();
    f.page.ready = false;
    f.page.snapshot = listing({"i1"});
    f.tick("i1");
    f.inbox.process();
    f.loop.advance(std::chrono::seconds(1));
    EXPECT_EQ(f.log.take(), std::vector<std::string>{"@1000 page.waitUntilReady 30"});
    // The sweep does not depend on the page: the old note goes although the page never became
    // ready, while the unsent tick stays pending for a later run.
    EXPECT_FALSE(f.exists(f.ticks.doneFile("old")));
    EXPECT_EQ(f.ticks.pending(), std::vector<std::string>{"i1"});
}

// A tick folder that is a link leads to files that are not the planner's: none is swept, sent,
// dropped or renamed, at launch or at any later snapshot, and the log says so once.
TEST(WidgetTickInbox, ATickFolderThatIsALinkIsLeftAlone) {
    Fixture f;
    const std::filesystem::path elsewhere = f.support.path() / "Documents";
    // The real folder moves away and a link takes its place, so the notes written below through
    // the old path land in Documents.
    std::filesystem::rename(f.ticks.folder(), elsewhere);
    std::filesystem::create_directory_symlink(elsewhere, f.ticks.folder());
    f.page.snapshot = listing({"i1"});
    f.tick("old", 61, true);
    f.tick("i1");
    f.tick("unlisted");
    // A foreign file whose name starts like a done note; matching by name alone would catch it.
    // With the three notes it makes the four names counted below.
    std::ofstream(elsewhere / "done-notes.txt") << "mine";
    const auto before = f.ticks.names();
    ASSERT_EQ(before.size(), 4u);
    f.inbox.process();  // at launch
    f.inbox.process();  // a snapshot
    f.loop.advance(std::chrono::seconds(10));
    EXPECT_EQ(f.log.take(), std::vector<std::string>{"@0 log the widget tick folder " + f.ticks.folder().string() +
                                                     " is a link; it is not cleaned up"});
    EXPECT_EQ(f.ticks.names(), before);
    EXPECT_TRUE(std::filesystem::is_symlink(f.ticks.folder()));

    // Back to a folder of its own, the ticks waiting there are handled.
    std::filesystem::remove(f.ticks.folder());
    // Removing the link above left its target untouched, so the real folder can move back with its
    // notes still in it.
    std::filesystem::rename(elsewhere, f.ticks.folder());
    // The same inbox is used again: having met the link must not switch it off for good.
    f.inbox.process();
    f.loop.advance(std::chrono::seconds(10));
    EXPECT_FALSE(f.exists(f.ticks.doneFile("old")));
    EXPECT_TRUE(f.exists(f.ticks.doneFile("i1")));
    EXPECT_FALSE(f.exists(f.ticks.file("unlisted")));
}

TEST(WidgetTickInbox, AFailedRenameLeavesNeitherFile) {
    Fixture f;
    f.page.snapshot = listing({"i1"});
    f.tick("i1");
    // A folder under the done name, with something in it: the rename fails, nothing is removed
    // recursively.
    std::filesystem::create_directories(f.ticks.doneFile("i1") / "inside");
    f.inbox.process();
    f.loop.advance(std::chrono::seconds(10));
    // The tick must go even though no done note could be made, or the next run would find it
    // pending again.
    EXPECT_FALSE(f.exists(f.ticks.file("i1")));
    EXPECT_TRUE(std::filesystem::is_directory(f.ticks.doneFile("i1") / "inside"));
}

}  // namespace
}  // namespace talvor
