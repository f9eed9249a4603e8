/*
 * Runs the program's delegate over recording fakes on a virtual clock and compares what it does,
 * line by line and to the millisecond. A fixture owns the loop, the call log, the fakes and a
 * delegate; a test alters the fakes, starts the delegate, moves the clock on, and takes the lines
 * gathered since the last take. Further delegates built over the same fakes stand for later
 * launches, which find the files and defaults that earlier ones left. Nothing a launch has put off
 * runs until the loop is advanced, so a test has to advance it before it takes the log. Some tests
 * call the desktop file's and the service file's text functions directly, with no launch.
 */
#include "App/AppDelegate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/program/FakeWebHost.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShell.h"

namespace talvor {
namespace {

using namespace std::chrono_literals;
using morvane::JSONObject;
using morvane::JSONValue;
using morvane::MainLoop;
using Lines = std::vector<std::string>;

// The program, its resources and the user's data folder, in that order. The expected lines below
// spell these paths out, so a change here has to be made there too.
const DesktopSetup::Places kPlaces{"/opt/talvor/bin/talvor-planner", "/opt/talvor/share/talvor-planner",
                                   "/home/student/.local/share"};

// The program's delegate over recording fakes, its log lines in the same call log.
struct Shell {
    // The order of the members matters: the log reads the loop's time, the fakes write to the log,
    // and the delegate holds them, so each must be built before what uses it. On virtual time the
    // "@" number of a line is the milliseconds passed since the loop was made, and a test of
    // several seconds takes none.
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog calls{loop};
    testsupport::FakeWindows windows{calls};
    testsupport::FakeFiles files{calls};
    testsupport::FakeProcesses processes{calls};
    testsupport::FakeDefaults defaults{calls};
    testsupport::FakeWebHost webHost{calls, defaults};
    WebController& web = webHost.host;
    // The address comes back unchanged in the expected "web.load" lines.
    AppProperties properties{morvane::JSONObject{{"PlannerURL", "http://127.0.0.1:8123/planner.html"}}};
    // The log function keeps a pointer to this fixture, so a Shell must stay where it was built.
    // The "log " it puts in front is what tells the delegate's own messages from the fakes' calls.
    AppDelegate delegate{{windows, web, files, processes, defaults, properties,
                          [this](const std::string& line) { calls.add("log " + line); }},
                         kPlaces};

    // The page asked for loads: the rest of a launch, the desktop's set-up with it, waits for
    // that, or for its failure, and a turn more.
    void loadThePage() {
        // The web view is made in a later turn of the loop, not inside didFinishLaunching, so the
        // loop has to run before there is a view to send the event to. Sent at 0 ms, before the
        // hot keys' turn at 1 ms, the event lets the set-up's lines come at @2.
        loop.runUntilIdle();
        webHost.view->loadEvent(WebView::LoadEvent::finished);
    }

    Shell() {
        // The Exec and MimeType lines are the ones the tests follow: the first is rewritten to the
        // program's full path, the second is kept for this file and dropped for the share's.
        files.contents[kPlaces.resources / DesktopSetup::kDesktopFileName] =
            "[Desktop Entry]\nName=Talvor Planner\nExec=talvor-planner %U\nMimeType=x-scheme-handler/talvorplanner;\n";
        files.contents[kPlaces.resources / DesktopSetup::kIconFileName] = "<svg/>";
        // Only that the marker is there counts, not its content. Without it a launch writes
        // nothing into the user's folders, so a test of the set-up that lost this line would see
        // no writes.
        files.contents[kPlaces.resources / DesktopSetup::kBuildFolderMarker] = "";
        // update-desktop-database as the tool does it: the folder's cache names its desktop files.
        processes.effect = [this](const std::vector<std::string>& command) {
            // The effect is called for other commands too; xdg-mime leaves no file behind here.
            if (command.front() != "update-desktop-database") return;
            std::string cache = "[MIME Cache]\n";
            // The folder is the command's last argument. Only desktop files lying directly in it
            // count, so the copy in the resources folder is left out, and a cache made before the
            // program's file was written would not name it.
            for (const auto& [file, content] : files.contents)
                if (file.parent_path() == command.back() && file.extension() == ".desktop")
                    cache += "x=" + file.filename().string() + ";\n";
            // With the program's file alone in the folder this gives "[MIME Cache]", then
            // "x=com.talvorplanner.TalvorPlanner.desktop;". A later launch looks for that name to
            // decide whether the cache must be made again.
            files.contents[std::filesystem::path(command.back()) / "mimeinfo.cache"] = cache;
        };
    }
};

// A launch's calls without the log lines of the steps these tests leave out.
Lines withoutUnbuiltSteps(Lines calls) {
    // The text is looked for anywhere in the line, as each line begins with its time. The lines
    // are taken by value, so the caller's own stay whole.
    std::erase_if(calls, [](const std::string& l) { return l.find("not yet built") != std::string::npos; });
    return calls;
}

// The page is asked for before the desktop's set-up, whose first launch runs processes.
TEST(AppDelegate, ALaunchShowsTheWindowStartsTheWebHostAndSetsUpTheDesktopOnce) {
    Shell shell;
    // Each process now takes 300 ms of virtual time. xdg-mime starts at @2 and
    // update-desktop-database at @302, which shows that the second waits for the first to end;
    // with no run time both would read @2.
    shell.processes.runTime = 300ms;
    shell.delegate.didFinishLaunching(std::nullopt);
    shell.loadThePage();
    shell.loop.advance(1s);
    // The order holds as much as the lines do: the icon and the desktop file are written before
    // xdg-mime is given that file's name, and the database is refreshed last, when the file is
    // there to be listed.
    EXPECT_EQ(withoutUnbuiltSteps(shell.calls.take()),
              (Lines{"@0 windows.showMainWindow", "@0 windows.afterFirstFrame", "@0 web.create",
                     "@0 web.load http://127.0.0.1:8123/planner.html",
                     "@2 files.write /home/student/.local/share/icons/hicolor/scalable/apps/"
                     "com.talvorplanner.TalvorPlanner.svg",
                     "@2 files.write /home/student/.local/share/applications/com.talvorplanner.TalvorPlanner.desktop",
                     "@2 processes.run xdg-mime default com.talvorplanner.TalvorPlanner.desktop "
                     "x-scheme-handler/talvorplanner",
                     "@302 processes.run update-desktop-database -q /home/student/.local/share/applications"}));
    // Only the command's name is replaced by the full path; the %U after it and the other lines
    // stay as the resources have them.
    EXPECT_EQ(shell.files.contents[kPlaces.data / "applications" / DesktopSetup::kDesktopFileName],
              "[Desktop Entry]\nName=Talvor Planner\nExec=/opt/talvor/bin/talvor-planner "
              "%U\nMimeType=x-scheme-handler/talvorplanner;\n");

    // The next launch finds everything in place: it reads and changes nothing; made for a link,
    // it shows no window of its own.
    AppDelegate again{{shell.windows, shell.web, shell.files, shell.processes, shell.defaults, shell.properties,
                       [&](const std::string& line) { shell.calls.add("log " + line); }},
                      kPlaces};
    // A stored false makes this a launch for a link, which shows no window. No load event is sent,
    // as the web host is the one the first launch started, and so no second "web.create" is
    // expected either.
    again.didFinishLaunching(JSONObject{{AppDelegate::kDefaultLaunchKey, false}});
    shell.loop.advance(1s);
    EXPECT_EQ(withoutUnbuiltSteps(shell.calls.take()), Lines{});

    // A folder whose cache does not name the program (made before, or without the tool) has it
    // made again, though nothing else changed.
    shell.files.contents[kPlaces.data / "applications/mimeinfo.cache"] = "[MIME Cache]\nx=other.desktop;\n";
    AppDelegate third{{shell.windows, shell.web, shell.files, shell.processes, shell.defaults, shell.properties,
                       [&](const std::string& line) { shell.calls.add("log " + line); }},
                      kPlaces};
    // The clock stands at 2000 ms, after two launches of a second each, so this launch's set-up is
    // stamped @2002.
    third.didFinishLaunching(JSONObject{{AppDelegate::kDefaultLaunchKey, false}});
    shell.loop.advance(1s);
    // The files already hold the right text, so neither is written again and the handler is not
    // set again. The cache alone, naming only "other.desktop", calls for the one command.
    EXPECT_EQ(withoutUnbuiltSteps(shell.calls.take()),
              Lines{"@2002 processes.run update-desktop-database -q /home/student/.local/share/applications"});
}

// The icon theme looks at the icon's folder as the icon is written, before the rest of the
// set-up; a launch that finds the icon in place does not make it look.
TEST(AppDelegate, TheIconThemeIsToldOfTheIconAsItIsWritten) {
    Shell shell;
    // Each call is one launch over the same fakes, so what the last one wrote is still there for
    // the next. It moves the clock on by a second: the first launch's lines read @2, the third's
    // @2002.
    const auto launch = [&shell] {
        // The other steps stay empty, which the delegate has to accept.
        AppDelegate::Launch steps{};
        steps.iconInstalled = [&] { shell.calls.add("iconTheme.rescan"); };
        // This delegate ends with the lambda, so the loop must be advanced past the set-up before
        // the return.
        AppDelegate delegate{{shell.windows, shell.web, shell.files, shell.processes, shell.defaults, shell.properties,
                              [&](const std::string& line) { shell.calls.add("log " + line); }},
                             kPlaces,
                             {},
                             steps};
        delegate.didFinishLaunching(JSONObject{{AppDelegate::kDefaultLaunchKey, false}});
        shell.loadThePage();
        shell.loop.advance(1s);
        Lines writes = shell.calls.take();
        // Keeps the writes and the rescan alone, in their order, as the test is about which of
        // them comes first.
        std::erase_if(writes, [](const std::string& l) {
            return l.find("files.write") == std::string::npos && l.find("iconTheme") == std::string::npos;
        });
        return writes;
    };
    EXPECT_EQ(launch(), (Lines{"@2 files.write /home/student/.local/share/icons/hicolor/scalable/apps/"
                               "com.talvorplanner.TalvorPlanner.svg",
                               "@2 iconTheme.rescan",
                               "@2 files.write /home/student/.local/share/applications/"
                               "com.talvorplanner.TalvorPlanner.desktop"}));
    // No write and no rescan: the icon in place is found to be the same.
    EXPECT_EQ(launch(), Lines{});
    // A write that failed may have made the folders all the same.
    shell.files.contents.erase(kPlaces.data / "icons/hicolor/scalable/apps" / DesktopSetup::kIconFileName);
    // The write is still logged as tried, and the rescan must follow it even so. The desktop file
    // is not expected, being in place since the first launch.
    shell.files.failingWrites.insert(kPlaces.data / "icons/hicolor/scalable/apps" / DesktopSetup::kIconFileName);
    EXPECT_EQ(launch(), (Lines{"@2002 files.write /home/student/.local/share/icons/hicolor/scalable/apps/"
                               "com.talvorplanner.TalvorPlanner.svg",
                               "@2002 iconTheme.rescan"}));
}

// Claiming no type: from the student's own folder, which comes first, its claims would make
// the share what opens each PDF and image the student chose no program for.
TEST(AppDelegate, TheShareProgramsDesktopFileGoesBesideTheProgramsNamesTheShareProgramBesideItAndClaimsNoType) {
    // The share's desktop file is not among the fixture's resources, so the other tests run
    // without it. Here it brings one more write and no further command.
    Shell shell;
    shell.files.contents[kPlaces.resources / DesktopSetup::kShareDesktopFileName] =
        "[Desktop Entry]\nName=Add to Talvor Planner\nExec=talvor-share %U\nNoDisplay=true\n"
        "MimeType=application/pdf;image/png;\nInitialPreference=0\n";
    shell.delegate.didFinishLaunching(std::nullopt);
    shell.loadThePage();
    shell.loop.advance(1s);
    // The share's file is written before the database is refreshed, so that one refresh takes in
    // both files. xdg-mime is asked for the program's file alone. The fake processes take no time
    // here, so both commands read @2.
    EXPECT_EQ(withoutUnbuiltSteps(shell.calls.take()),
              (Lines{"@0 windows.showMainWindow", "@0 windows.afterFirstFrame", "@0 web.create",
                     "@0 web.load http://127.0.0.1:8123/planner.html",
                     "@2 files.write /home/student/.local/share/icons/hicolor/scalable/apps/"
                     "com.talvorplanner.TalvorPlanner.svg",
                     "@2 files.write /home/student/.local/share/applications/com.talvorplanner.TalvorPlanner.desktop",
                     "@2 files.write /home/student/.local/share/applications/talvor-share.desktop",
                     "@2 processes.run xdg-mime default com.talvorplanner.TalvorPlanner.desktop "
                     "x-scheme-handler/talvorplanner",
                     "@2 processes.run update-desktop-database -q /home/student/.local/share/applications"}));
    // The program is named by its full path in the planner's own folder, and the whole MimeType
    // line is gone. NoDisplay and InitialPreference pass through untouched.
    EXPECT_EQ(shell.files.contents[kPlaces.data / "applications" / DesktopSetup::kShareDesktopFileName],
              "[Desktop Entry]\nName=Add to Talvor Planner\nExec=/opt/talvor/bin/talvor-share %U\nNoDisplay=true\n"
              "InitialPreference=0\n");

    // A share desktop file removed since is put back, without asking xdg-mime again.
    shell.files.contents.erase(kPlaces.data / "applications" / DesktopSetup::kShareDesktopFileName);
    AppDelegate again{{shell.windows, shell.web, shell.files, shell.processes, shell.defaults, shell.properties,
                       [&](const std::string& line) { shell.calls.add("log " + line); }},
                      kPlaces};
    again.didFinishLaunching(JSONObject{{AppDelegate::kDefaultLaunchKey, false}});
    shell.loop.advance(1s);
    // Writing any desktop file is reason enough to refresh: the cache made by the first launch
    // still names both files, and yet the command runs.
    EXPECT_EQ(withoutUnbuiltSteps(shell.calls.take()),
              (Lines{"@1002 files.write /home/student/.local/share/applications/talvor-share.desktop",
                     "@1002 processes.run update-desktop-database -q /home/student/.local/share/applications"}));
}

TEST(AppDelegate, AnInstalledProgramWritesNothingIntoTheUsersFolders) {
    Shell shell;
    // The marker is what tells a program run from its build folder from an installed one. The page
    // is loaded and a second passes all the same, so the set-up had its turn and chose to write
    // nothing.
    shell.files.contents.erase(kPlaces.resources / DesktopSetup::kBuildFolderMarker);
    shell.delegate.didFinishLaunching(std::nullopt);
    shell.loadThePage();
    shell.loop.advance(1s);
    EXPECT_EQ(withoutUnbuiltSteps(shell.calls.take()),
              (Lines{"@0 windows.showMainWindow", "@0 windows.afterFirstFrame", "@0 web.create",
                     "@0 web.load http://127.0.0.1:8123/planner.html"}));
}

TEST(AppDelegate, ASetUpThatFailsSaysSoOnceAndTheProgramGoesOn) {
    struct Case {
        std::string name;
        std::function<void(Shell&)> fault;
        std::string logged;
    };
    // The expected text has no time in front; the loop below adds "@2 ", the turn in which the
    // set-up runs.
    const Case cases[] = {
        {"xdg-mime fails",
         [](Shell& s) {
             // Results are handed out in the order of the runs, and xdg-mime is run first, so this
             // one, with status 2, goes to it. An empty optional stands for a program that could
             // not be started at all, which is worded differently.
             s.processes.results.push_back(Processes::Result{2, ""});
         },
         "log cannot make the program the handler of talvorplanner: links: xdg-mime ended with status 2"},
        {"xdg-mime is missing", [](Shell& s) { s.processes.results.push_back(std::nullopt); },
         "log cannot make the program the handler of talvorplanner: links: xdg-mime could not be run"},
        {"update-desktop-database is missing",
         [](Shell& s) {
             // A plain result lets xdg-mime succeed, so that the failure after it falls to
             // update-desktop-database.
             s.processes.results.push_back(Processes::Result{});
             s.processes.results.push_back(std::nullopt);
         },
         "log cannot refresh the desktop database of /home/student/.local/share/applications: "
         "update-desktop-database could not be run"},
        {"the folder cannot be written",
         [](Shell& s) { s.files.failingWrites.insert(kPlaces.data / "applications" / DesktopSetup::kDesktopFileName); },
         "log cannot write /home/student/.local/share/applications/com.talvorplanner.TalvorPlanner.desktop: No space "
         "left on device"},
        {"the resources are missing",
         [](Shell& s) {
             // Both files are taken away, as the message speaks of the resources as a whole.
             s.files.contents.erase(kPlaces.resources / DesktopSetup::kDesktopFileName);
             s.files.contents.erase(kPlaces.resources / DesktopSetup::kIconFileName);
         },
         "log cannot set up the desktop file: the program's resources in /opt/talvor/share/talvor-planner are "
         "missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shell shell;
        c.fault(shell);
        shell.delegate.didFinishLaunching(std::nullopt);
        shell.loadThePage();
        shell.loop.advance(1s);
        Lines calls = shell.calls.take();
        // Takes out the web host's lines and the notes on unbuilt steps. Those notes are log lines
        // too and would upset the count below.
        std::erase_if(calls, [](const std::string& l) {
            return l.find(" web.") != std::string::npos || l.find("not yet built") != std::string::npos;
        });
        // Exactly one message: a fault must not be told again by the steps that come after it.
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                                [](const std::string& l) { return l.find(" log ") != std::string::npos; }),
                  1);
        EXPECT_NE(std::find(calls.begin(), calls.end(), "@2 " + c.logged), calls.end()) << calls.back();
        // The window came up before the set-up failed, so the student has the program whatever
        // happens to its files.
        EXPECT_EQ(calls[0], "@0 windows.showMainWindow");
    }
}

// The search providers' files go where the desktop looks for the user's own; the D-Bus
// service starts this program, its path quoted for the bus.
TEST(DesktopSetup, TheSearchProvidersAndTheServiceGoBesideTheUsersOwn) {
    // None of these three files is in the fixture's resources, so each has to be put there before
    // the launch.
    Shell shell;
    shell.files.contents[kPlaces.resources / DesktopSetup::kSearchProviderFileName] = "[Shell Search Provider]\n";
    shell.files.contents[kPlaces.resources / DesktopSetup::kRunnerFileName] = "[Desktop Entry]\n";
    shell.files.contents[kPlaces.resources / DesktopSetup::kServiceFileName] =
        "[D-BUS Service]\nExec=talvor-planner --gapplication-service\n";
    shell.delegate.didFinishLaunching(std::nullopt);
    shell.loadThePage();
    shell.loop.advance(1s);
    // This file and the runner's are copied as they are; only the service's has a command line to
    // rewrite.
    EXPECT_EQ(
        shell.files.contents[kPlaces.data / "gnome-shell/search-providers" / DesktopSetup::kSearchProviderFileName],
        "[Shell Search Provider]\n");
    EXPECT_EQ(shell.files.contents[kPlaces.data / "krunner/dbusplugins" / DesktopSetup::kRunnerFileName],
              "[Desktop Entry]\n");
    // The bus reads its command line with shell-like quotes, so the path stands in single quotes
    // even where it holds no space.
    EXPECT_EQ(shell.files.contents[kPlaces.data / "dbus-1/services" / DesktopSetup::kServiceFileName],
              "[D-BUS Service]\nExec='/opt/talvor/bin/talvor-planner' --gapplication-service\n");
    // A single quote cannot stand inside single quotes. It is written by closing them, adding an
    // escaped quote and opening them again, which makes one quote into the four characters '\'' in
    // the file.
    EXPECT_EQ(DesktopSetup::serviceFile("Exec=talvor-planner --gapplication-service\n", "/home/o'neil/talvor-planner"),
              "Exec='/home/o'\\''neil/talvor-planner' --gapplication-service\n");
}

TEST(DesktopSetup, TheExecLineNamesTheProgramQuotedAsADesktopFileReadsIt) {
    struct Case {
        std::string program;
        std::string exec;
    };
    // A plain path stays bare, and one with a space gets double quotes. Inside those a quote,
    // dollar, backtick or backslash needs a backslash, and the file format then reads backslashes
    // once more, so each is doubled: a quote comes out with two backslashes before it, and a
    // single backslash becomes four.
    const Case cases[] = {
        {"/opt/talvor/bin/talvor-planner", "Exec=/opt/talvor/bin/talvor-planner %U"},
        {"/home/ana/My Apps/talvor-planner", R"(Exec="/home/ana/My Apps/talvor-planner" %U)"},
        {R"(/tmp/a"b$c`d\e/talvor-planner)", R"(Exec="/tmp/a\\"b\\$c\\`d\\\\e/talvor-planner" %U)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(DesktopSetup::desktopFile("[Desktop Entry]\nExec=talvor-planner %U\nName=x\n", c.program),
                  "[Desktop Entry]\n" + c.exec + "\nName=x\n");
    }
    // An action that runs another command keeps it; one of the program's names it.
    EXPECT_EQ(DesktopSetup::desktopFile("Exec=gapplication action x y\nExec=talvor-planner\nExec=talvor-plannerd\n",
                                        "/opt/bin/talvor-planner"),
              "Exec=gapplication action x y\nExec=/opt/bin/talvor-planner\nExec=talvor-plannerd\n");
}

TEST(AppDelegate, OpenedURLsAndFilesAreLoggedInOrderAndTheBadOnesIgnored) {
    Shell shell;
    shell.files.contents["/home/student/Notes on week 3.pdf"] = "%PDF";
    shell.files.contents["/home/student/locked.pdf"] = "%PDF";
    // A file that is there but cannot be read gets the same message as one that is missing.
    shell.files.unreadable.insert("/home/student/locked.pdf");
    using std::filesystem::path;
    using namespace std::string_literals;
    // The s suffix makes the addresses strings, which keeps them apart from the paths in the same
    // list.
    shell.delegate.open({
        "talvorplanner://open/x"s,
        "talvorplanner://class/a%20b%22?mins=5#top"s,
        path("/home/student/Notes on week 3.pdf"),
        path("/home/student/locked.pdf"),
        path("/home/student/missing.pdf"),
        "talvorplanner://class/%zz"s,
        "talvorplanner://add?text=a b"s,
        "talvorplanner:dashboard"s,
        "https://example.com/"s,
        "file:///home/student/a%00b"s,
    });
    // The log lines for the whole list come first, in the list's order, and what the good entries
    // do comes after. The add address with a bare space is malformed, yet its message still gives
    // only route, length and kind: 14 bytes of scheme and colon and 14 more make the 28.
    EXPECT_EQ(shell.calls.take(),
              (Lines{
                  "@0 log open talvorplanner://open/x",
                  "@0 log open talvorplanner://class/a%20b%22?mins=5#top",
                  "@0 log open file /home/student/Notes on week 3.pdf",
                  "@0 log ignored a file that cannot be read: /home/student/locked.pdf",
                  "@0 log ignored a file that cannot be read: /home/student/missing.pdf",
                  "@0 log ignored a malformed URL: talvorplanner://class/%zz",
                  "@0 log ignored a malformed URL: talvorplanner: route add (28 bytes; text)",
                  "@0 log open talvorplanner:dashboard",
                  "@0 log ignored https://example.com/: neither a talvorplanner: URL nor a file",
                  "@0 log ignored file:///home/student/a%00b: neither a talvorplanner: URL nor a file",
                  "@0 log not yet built: quick add",
                  "@0 windows.showMainWindow",
                  "@0 windows.showMainWindow",
                  "@0 windows.showMainWindow",
              }));
}

// A share's text and link come in whole in its address: the log names its route, its length
// and the kinds it holds, never them, however short. Another long address is named by its route
// and its first 200 characters.
TEST(AppDelegate, ASharesAddressIsLoggedByItsRouteLengthAndKindsAnotherLongOneByItsFirst200Characters) {
    Shell shell;
    // Far longer than the 200 characters a log line may quote, so a leak or a missing cut would
    // show at once.
    const std::string text(120000, 'a');
    const std::string malformed = "talvorplanner:" + std::string(300, 'b') + "%zz";
    const std::string other = "https://example.com/?q=" + text;
    shell.delegate.open({"talvorplanner://add?text=" + text,
                         std::string("talvorplanner://add?text=Dear%20diary&url=https%3A%2F%2Fx.org&text=again"),
                         std::string("talvorplanner:ADD?label=L&secret=s&file=%2Fhome%2Fstudent%2Fa.pdf#f"),
                         std::string("talvorplanner://add"), malformed, other,
                         std::filesystem::path("/home/student/" + std::string(250, 'c'))});
    const Lines logged = shell.calls.take();
    // More lines follow for what the addresses open, so the count is a lower bound. It is an
    // ASSERT because the lines below index up to 6 and must not run past the end.
    ASSERT_GE(logged.size(), 7u);
    // 25 bytes up to and including "text=", and the 120000 of the text.
    EXPECT_EQ(logged[0], "@0 log open talvorplanner: route add (120025 bytes; text)");
    // The kind "text" comes twice in the address but is named once.
    EXPECT_EQ(logged[1], "@0 log open talvorplanner: route add (72 bytes; text, url)");
    // The route is read without regard to case, so ADD is logged as add. The name "secret" is no
    // kind the log knows and is left out, name and value alike.
    EXPECT_EQ(logged[2], "@0 log open talvorplanner: route add (67 bytes; label, file)");
    EXPECT_EQ(logged[3], "@0 log open talvorplanner: route add (19 bytes)");
    // 14 + 300 + 3 bytes make 317. The route is here one long run of letters, so it is cut as
    // well, after 64 characters, and an ellipsis marks both cuts.
    EXPECT_EQ(logged[4], "@0 log ignored a malformed URL: " + malformed.substr(0, 200) + "\u2026 (317 bytes, route " +
                             std::string(64, 'b') + "\u2026)");
    EXPECT_EQ(logged[5], "@0 log ignored " + other.substr(0, 200) +
                             "\u2026 (120023 bytes): neither a talvorplanner: URL nor a file");
    // The folder takes 14 of the 200 characters and leaves 186 for the name; the whole path is 14
    // + 250 = 264 bytes.
    EXPECT_EQ(logged[6], "@0 log ignored a file that cannot be read: /home/student/" + std::string(186, 'c') +
                             "\u2026 (264 bytes)");
    // Goes over the later lines too, so that a step opened by a share cannot give its content away
    // either. The longest of the seven above, the malformed one, has 322 bytes.
    for (const std::string& line : logged) {
        EXPECT_LT(line.size(), 400u) << line.substr(0, 300);
        EXPECT_EQ(line.find("diary"), std::string::npos) << line;
        EXPECT_EQ(line.find("x.org"), std::string::npos) << line;
        EXPECT_EQ(line.find("a.pdf"), std::string::npos) << line;
    }
}

TEST(AppDelegate, EachActivationRefreshesTheNotificationPermission) {
    Shell shell;
    shell.delegate.didBecomeActive();  // before the web host started: nothing
    shell.delegate.didFinishLaunching(std::nullopt);
    shell.loop.advance(1s);
    // Drops the launch's own lines, so that the count below holds nothing but the two activations.
    shell.calls.take();
    shell.delegate.didBecomeActive();
    shell.delegate.didBecomeActive();
    shell.loop.advance(1s);
    const Lines calls = shell.calls.take();
    // Two activations must give two calls into the page: the second is not merged with the first
    // or skipped because the answer is the same.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& l) {
                                return l.find(
                                           "web.call return window.__plannerSetNotificationPermission && "
                                           "window.__plannerSetNotificationPermission('granted');") !=
                                       std::string::npos;
                            }),
              2)
        << calls.size();
}

// The delegate with every launch step recorded.
struct LaunchingShell : Shell {
    // Declared before the delegate, which is given its address and may use it for as long as it
    // lives.
    testsupport::FakeActivation activation{calls};
    // A second delegate beside the base's. Tests of the launch steps have to start this one, as
    // the base's has none of these steps and would record nothing for them.
    AppDelegate launching{{windows, web, files, processes, defaults, properties,
                           [this](const std::string& line) { calls.add("log " + line); }},
                          kPlaces,
                          features(),
                          AppDelegate::Launch{
                              .activation = &activation,
                              .pageRequested = step("page.requested"),
                              .takeNotificationResponses = step("notifications.takeResponses"),
                              .registerNotificationActions = step("notifications.registerActions"),
                              .setWindowIcons = step("windowIcons.set"),
                              .showStatusItem = step("statusItem.show"),
                              .showDockTile = step("dockTile.show"),
                              .prepareWidgetTicks = step("widgetTicks.prepare"),
                              .registerHotKeys = step("hotKeys.register"),
                              .installIdleWatcher = step("idle.install"),
                              .installShield = step("shield.install"),
                              .registerServices = step("services.register"),
                              .clearOldInbox = step("inbox.clearOld"),
                              .startUpdates = step("updates.start"),
                              .startClock = step("clock.start"),
                              .iconInstalled = step("iconTheme.rescan"),
                              .returnFreedMemory = step("memory.returnFreed"),
                          }};
    // The name is copied into the function, which runs long after this call has returned.
    std::function<void()> step(std::string name) {
        return [this, name] { calls.add(name); };
    }
    AppDelegate::Features features() {
        AppDelegate::Features features;
        features.processTicks = step("ticks.process");
        return features;
    }
    // The launch's lines without the desktop set-up's.
    Lines launch() {
        Lines lines = calls.take();
        // What is removed here is lost to the test, as taking the lines has already emptied the
        // log.
        std::erase_if(lines, [](const std::string& l) {
            return l.find("files.") != std::string::npos || l.find("processes.") != std::string::npos;
        });
        return lines;
    }
};

// Nothing the page does not need comes before its request but the window, whose loading screen
// is drawn first; the hot keys come a turn later, the rest a turn after the page has loaded, and
// the freed memory goes back last of the launch's own steps.
TEST(AppDelegate, TheLaunchShowsTheWindowAsksForThePageOnceItIsDrawnAndRunsTheRestOnceItLoaded) {
    LaunchingShell shell;
    // Keeps the first frame from being drawn until drawFirstFrame is called, so the test can look
    // at the moment between showing the window and asking for the page.
    shell.windows.framesHeld = true;
    shell.launching.didFinishLaunching(std::nullopt);
    // didFinishLaunching only plans its work: nothing is done before the loop turns.
    EXPECT_EQ(shell.launch(), Lines{});
    shell.loop.runUntilIdle();
    EXPECT_EQ(shell.launch(), (Lines{
                                  "@0 windows.showMainWindow",
                                  "@0 windows.afterFirstFrame",
                              }));
    shell.windows.drawFirstFrame();
    shell.loop.runUntilIdle();
    // The page's request comes before the activation and the notifications, so that neither holds
    // it up. The hot keys are missing here, as their turn comes a millisecond later.
    EXPECT_EQ(shell.launch(), (Lines{
                                  "@0 web.create",
                                  "@0 web.load http://127.0.0.1:8123/planner.html",
                                  "@0 page.requested",
                                  "@0 activation.policy regular",
                                  "@0 activation.activate",
                                  "@0 notifications.takeResponses",
                                  "@0 notifications.registerActions",
                              }));
    shell.loop.advance(500ms);
    // Half a second passes without a load event, and nothing but the hot keys has run: the rest
    // really is waiting for the page.
    EXPECT_EQ(shell.launch(), Lines{"@1 hotKeys.register"});
    shell.webHost.view->loadEvent(WebView::LoadEvent::finished);
    shell.loop.advance(1s);
    // The event came at 500 ms, so the rest runs one turn later, at 501. The icon theme's rescan
    // stands after the freed memory because it belongs to the desktop's set-up, which follows the
    // launch's own steps.
    EXPECT_EQ(shell.launch(), (Lines{
                                  "@501 windowIcons.set",
                                  "@501 statusItem.show",
                                  "@501 dockTile.show",
                                  "@501 widgetTicks.prepare",
                                  "@501 idle.install",
                                  "@501 shield.install",
                                  "@501 services.register",
                                  "@501 inbox.clearOld",
                                  "@501 updates.start",
                                  "@501 clock.start",
                                  "@501 ticks.process",
                                  "@501 memory.returnFreed",
                                  "@501 iconTheme.rescan",
                              }));
}

// A page that fails to load lets the rest run as a page that loads does; one that does neither
// (a network that never answers) holds it back three seconds at most.
TEST(AppDelegate, APageThatFailsOrNeverLoadsHoldsTheRestBackThreeSecondsAtMost) {
    struct Case {
        const char* name;
        std::optional<WebView::LoadEvent> event;
        std::string first;
    };
    // A failure at 1200 ms lets the rest run at 1201. With no event the wait ends at 3000 ms,
    // counted from a page asked for at 0, and the rest runs at 3001.
    const Case cases[] = {
        {"fails", WebView::LoadEvent::failed, "@1201 windowIcons.set"},
        {"neither loads nor fails", std::nullopt, "@3001 windowIcons.set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchingShell shell;
        shell.launching.didFinishLaunching(std::nullopt);
        shell.loop.advance(1200ms);
        if (c.event) shell.webHost.view->loadEvent(*c.event, {.description = "offline"});
        // Brings the clock to 6200 ms, well past the limit, so that a second run set off by the
        // limit after a failure would show as a second line.
        shell.loop.advance(5s);
        Lines lines = shell.launch();
        // The hot keys do not wait for the page, whatever becomes of it.
        EXPECT_EQ(std::ranges::count(lines, "@1 hotKeys.register"), 1);
        std::erase_if(lines, [](const std::string& l) { return !l.ends_with("windowIcons.set"); });
        EXPECT_EQ(lines, Lines{c.first});
    }
}

// A window the desktop maps where it is not seen (another workspace) is not drawn until it shows:
// the page is not held back for it beyond a second.
TEST(AppDelegate, AWindowNeverDrawnHoldsThePageBackASecondAtMost) {
    LaunchingShell shell;
    shell.windows.framesHeld = true;
    shell.launching.didFinishLaunching(std::nullopt);
    // One millisecond short of the limit; the next step of one millisecond brings the clock to
    // exactly 1000.
    shell.loop.advance(999ms);
    EXPECT_EQ(std::ranges::count(shell.launch(), "@0 web.create"), 0);
    shell.loop.advance(1ms);
    const Lines later = shell.launch();
    // Reads the first line with at(), which throws on an empty list instead of reading past it.
    EXPECT_EQ(later.at(0), "@1000 web.create") << later.size();
    // The frame drawn at last asks for nothing again.
    shell.windows.drawFirstFrame();
    shell.loop.advance(2s);
    const Lines after = shell.launch();
    // The limit and the late frame both lead to the page's request, and only the first of them may
    // make it.
    EXPECT_EQ(std::ranges::count_if(after, [](const std::string& l) { return l.ends_with("web.create"); }), 0);
}

TEST(AppDelegate, OnlyABooleanFalseMakesALaunchOneForALinkThatStaysInTheBackground) {
    struct Case {
        std::string name;
        std::optional<JSONObject> userInfo;
        bool launchedForLink;
    };
    // Only the boolean counts: the number 0 and the text "no" are not read as false, and a missing
    // key or no user info at all makes an ordinary launch.
    const Case cases[] = {
        {"no user info", std::nullopt, false},
        {"no such key", JSONObject{{"other", false}}, false},
        {"true", JSONObject{{AppDelegate::kDefaultLaunchKey, true}}, false},
        {"false", JSONObject{{AppDelegate::kDefaultLaunchKey, false}}, true},
        {"the number 1", JSONObject{{AppDelegate::kDefaultLaunchKey, 1}}, false},
        {"the number 0", JSONObject{{AppDelegate::kDefaultLaunchKey, 0}}, false},
        {"the text \"no\"", JSONObject{{AppDelegate::kDefaultLaunchKey, "no"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchingShell shell;
        EXPECT_EQ(AppDelegate::isDefaultLaunch(c.userInfo), !c.launchedForLink);
        shell.launching.didFinishLaunching(c.userInfo);
        EXPECT_EQ(shell.launching.launchedForLink(), c.launchedForLink);
        shell.loop.advance(1s);
        const Lines calls = shell.launch();
        // Hidden, the page is asked for first; shown, once the window is.
        EXPECT_EQ(calls.at(0), c.launchedForLink ? "@0 web.create" : "@0 windows.showMainWindow");
        const bool activated = std::find(calls.begin(), calls.end(), "@0 activation.activate") != calls.end();
        EXPECT_EQ(activated, !c.launchedForLink);
        // A launch for a link, a search or an action maps no window until something it opens does.
        const bool shown = std::find(calls.begin(), calls.end(), "@0 windows.showMainWindow") != calls.end();
        EXPECT_EQ(shown, !c.launchedForLink);
        // The policy is set for either kind of launch; only the activation, which would bring the
        // program to the front, is left out for a link.
        EXPECT_NE(std::find(calls.begin(), calls.end(), "@0 activation.policy regular"), calls.end());
    }
}

TEST(AppDelegate, TheDockPolicyHidesTheProgramOnlyForAStoredFalseOrZero) {
    struct Case {
        std::string name;
        std::optional<Defaults::Value> showInDock;
        Lines withActivate;
    };
    const Lines shown{"@0 activation.policy regular", "@0 activation.activate"};
    const Lines hidden{"@0 activation.policy accessory"};
    // Here numbers do count, unlike in the launch's user info: 0 and 0.0 hide the program as false
    // does. The text "false" does not, nor does a value never stored.
    const Case cases[] = {
        {"absent", std::nullopt, shown},         {"true", true, shown}, {"false", false, hidden},
        {"0", std::int64_t{0}, hidden},          {"0.0", 0.0, hidden},  {"2", std::int64_t{2}, shown},
        {"a text", std::string("false"), shown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchingShell shell;
        if (c.showInDock) shell.defaults.values["showInDock"] = *c.showInDock;
        // Called without a launch, and it acts at once, so the loop need not run before the log is
        // taken.
        shell.launching.applyDockPolicy(true);
        EXPECT_EQ(shell.calls.take(), c.withActivate);
        // Without the wish to activate only the policy is set, which is the first line of either
        // list. The hidden list has just that line, as a hidden program is not activated even when
        // asked.
        shell.launching.applyDockPolicy(false);
        EXPECT_EQ(shell.calls.take(), Lines{c.withActivate.front()});
    }
}

TEST(AppDelegate, ALaterLaunchWithNothingToOpenBringsTheWindowForward) {
    Shell shell;
    // No launch goes before it and the loop does not run: the window is shown within the call
    // itself, and nothing else is touched.
    shell.delegate.reopen();
    EXPECT_EQ(shell.calls.take(), Lines{"@0 windows.showMainWindow"});
}

}  // namespace
}  // namespace talvor
