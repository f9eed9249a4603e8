/*
 * Runs the widgets' intents through a real IntentsHost and checks what they leave behind: note
 * files in a temporary folder and URLs handed to a recording opener. IntentsBench registers the
 * intents, and its perform spawns one, lets it reach its open, completes that open and collects
 * the outcome. Virtual time and a fixed clock make the notes' times exact. The tests cover
 * ticking, undoing, the timer's commands, id escaping and the offered definitions, and the last
 * one presses buttons taken from built views.
 */
#include "Widget/WidgetIntents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "Platform/IntentsHost.h"
#include "Widget/DueTodayWidgetBody.h"
#include "Widget/TimerWidgetBody.h"
#include "tests/support/fixtures/SteppedClock.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/services/RecordingOpenURLService.h"

namespace talvor {
namespace {

// A file that cannot be opened gives an empty string, not a failure.
std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The widgets' intents on a temporary support folder, with a recording open service whose
// opens complete only when the test says so.
struct IntentsBench {
    // Members are built in this order: ticks needs the support folder's path, and intents needs
    // ticks, opener and clock, so those must stand above it.
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::TemporaryFolder support;
    WidgetTicks ticks{support.path()};
    // The half second shows up in the note as 1000.5, so a time cut to whole seconds would be
    // noticed.
    testsupport::SteppedClock clock{WidgetTicks::kReferenceDate + 1000.5};
    testsupport::RecordingOpenURLService opener;
    WidgetIntents intents{ticks, opener, clock};
    IntentsHost host;
    IntentsBench() { intents.registerIn(host); }

    // Performs through the host; the outcome once the open (if any) has been completed.
    IntentOutcome perform(std::string name, IntentValues values) {
        // Spawning only starts the work; the loop has to run until nothing is left to do, which is
        // either the end of the intent or its wait for the open.
        auto handle = morvane::spawn(host.perform(std::move(name), std::move(values)));
        loop.runUntilIdle();
        // An intent that is refused, or fails before its open, leaves nothing pending and is
        // already done here. Otherwise it must still be waiting, which proves that it awaits the
        // open. One open is completed per call, so an intent waiting for a second one would fail
        // the isDone check below.
        if (!opener.pending.empty()) {
            EXPECT_FALSE(handle.isDone()) << "returned before the open completed";
            opener.completeNext();
            loop.runUntilIdle();
        }
        EXPECT_TRUE(handle.isDone());
        IntentOutcome outcome;
        // The result is reached by co_await, which this plain function cannot use, so a small
        // coroutine fetches it. The handle is copied into the coroutine's frame; outcome is taken
        // by reference and outlives it, as the loop runs before perform returns.
        auto collect = [](morvane::TaskHandle<IntentOutcome> done, IntentOutcome& into) -> morvane::Task<void> {
            into = co_await done;
        };
        morvane::spawn(collect(handle, outcome));
        loop.runUntilIdle();
        return outcome;
    }
};

TEST(WidgetIntents, TickWritesTheNoteBeforeTellingTheProgram) {
    IntentsBench bench;
    bench.ticks.prepare();
    std::string seenAtOpen;
    // Reads the note at the moment of the open. Were the open to come first, this would catch the
    // older note written below, and the comparison at the end would fail.
    bench.opener.onOpen = [&](const std::string&) { seenAtOpen = contents(bench.ticks.file("a/1")); };
    // Being longer than its replacement, this text would leave a tail behind if the new note were
    // written over it without truncation.
    std::ofstream(bench.ticks.file("a/1")) << R"({"title":"older and longer than the new note","at":1})";

    const IntentOutcome outcome =
        bench.perform("TickOffIntent", {{"id", std::string("a/1")}, {"name", std::string("Essay – draft")}});
    EXPECT_EQ(outcome.kind, IntentOutcome::Kind::answered);
    EXPECT_EQ(bench.opener.urls, std::vector<std::string>{"talvorplanner://ticked"});
    // Replaced whole, the time as seconds since 2001.
    const auto note = WidgetTicks::readNote(bench.ticks.file("a/1"));
    // Stops the test here if the note cannot be read, since the next line dereferences it.
    ASSERT_TRUE(note);
    EXPECT_EQ(*note, (WidgetTicks::Note{std::string("Essay – draft"), 1000.5}));
    EXPECT_EQ(seenAtOpen, contents(bench.ticks.file("a/1")));

    // An empty title is still a tick.
    bench.perform("TickOffIntent", {{"id", std::string("b")}, {"name", std::string()}});
    EXPECT_EQ(WidgetTicks::readNote(bench.ticks.file("b"))->title, "");
}

// A tick that was not recorded must not be announced, so the outcome is failed and no URL is
// opened. A fresh bench for each case keeps the folder's state from carrying over.
TEST(WidgetIntents, AFailedTickWriteFailsTheIntentAndOpensNothing) {
    struct Case {
        const char* name;
        bool prepared;
        std::string id;
    };
    const Case cases[] = {
        {"the program has not made the folder yet", false, "a1"},
        // Its file name passes 255 bytes.
        {"an id too long for a file name", true, std::string(200, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntentsBench bench;
        if (c.prepared) bench.ticks.prepare();
        const IntentOutcome outcome = bench.perform("TickOffIntent", {{"id", c.id}, {"name", std::string("Essay")}});
        EXPECT_EQ(outcome.kind, IntentOutcome::Kind::failed);
        EXPECT_TRUE(bench.opener.urls.empty());
        // Holds in both cases: the folder exists exactly when prepare was called, so the intent
        // itself never creates it.
        EXPECT_EQ(std::filesystem::exists(bench.ticks.folder()), c.prepared) << "made the folder";
    }
}

// Undo has nothing to fail on: files already gone count as removed, and the open follows either
// way. The id travels in the URL's path, where a space becomes %20 and a slash %2F, so that "a/b"
// stays one piece.
TEST(WidgetIntents, UndoRemovesBothFilesAndAlwaysOpensTheEscapedId) {
    IntentsBench bench;
    bench.ticks.prepare();
    std::ofstream(bench.ticks.file("a b")) << "{}";
    std::ofstream(bench.ticks.doneFile("a b")) << "{}";
    EXPECT_EQ(bench.perform("UndoTickIntent", {{"id", std::string("a b")}}).kind, IntentOutcome::Kind::answered);
    EXPECT_FALSE(std::filesystem::exists(bench.ticks.file("a b")));
    EXPECT_FALSE(std::filesystem::exists(bench.ticks.doneFile("a b")));
    // Neither file, nor even the folder: the program is told all the same.
    std::filesystem::remove_all(bench.ticks.folder());
    EXPECT_EQ(bench.perform("UndoTickIntent", {{"id", std::string("a/b")}}).kind, IntentOutcome::Kind::answered);
    EXPECT_EQ(bench.opener.urls,
              (std::vector<std::string>{"talvorplanner://untick/a%20b", "talvorplanner://untick/a%2Fb"}));
}

// The second argument decides only about the slash: false escapes it, true keeps it. Other escaped
// characters come out alike in both forms, byte by byte in UTF-8 with capital hex digits, so "é"
// gives %C3%A9. The percent sign is escaped too, or "100%" could not be told from the start of an
// escape.
TEST(WidgetIntents, EscapesAnIdAsOnePathPieceOrKeepsItsSlashesForLinks) {
    struct Case {
        std::string id, undo, link;
    };
    const Case cases[] = {
        {"a/b", "a%2Fb", "a/b"},
        {"a?b", "a%3Fb", "a%3Fb"},
        {"a#b", "a%23b", "a%23b"},
        {"a b", "a%20b", "a%20b"},
        {"a;b", "a%3Bb", "a%3Bb"},
        {"é", "%C3%A9", "%C3%A9"},
        {"ok1", "ok1", "ok1"},
        {"100%", "100%25", "100%25"},
        {"!$&'()*+,-.:=@_~", "!$&'()*+,-.:=@_~", "!$&'()*+,-.:=@_~"},
        {"[x]\"<>^`{|}\\", "%5Bx%5D%22%3C%3E%5E%60%7B%7C%7D%5C", "%5Bx%5D%22%3C%3E%5E%60%7B%7C%7D%5C"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escapedPathComponent(c.id, false), c.undo) << c.id;
        EXPECT_EQ(escapedPathComponent(c.id, true), c.link) << c.id;
    }
}

// Both switch intents share the on and off commands, though their parameters are named run and
// value. Minutes go into the URL as given, so 0 and -3 are passed on without clamping.
TEST(WidgetIntents, TimerIntentsOpenTheirCommands) {
    IntentsBench bench;
    const std::pair<const char*, IntentValues> performed[] = {
        {"TimerRunIntent", {{"run", true}}},
        {"TimerRunIntent", {{"run", false}}},
        {"TimerControlIntent", {{"value", false}}},
        {"TimerControlIntent", {{"value", true}}},
        {"TimerPresetIntent", {{"minutes", std::int64_t{25}}}},
        {"TimerPresetIntent", {{"minutes", std::int64_t{0}}}},
        {"TimerPresetIntent", {{"minutes", std::int64_t{-3}}}},
    };
    for (const auto& [name, values] : performed)
        EXPECT_EQ(bench.perform(name, values).kind, IntentOutcome::Kind::answered) << name;
    // One bench serves the whole list, so the URLs add up in the order performed, one for each
    // intent.
    EXPECT_EQ(bench.opener.urls, (std::vector<std::string>{
                                     "talvorplanner://timer/on",
                                     "talvorplanner://timer/off",
                                     "talvorplanner://timer/off",
                                     "talvorplanner://timer/on",
                                     "talvorplanner://timer/start?mins=25",
                                     "talvorplanner://timer/start?mins=0",
                                     "talvorplanner://timer/start?mins=-3",
                                 }));
}

TEST(WidgetIntents, AreOfferedUndiscoverableWithTheirTitlesAndParameters) {
    IntentsBench bench;
    struct Case {
        const char* name;
        const char* title;
        std::vector<std::pair<std::string, std::string>> parameters;  // name, title
    };
    const Case cases[] = {
        {"TickOffIntent", "Tick Off", {{"id", "Assignment ID"}, {"name", "Title"}}},
        {"UndoTickIntent", "Undo Tick", {{"id", "Assignment ID"}}},
        {"TimerRunIntent", "Start or Pause the Timer", {{"run", "Run"}}},
        {"TimerControlIntent", "Study Timer", {{"value", "Running"}}},
        {"TimerPresetIntent", "Start a Timer", {{"minutes", "Minutes"}}},
    };
    for (const Case& c : cases) {
        const IntentDefinition* intent = bench.host.intent(c.name);
        // A name that was not registered gives null, and the assertion ends the test before it is
        // dereferenced.
        ASSERT_TRUE(intent) << c.name;
        EXPECT_EQ(intent->title, c.title);
        EXPECT_FALSE(intent->isDiscoverable);
        std::vector<std::pair<std::string, std::string>> parameters;
        for (const IntentParameter& p : intent->parameters) {
            parameters.emplace_back(p.name, p.title);
            EXPECT_FALSE(p.range) << "any number is taken";
        }
        EXPECT_EQ(parameters, c.parameters);
    }
    // Made without a value, or with one of another kind, nothing runs and nothing opens.
    EXPECT_EQ(bench.perform("TimerRunIntent", {}).kind, IntentOutcome::Kind::refused);
    // The integer 1 is not converted to true: the value must already be of the parameter's kind.
    EXPECT_EQ(bench.perform("TimerRunIntent", {{"run", std::int64_t{1}}}).kind, IntentOutcome::Kind::refused);
    EXPECT_TRUE(bench.opener.urls.empty());
}

// The views' buttons carry intents the host runs as they stand: names and values agree.
TEST(WidgetIntents, TheViewsButtonsRunThroughTheHost) {
    IntentsBench bench;
    bench.ticks.prepare();
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("UTC"));
    WidgetData feed;
    feed.signedIn = true;
    feed.today = {{std::string("a b"), std::string("Essay"), std::string(), std::string(), 1765810800, false}};
    // The entry carries a tick for "a/b" beside the open item "a b", so one view offers both a
    // tick and an undo button, and the two ids tell the results apart.
    const DueEntry due{1765810800, feed, WidgetTicks::Tick{std::string("a/b"), {std::string("Essay"), 0}}};
    const WidgetView dueView = dueTodayWidgetView(due, WidgetFamily::systemSmall, 170, icu::Locale("en_US"), *zone);
    // These references point into the views' trees, so the views are kept as named locals until
    // the buttons have run.
    const ViewNode& tick = dueView.root.children.at(1).children.at(0);
    const ViewNode& undo = dueView.root.children.back().children.back();
    const TimerEntry timer{1765810800, WidgetData::timerSample(1765810800)};
    const WidgetView timerView = timerWidgetView(timer, WidgetFamily::systemMedium);
    // Child 0 of the button row is the main button, so child 1 is the first preset, 50 minutes for
    // the sample.
    const ViewNode& preset = timerView.root.children.at(1).children.at(1);
    for (const ViewNode* button : {&tick, &undo, &preset})
        EXPECT_EQ(bench.perform(button->intent->name, button->intent->values).kind, IntentOutcome::Kind::answered);
    EXPECT_EQ(bench.opener.urls, (std::vector<std::string>{"talvorplanner://ticked", "talvorplanner://untick/a%2Fb",
                                                           "talvorplanner://timer/start?mins=50"}));
    // The opened URL names no id, so only the note shows that the tick button carried the right id
    // and title.
    EXPECT_EQ(WidgetTicks::readNote(bench.ticks.file("a b"))->title, "Essay");
}

}  // namespace
}  // namespace talvor
