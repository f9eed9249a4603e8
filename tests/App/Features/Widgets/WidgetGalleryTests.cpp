#include "App/Features/Widgets/WidgetGallery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeFiles.h"
#include "tests/support/services/FakeProcesses.h"

namespace talvor {
namespace {

using namespace std::chrono_literals;
using morvane::MainLoop;
using Lines = std::vector<std::string>;

const std::filesystem::path kPreferences = "/home/student/.config/talvor-widgets/widgets.json";
const std::filesystem::path kProgram = "/opt/talvor/bin/talvor-widgets";

std::string shownJSON(const Lines& kinds) {
    std::string list;
    for (const std::string& kind : kinds)
        list += std::string(list.empty() ? "" : ", ") + R"({"kind": ")" + kind +
                R"(", "family": "small", "x": 24, "y": 24})";
    return R"({"widgets": [)" + list + "]}";
}

// The gallery over files in memory and a talvor-widgets that takes a second and, unless a test
// says otherwise, changes the file as the real one does.
struct Gallery {
    explicit Gallery(const Lines& shown) {
        files.contents[kPreferences] = shownJSON(shown);
        processes.runTime = 1s;
        processes.effect = [this](const std::vector<std::string>& command) {
            if (!effective) return;
            Lines now;
            for (const auto& entry : gallery.entries())
                if (entry.shown != (entry.kind == command.at(2))) now.push_back(entry.kind);
            files.contents[kPreferences] = shownJSON(now);
        };
        // Made before the file above: read again.
        gallery.refresh();
    }

    Lines titles() const {
        Lines out;
        for (const auto& entry : gallery.entries()) out.push_back(gallery.title(entry.kind));
        return out;
    }

    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeFiles files{log};
    testsupport::FakeProcesses processes{log};
    bool effective = true;
    Lines logged, told;
    int hostAsked = 0;
    WidgetGallery gallery{
        {files, loop, processes, kPreferences, kProgram, [this](const std::string& line) { logged.push_back(line); },
         [this](const std::string& title, const std::string& body) { told.push_back(title + ": " + body); },
         [this] { ++hostAsked; }}};
};

TEST(WidgetGallery, EachWidgetIsOfferedToAddOrToRemoveAsTheHostsFileSays) {
    struct Case {
        const char* name;
        std::optional<std::string> file;
        Lines titles;
    };
    const Case cases[] = {
        {"no widget ever added", std::nullopt, {"Add Due Today", "Add Schedule", "Add Study Timer", "Add Streak"}},
        {"two shown",
         shownJSON({"Streak", "DueToday"}),
         {"Remove Due Today", "Add Schedule", "Add Study Timer", "Remove Streak"}},
        {"a kind the host does not know, and a family a kind has not",
         R"({"widgets": [
             {"kind": "Weather", "family": "small"}, {"kind": "Streak", "family": "large"},
             {"kind": "study timer", "family": "medium"}]})",
         {"Add Due Today", "Add Schedule", "Remove Study Timer", "Add Streak"}},
        {"damaged", "{\"widgets\": [", {"Add Due Today", "Add Schedule", "Add Study Timer", "Add Streak"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainLoop loop{MainLoop::Clock::virtualTime};
        testsupport::CallLog log{loop};
        testsupport::FakeFiles files{log};
        testsupport::FakeProcesses processes{log};
        if (c.file) files.contents[kPreferences] = *c.file;
        const WidgetGallery gallery({files, loop, processes, kPreferences, kProgram, nullptr});
        Lines titles;
        for (const auto& entry : gallery.entries()) titles.push_back(gallery.title(entry.kind));
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(gallery.title("Weather"), "");
    }
}

TEST(WidgetGallery, ChoosingRunsTalvorWidgetsAndTheEntriesFollowOnceItEnds) {
    Gallery g({"Streak"});
    int told = 0;
    g.gallery.observe([&] { ++told; });
    g.log.take();

    g.gallery.choose("DueToday");
    // The command starts a turn later, never inside the menu's own handler.
    EXPECT_EQ(g.log.take(), Lines{});
    g.loop.runUntilIdle();
    EXPECT_EQ(g.log.take(), Lines{"@0 processes.runSharingOutput /opt/talvor/bin/talvor-widgets --add DueToday"});
    EXPECT_EQ(g.gallery.title("DueToday"), "Add Due Today");
    g.loop.advance(1s);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(g.titles(), (Lines{"Remove Due Today", "Add Schedule", "Add Study Timer", "Remove Streak"}));

    g.gallery.choose("Streak");
    g.loop.advance(1s);
    EXPECT_EQ(g.log.take(), Lines{"@1000 processes.runSharingOutput /opt/talvor/bin/talvor-widgets --remove Streak"});
    EXPECT_EQ(told, 2);
    EXPECT_EQ(g.gallery.title("Streak"), "Add Streak");
    EXPECT_EQ(g.logged, Lines{});
}

// The status item's entry opens a submenu whose entries do what the menu bar's do.
TEST(WidgetGallery, TheStatusItemsEntryHoldsTheFourAndRunsTheSameCommand) {
    Gallery g({"Schedule"});
    const MenuItem item = g.gallery.menuItem();
    EXPECT_EQ(item.title, "Widgets");
    EXPECT_FALSE(item.action);
    Lines titles;
    for (const MenuItem& entry : item.submenu) titles.push_back(entry.title + (entry.enabled ? "" : " (off)"));
    EXPECT_EQ(titles, (Lines{"Add Due Today", "Remove Schedule", "Add Study Timer", "Add Streak"}));
    g.log.take();
    item.submenu[1].action();
    g.loop.advance(1s);
    EXPECT_EQ(g.log.take(), Lines{"@0 processes.runSharingOutput /opt/talvor/bin/talvor-widgets --remove Schedule"});
    EXPECT_EQ(g.gallery.menuItem().submenu[1].title, "Add Schedule");
}

// Without talvor-widgets beside the program, the menus offer no widget: nothing would run.
TEST(WidgetGallery, TheWidgetsAreOfferedOnlyWithTheirHostThere) {
    Gallery g({});
    EXPECT_FALSE(g.gallery.offered());
    g.files.contents[kProgram] = "";
    EXPECT_TRUE(g.gallery.offered());
}

// A damaged list set aside, by this program's reading or by talvor-widgets', is told once,
// naming the copy kept; one set aside before the gallery was made is an earlier session's.
TEST(WidgetGallery, AListSetAsideIsToldOnceNamingTheKeptFile) {
    const std::string kept = kPreferences.string() + ".damaged";
    const auto telling = [](const std::string& file) {
        return std::string(WidgetGallery::kSetAsideTitle) +
               ": The widget list could not be read, so it starts again from the widgets on the desktop. The old "
               "list is kept as " +
               file + ".";
    };
    Gallery g({"Streak"});
    EXPECT_EQ(g.told, Lines{});
    g.files.contents[kPreferences] = "{not JSON";
    g.gallery.refresh();
    EXPECT_EQ(g.files.contents.count(kept), 1u);
    EXPECT_EQ(g.told, Lines{telling(kept)});
    // A host that runs is asked what stands, once.
    EXPECT_EQ(g.hostAsked, 1);
    g.gallery.refresh();
    EXPECT_EQ(g.hostAsked, 1);
    // The next add writes a list of its own; told no more.
    g.gallery.choose("DueToday");
    g.loop.advance(2s);
    g.gallery.refresh();
    EXPECT_EQ(g.told, Lines{telling(kept)});
    // Damaged again: the second copy is told too.
    g.files.contents[kPreferences] = "[]";
    g.gallery.refresh();
    EXPECT_EQ(g.told, (Lines{telling(kept), telling(kept + "-2")}));
    EXPECT_EQ(g.hostAsked, 2);

    // Kept aside before: not told again.
    testsupport::CallLog log{g.loop};
    testsupport::FakeFiles files{log};
    files.contents[kept] = "{not JSON";
    Lines told;
    WidgetGallery later{{files, g.loop, g.processes, kPreferences, kProgram, nullptr,
                         [&](const std::string& title, const std::string&) { told.push_back(title); }}};
    EXPECT_EQ(told, Lines{});
}

// Another writer got there first, or the same entry was chosen again before the command
// ended: nothing is run that the entry did not promise (an --add of a widget shown would set
// its family back), and a failed command leaves the entries as the file says and is logged.
TEST(WidgetGallery, NoCommandRunsTwiceOrAgainstTheFileAndFailuresAreLogged) {
    Gallery g({});
    int told = 0;
    g.gallery.observe([&] { ++told; });
    g.log.take();

    // A terminal added Schedule; the menu has not yet heard.
    g.files.contents[kPreferences] = shownJSON({"Schedule"});
    g.gallery.choose("Schedule");
    g.loop.advance(1s);
    EXPECT_EQ(g.log.take(), Lines{});
    EXPECT_EQ(told, 1);
    EXPECT_EQ(g.gallery.title("Schedule"), "Remove Schedule");

    // Chosen twice while the first runs.
    g.gallery.choose("DueToday");
    g.loop.runUntilIdle();
    g.gallery.choose("DueToday");
    g.loop.advance(1s);
    EXPECT_EQ(g.log.take(), Lines{"@1000 processes.runSharingOutput /opt/talvor/bin/talvor-widgets --add DueToday"});
    EXPECT_EQ(g.gallery.title("DueToday"), "Remove Due Today");

    // Failures: an exit status, and a program that did not run.
    g.effective = false;
    g.processes.results = {testsupport::FakeProcesses::Result{1, ""}, std::nullopt};
    g.gallery.choose("Streak");
    g.loop.advance(1s);
    g.gallery.choose("Streak");
    g.loop.advance(1s);
    EXPECT_EQ(g.gallery.title("Streak"), "Add Streak");
    EXPECT_EQ(g.logged, (Lines{"/opt/talvor/bin/talvor-widgets --add Streak failed with status 1",
                               "/opt/talvor/bin/talvor-widgets --add Streak did not run to its end"}));
    // Once a failed one ended, the entry can be chosen again.
    g.log.take();
    g.gallery.choose("Streak");
    g.loop.advance(1s);
    EXPECT_EQ(g.log.take(), Lines{"@4000 processes.runSharingOutput /opt/talvor/bin/talvor-widgets --add Streak"});
}

}  // namespace
}  // namespace talvor
