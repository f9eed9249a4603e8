/*
 * Checks the list of widgets a user has set up: how it is kept, where new widgets are placed and
 * how commands change it. WidgetPreferences reads and writes the list through a Defaults, here
 * either a map in memory or a JSON file. WidgetPreferences::change wraps an edit of the file: it
 * takes the lock beside it, applies the edit to the file's current content and writes the result,
 * or returns an error and leaves the file alone. The last test covers the parser that turns
 * program arguments into an action, a kind and a family.
 */
#include "Widget/WidgetPreferences.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/FileDefaults.h"
#include "Platform/FileLock.h"
#include "Platform/PosixFiles.h"
#include "tests/support/fixtures/TemporaryFolder.h"

#include "Widget/WidgetsCommandLine.h"

namespace talvor {
namespace {

using F = WidgetFamily;

// Keeps the values in a map, so the tests of the list's rules need no file, lock or loop. The map
// is public so that a test can plant entries that add() would not write.
class MemoryDefaults final : public Defaults {
public:
    [[nodiscard]] std::optional<Value> value(std::string_view key) const override {
        const auto found = values.find(std::string(key));
        return found == values.end() ? std::nullopt : std::optional(found->second);
    }
    void set(std::string_view key, Value value) override { values[std::string(key)] = std::move(value); }
    void remove(std::string_view key) override { values.erase(std::string(key)); }
    std::map<std::string, Value> values;
};

// The program starts the host only once a widget was set up: before the first --add there is no
// preferences file, and a host would find nothing to show.
TEST(WidgetPreferences, WidgetsAreSetUpOnceTheFirstWasAdded) {
    testsupport::TemporaryFolder folder;
    // The widgets' file does not go into the planner's own config folder but into a sibling of it:
    // config/talvor-planner leads to config/talvor-widgets/widgets.json. Neither folder is made
    // here, so the first change has to make what it needs.
    const Folders folders{folder.path() / "data" / "Talvor Planner", folder.path() / "config" / "talvor-planner",
                          folder.path() / "data"};
    PosixFiles files;
    morvane::MainLoop loop(morvane::MainLoop::Clock::virtualTime);
    const Log log = [](const std::string&) {};
    EXPECT_FALSE(WidgetPreferences::anySetUp(files, folders));
    WidgetPreferences::change(files, WidgetPreferences::file(folders), loop, log,
                              [](WidgetPreferences& p) { p.add("Streak", F::systemSmall); });
    EXPECT_EQ(WidgetPreferences::file(folders), folder.path() / "config" / "talvor-widgets" / "widgets.json");
    EXPECT_TRUE(WidgetPreferences::anySetUp(files, folders));
}

// The command line's --add while the host shows what it read before, then a drag in the host:
// each change is made to the file as it is at that moment, so neither is lost.
TEST(WidgetPreferences, ChangesFromSeveralWritersAreAllKept) {
    testsupport::TemporaryFolder folder;
    const auto file = folder.path() / "talvor-widgets" / "widgets.json";
    PosixFiles files;
    std::vector<std::string> logged;
    const Log log = [&](const std::string& line) { logged.push_back(line); };
    morvane::MainLoop loop(morvane::MainLoop::Clock::virtualTime);
    WidgetPreferences::change(files, file, loop, log, [](WidgetPreferences& p) { p.add("DueToday", F::systemMedium); });
    // This copy is read while the file holds DueToday alone, and it is kept to the end to show
    // that the later changes do not go through it.
    FileDefaults hostsCopy(files, file, loop, log);  // what the host read at its start
    WidgetPreferences::change(files, file, loop, log, [](WidgetPreferences& p) { p.add("Streak", F::systemSmall); });
    // The order decides Streak's place. It was added while DueToday was still at 24, 24, so it
    // went below that one, at 24 + 170 + 16 = 210, and moving DueToday afterwards leaves it there.
    WidgetPreferences::change(files, file, loop, log, [](WidgetPreferences& p) { p.moved("DueToday", 300, 40); });
    FileDefaults now(files, file, loop, log);
    EXPECT_EQ(WidgetPreferences(now).widgets(),
              (std::vector<ShownWidget>{{"DueToday", F::systemMedium, 300, 40}, {"Streak", F::systemSmall, 24, 210}}));
    // The old copy still shows one widget. Had a change been made from such a copy, writing it
    // back would have dropped Streak.
    EXPECT_EQ(WidgetPreferences(hostsCopy).widgets().size(), 1u);
    EXPECT_EQ(logged, std::vector<std::string>{});
}

// Two writers at once, each changing its own widget a hundred times: with the lock, every last
// change of each is in the file.
TEST(WidgetPreferences, WritersAtOnceTakeTurnsUnderTheLock) {
    testsupport::TemporaryFolder folder;
    const auto file = folder.path() / "widgets.json";
    {
        PosixFiles files;
        morvane::MainLoop loop(morvane::MainLoop::Clock::virtualTime);
        WidgetPreferences::change(files, file, loop, nullptr, [](WidgetPreferences& p) {
            p.add("DueToday", F::systemMedium);
            p.add("StudyTimer", F::systemSmall);
        });
    }
    // Guards logged alone, which both threads append to. The file is left to the lock that
    // change() takes.
    std::mutex mutex;
    std::vector<std::string> logged;
    // Each thread has its own PosixFiles and loop, as two programs would. What the lambda captures
    // by reference outlives the threads, because both are joined before the test ends.
    const auto writer = [&](std::string kind) {
        PosixFiles files;
        morvane::MainLoop loop(morvane::MainLoop::Clock::virtualTime);
        const Log log = [&](const std::string& line) {
            const std::lock_guard hold(mutex);
            logged.push_back(line);
        };
        // Each change reads the whole list and writes it back. Without the lock, one thread could
        // read while StudyTimer is at 99, and write that back after the other had stored 100; the
        // expected 100, 100 for both would then fail.
        for (int x = 1; x <= 100; ++x)
            WidgetPreferences::change(files, file, loop, log, [&](WidgetPreferences& p) { p.moved(kind, x, x); });
    };
    std::thread first(writer, "DueToday"), second(writer, "StudyTimer");
    first.join();
    second.join();
    PosixFiles files;
    morvane::MainLoop loop(morvane::MainLoop::Clock::virtualTime);
    FileDefaults defaults(files, file, loop, [](const std::string&) {});
    EXPECT_EQ(
        WidgetPreferences(defaults).widgets(),
        (std::vector<ShownWidget>{{"DueToday", F::systemMedium, 100, 100}, {"StudyTimer", F::systemSmall, 100, 100}}));
    EXPECT_EQ(logged, std::vector<std::string>{});
}

// A writer that cannot have the lock writes nothing, and says why: another writer holds it all
// the while, or the lock file cannot be made.
TEST(WidgetPreferences, AChangeWithoutTheLockIsNotMade) {
    testsupport::TemporaryFolder folder;
    PosixFiles files;
    morvane::MainLoop loop(morvane::MainLoop::Clock::virtualTime);
    const auto add = [](WidgetPreferences& p) { p.add("Streak", F::systemSmall); };
    const auto held = folder.path() / "held" / "widgets.json";
    std::error_code error;
    // The lock file is the widgets' file with .lock added, the same name change() uses, or the two
    // would not meet. The test holds it in its own process, so the lock has to keep out a second
    // holder there as well. A wait of 0 tries once, and the folder "held" did not exist before.
    const std::optional<FileLock> lock =
        FileLock::acquire(held.string() + ".lock", std::chrono::milliseconds(0), error);
    ASSERT_TRUE(lock);
    // Under a regular file, no folder and no lock file can be made.
    ASSERT_FALSE(files.writeAtomically(folder.path() / "plain", "x"));
    const auto underAFile = folder.path() / "plain" / "widgets.json";
    const struct {
        std::filesystem::path file;
        std::errc error;
        std::string told;
    } cases[] = {
        {held, std::errc::timed_out, "another writer kept " + held.string() + " locked: nothing was changed"},
        {underAFile, std::errc::not_a_directory,
         "could not lock " + underAFile.string() + " (Not a directory): nothing was changed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The wait of 50 milliseconds bounds the case of the held lock, which ends in timed_out;
        // the other case fails because a folder on the path is a regular file. The same error then
        // goes to notChanged(), which words the message by its kind.
        error = WidgetPreferences::change(files, c.file, loop, nullptr, add, std::chrono::milliseconds(50));
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(files.exists(c.file));
        EXPECT_EQ(WidgetPreferences::notChanged(c.file, error), c.told);
    }
}

TEST(WidgetPreferences, AddMoveRemoveAndSkipWhatThisHostDoesNotKnow) {
    MemoryDefaults defaults;
    WidgetPreferences preferences(defaults);
    EXPECT_TRUE(preferences.widgets().empty());
    preferences.add("DueToday", F::systemMedium);
    preferences.add("StudyTimer", F::systemSmall);
    // Each new one below the others.
    EXPECT_EQ(preferences.widgets(), (std::vector<ShownWidget>{{"DueToday", F::systemMedium, 24, 24},
                                                               {"StudyTimer", F::systemSmall, 24, 24 + 170 + 16}}));
    // A place is stored as given, fractions and negative values included; moved() does not pull a
    // widget back onto the screen.
    preferences.moved("StudyTimer", 640, -20.5);
    // Adding a kind that is already there changes its family and keeps its place and its position
    // in the list, so a kind appears at most once.
    preferences.add("DueToday", F::systemLarge);
    EXPECT_EQ(preferences.widgets(), (std::vector<ShownWidget>{{"DueToday", F::systemLarge, 24, 24},
                                                               {"StudyTimer", F::systemSmall, 640, -20.5}}));
    // The result tells whether there was something to remove, so the second call gives false.
    EXPECT_TRUE(preferences.remove("DueToday"));
    EXPECT_FALSE(preferences.remove("DueToday"));
    ASSERT_EQ(preferences.widgets().size(), 1u);

    // Hand-edited: an unknown kind, a family the timer lacks, a twin, a text for a number.
    const auto entry = [](const char* kind, const char* family, morvane::JSONValue x) {
        morvane::JSONObject object;
        object.set("kind", morvane::JSONValue(std::string(kind)));
        object.set("family", morvane::JSONValue(std::string(family)));
        object.set("x", std::move(x));
        return morvane::JSONValue(std::move(object));
    };
    // One of the five entries survives. Clock is no known kind, StudyTimer has no large family,
    // and 3.0 is not an object. "streak" is matched without regard to case and reported as Streak;
    // its text for x and its missing y both become 0. The later Streak is the twin, so the first
    // of a kind wins, even with a poorer place.
    defaults.values["widgets"] = morvane::JSONValue::Array{
        entry("Clock", "small", 1.0), entry("StudyTimer", "large", 1.0), entry("streak", "small", std::string("far")),
        entry("Streak", "medium", 5.0), morvane::JSONValue(3.0)};
    EXPECT_EQ(preferences.widgets(), (std::vector<ShownWidget>{{"Streak", F::systemSmall, 0, 0}}));
}

// First places on screens as students have them: never over another widget, within the work
// area, a second column once the first is full.
TEST(WidgetPreferences, FirstPlacesStayClearOfEachOtherAndOnTheWorkArea) {
    using Area = WidgetPreferences::Area;
    struct Added {
        const char* kind;
        F family;
    };
    const Added four[] = {{"DueToday", F::systemLarge},
                          {"Schedule", F::systemLarge},
                          {"Streak", F::systemSmall},
                          {"StudyTimer", F::systemMedium}};
    // Places start 24 inside the area and keep 16 between widgets. On the first screen that gives
    // 27 + 24 = 51, then 51 + 382 + 16 = 449 below a large one; a third would end past the bottom,
    // so it opens a column at 404. On the second screen a third medium-high widget would end at
    // 423 + 170 = 593, inside the 600 but too near the edge, and it moves over as well. In the
    // last case nothing fits, and the new widget does go over the old one.
    const struct Case {
        const char* name;
        Area area;
        std::vector<ShownWidget> before;  // already there, as the student left them
        std::vector<Added> added;
        std::vector<ShownWidget> after;
    } cases[] = {
        {"1440x900 under a top bar",
         {0, 27, 1440, 873},
         {},
         {std::begin(four), std::end(four)},
         {{"DueToday", F::systemLarge, 24, 51},
          {"Schedule", F::systemLarge, 24, 449},
          {"Streak", F::systemSmall, 404, 51},
          {"StudyTimer", F::systemMedium, 404, 237}}},
        {"1024x600 under a top bar, medium ones",
         {0, 27, 1024, 573},
         {},
         {{"DueToday", F::systemMedium},
          {"Schedule", F::systemMedium},
          {"Streak", F::systemSmall},
          {"StudyTimer", F::systemSmall}},
         {{"DueToday", F::systemMedium, 24, 51},
          {"Schedule", F::systemMedium, 24, 237},
          {"Streak", F::systemSmall, 404, 51},
          {"StudyTimer", F::systemSmall, 404, 237}}},
        {"a dock on the left",
         {64, 0, 1376, 900},
         {},
         {{"Streak", F::systemSmall}},
         {{"Streak", F::systemSmall, 88, 24}}},
        {"a widget moved into the first place",
         {0, 0, 1600, 1000},
         {{"Streak", F::systemSmall, 30, 60}},
         {{"DueToday", F::systemMedium}, {"Schedule", F::systemLarge}},
         {{"Streak", F::systemSmall, 30, 60},
          {"DueToday", F::systemMedium, 24, 246},
          {"Schedule", F::systemLarge, 24, 432}}},
        {"no room left: the top left",
         {0, 0, 420, 420},
         {{"Schedule", F::systemLarge, 24, 24}},
         {{"Streak", F::systemSmall}},
         {{"Schedule", F::systemLarge, 24, 24}, {"Streak", F::systemSmall, 24, 24}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDefaults defaults;
        WidgetPreferences preferences(defaults);
        // Added and then moved, so the place comes from the case and not from the search for a
        // free one.
        for (const ShownWidget& widget : c.before) {
            preferences.add(widget.kind, widget.family);
            preferences.moved(widget.kind, widget.x, widget.y);
        }
        // The widgets go in one after the other, and each place depends on those before it;
        // another order in the case would give other places.
        for (const Added& added : c.added) preferences.add(added.kind, added.family, c.area);
        EXPECT_EQ(preferences.widgets(), c.after);
    }
}

TEST(WidgetsCommandLine, AddRemoveListAndMistakes) {
    using A = WidgetsCommandLine::Action;
    struct Case {
        std::vector<std::string> arguments;
        A action;
        std::string kind;
        F family = F::systemSmall;
    };
    // Kinds are found whatever their case and with a space or a dash between the words. Without
    // --family a kind brings its own default: medium for DueToday, small for Streak. The options
    // may come in either order. Refused are an unknown kind, a family the kind lacks, --add
    // without a name, --family without --add, two actions at once and a bare word.
    const Case cases[] = {
        {{}, A::run, ""},
        {{"--add", "due today"}, A::add, "DueToday", F::systemMedium},
        {{"--add", "study-timer", "--family", "medium"}, A::add, "StudyTimer", F::systemMedium},
        {{"--family", "large", "--add", "Schedule"}, A::add, "Schedule", F::systemLarge},
        {{"--add", "STREAK"}, A::add, "Streak", F::systemSmall},
        {{"--remove", "schedule"}, A::remove, "Schedule"},
        {{"--list"}, A::list, ""},
        {{"--help"}, A::help, ""},
        {{"--add", "clock"}, A::usageError, ""},
        {{"--add", "study timer", "--family", "large"}, A::usageError, ""},
        {{"--add"}, A::usageError, ""},
        {{"--list", "--family", "small"}, A::usageError, ""},
        {{"--list", "--remove", "streak"}, A::usageError, ""},
        {{"streak"}, A::usageError, ""},
    };
    for (const Case& c : cases) {
        const WidgetsCommandLine line = WidgetsCommandLine::parse(c.arguments);
        EXPECT_EQ(line.action, c.action) << c.arguments.size() << " " << line.problem;
        // After a mistake only the presence of a message counts; kind and family are not looked
        // at.
        if (c.action == A::usageError) {
            EXPECT_FALSE(line.problem.empty());
            continue;
        }
        EXPECT_EQ(line.kind, c.kind);
        EXPECT_EQ(line.family, c.family);
    }
}

}  // namespace
}  // namespace talvor
