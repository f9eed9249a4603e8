#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "App/Features/FocusGuard/ShieldSettings.h"
#include "Platform/Linux/GioAppCatalog.h"
#include "Platform/Linux/GtkAppPicker.h"
#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/Toplevels.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/desktop/WindowManager.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/program/ProgramOnStub.h"
#include "tests/support/program/WebFixtureServer.h"

// The distraction shield in the real program on a display that openbox manages (EWMH), with
// two stand-in applications installed by desktop entries in the private XDG_DATA_HOME.
namespace talvor {
namespace {

using namespace std::chrono_literals;

using testsupport::kEventWait;
using testsupport::stillAfter;
using testsupport::waitFor;

std::string windowState(unsigned long window) {
    return testsupport::runCommand("xprop -id " + std::to_string(window) + " _NET_WM_STATE").value_or("");
}

bool minimised(unsigned long window) {
    return windowState(window).find("_NET_WM_STATE_HIDDEN") != std::string::npos;
}

// A desktop entry for a stand-in whose windows carry `windowClass`, with an icon of one colour.
void install(const std::filesystem::path& applications, const std::string& id, const std::string& name,
             const std::string& windowClass, guint32 rgba, const std::string& categories = "") {
    const auto icon = applications / (id + ".png");
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 48, 48);
    gdk_pixbuf_fill(pixbuf, rgba);
    gdk_pixbuf_save(pixbuf, icon.c_str(), "png", nullptr, nullptr);
    g_object_unref(pixbuf);
    std::ofstream(applications / (id + ".desktop"))
        << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=/usr/bin/python3 "
        << testsupport::fixture("desktop/stand-in-app.py").string() << " '" << name << "' " << windowClass
        << "\nIcon=" << icon.string() << "\nStartupWMClass=" << windowClass << "\n"
        << (categories.empty() ? "" : "Categories=" + categories + "\n");
}

// The two stand-ins, and a chat client installed from Flathub only, in the private data folder;
// before the test process first asks GIO of its entries, which it reads once.
void installStandIns() {
    const char* data = std::getenv("XDG_DATA_HOME");
    ASSERT_TRUE(data && *data);
    const auto applications = std::filesystem::path(data) / "applications";
    std::filesystem::create_directories(applications);
    install(applications, "org.example.Blocked", "Blocked Stand-in", "BlockedStandIn", 0xd03030ff);
    install(applications, "org.example.Open", "Open Stand-in", "OpenStandIn", 0x3060d0ff);
    install(applications, "com.discordapp.Discord", "Discord", "discord", 0x5865f2ff);
    install(applications, "org.example.Terminal", "Terminal Stand-in", "TerminalStandIn", 0x30a050ff,
            "System;TerminalEmulator;");
}

const char* const kBlockedStandIn = R"([{"bundleId":"org.example.Blocked","name":"Blocked Stand-in"}])";

// The program's preferences: the blocked applications, the welcome seen, and `more` members.
std::string preferences(const std::string& more, const std::string& list = kBlockedStandIn) {
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(list.data()), list.size());
    const std::string text =
        R"({"welcomeSeen": true, "shieldApps": {"base64": ")" + std::string(encoded) + R"("})" + more + "}";
    g_free(encoded);
    return text;
}

// The program on a page whose focus run is under way, reading the display's data folder, where
// the stand-ins are installed.
testsupport::ProgramOnStub::Setup onAFocusRun(const std::string& more, const std::string& list = kBlockedStandIn) {
    return {.query = "timer=running", .defaults = preferences(more, list), .ownFolders = false};
}

// The shield's note, once `window` is brought forward; none when it never shows. A window
// manager busy with the last minimise may pass over an activation: asked again every 3 s.
std::optional<unsigned long> noteOnActivating(unsigned long window) {
    std::optional<unsigned long> note;
    testsupport::askUntil([&] { testsupport::runCommand("xdotool windowactivate " + std::to_string(window)); },
                          [&] {
                              const auto found =
                                  testsupport::runCommand("xdotool search --onlyvisible --name 'in a study session$'");
                              if (found && !found->empty()) note = std::stoul(*found);
                              return note.has_value();
                          },
                          3s);
    return note;
}

TEST(DistractionShieldDisplay, AFocusRunMinimisesTheBlockedApplicationAndItsActivationShowsTheNote) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    testsupport::WindowManager windowManager(folder.path());
    ASSERT_TRUE(windowManager.managing()) << windowManager.log();
    installStandIns();
    const auto standIn = testsupport::fixture("desktop/stand-in-app.py").string();
    testsupport::ChildProcess blockedApp({"/usr/bin/python3", standIn, "Blocked Stand-in", "BlockedStandIn"},
                                         folder.path() / "blocked.log");
    testsupport::ChildProcess openApp({"/usr/bin/python3", standIn, "Open Stand-in", "OpenStandIn"},
                                      folder.path() / "open.log");
    std::optional<unsigned long> blocked, open;
    ASSERT_TRUE(waitFor(
        [&] {
            blocked = testsupport::findWindow("Blocked Stand-in");
            open = testsupport::findWindow("Open Stand-in");
            return blocked && open;
        },
        testsupport::kEventWait))
        << testsupport::readFile(folder.path() / "blocked.log");

    testsupport::ProgramOnStub stub(onAFocusRun(""));
    stub.start();
    const auto output = stub.output();
    const std::optional<unsigned long> main = stub.mainWindow();
    ASSERT_TRUE(main) << stub.log();

    // The run is under way from the page's first snapshot: the sweep minimises what runs.
    ASSERT_TRUE(waitFor([&] { return minimised(*blocked); }, kEventWait))
        << windowState(*blocked) << testsupport::readFile(output);

    // Brought back by the student, it is minimised again, and the note says why.
    const std::optional<unsigned long> note = noteOnActivating(*blocked);
    ASSERT_TRUE(note) << windowState(*blocked) << testsupport::readFile(output);
    EXPECT_TRUE(waitFor([&] { return minimised(*blocked); }, kEventWait)) << windowState(*blocked);
    EXPECT_TRUE(testsupport::waitUntilDrawn(*note, kEventWait));
    EXPECT_TRUE(testsupport::saveScreenshot(*note, "shield-note"));

    // Allowed for five minutes from the note (the button before the focused "Back to Work"), the
    // application comes back and stays.
    ASSERT_TRUE(testsupport::runCommand("xdotool windowactivate --sync " + std::to_string(*note) +
                                        " key --clearmodifiers shift+Tab space"));
    EXPECT_TRUE(waitFor(
        [] {
            return testsupport::runCommand("xdotool search --onlyvisible --name 'in a study session$'")
                .value_or("")
                .empty();
        },
        testsupport::kEventWait));
    ASSERT_TRUE(testsupport::runCommand("xdotool windowactivate " + std::to_string(*blocked)));
    EXPECT_TRUE(waitFor([&] { return !minimised(*blocked); }, kEventWait)) << windowState(*blocked);
    EXPECT_TRUE(stillAfter(3s, [&] { return !minimised(*blocked); }))
        << windowState(*blocked) << testsupport::readFile(output);

    // Neither the application not blocked nor the program itself was touched.
    EXPECT_FALSE(minimised(*open)) << windowState(*open);
    EXPECT_FALSE(minimised(*main)) << windowState(*main);
    EXPECT_EQ(blockedApp.wait(0ms), std::nullopt);
    EXPECT_EQ(openApp.wait(0ms), std::nullopt);

    EXPECT_EQ(stub.quit(), 0) << stub.log();
}

// Whether the process runs: not ended, nor left unreaped after a signal.
bool alive(const testsupport::ChildProcess& process) {
    const std::string stat = testsupport::readFile("/proc/" + std::to_string(process.pid()) + "/stat");
    const std::size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

// Every window titled `title`, minimised ones included.
std::vector<unsigned long> windowsTitled(const std::string& title) {
    std::vector<unsigned long> found;
    std::istringstream lines(testsupport::runCommand("xdotool search --name '^" + title + "$'").value_or(""));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) found.push_back(std::stoul(line));
    return found;
}

// A screenshot of the whole screen; whether it was saved.
bool saveScreen(const std::string& name) {
    const auto screen = testsupport::runCommand("xwininfo -root").value_or("");
    const std::size_t id = screen.find("Window id: ");
    return id != std::string::npos &&
           testsupport::saveScreenshot(std::stoul(screen.substr(id + 11), nullptr, 16), name).has_value();
}

std::size_t count(const std::string& text, const std::string& line) {
    std::size_t times = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++times;
    return times;
}

// Strict mode only ever asks, through the window's own close: a program that quits when asked
// quits; one that refuses is minimised after the last request; an editor with unsaved changes,
// which asks whether to save and would lose them to a signal, keeps its question and its process
// through the focus period, the question never answered for the student.
TEST(DistractionShieldDisplay, StrictModeAsksAndNeverLosesUnsavedWork) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    testsupport::WindowManager windowManager(folder.path());
    ASSERT_TRUE(windowManager.managing()) << windowManager.log();
    installStandIns();
    const auto standIn = testsupport::fixture("desktop/stand-in-app.py").string();
    const auto quitterLog = folder.path() / "quitter.log", refuserLog = folder.path() / "refuser.log",
               editorLog = folder.path() / "editor.log";
    testsupport::ChildProcess quitter({"/usr/bin/python3", standIn, "Blocked Stand-in", "BlockedStandIn"}, quitterLog);
    testsupport::ChildProcess refuser({"/usr/bin/python3", standIn, "Refusing Stand-in", "BlockedStandIn", "stubborn"},
                                      refuserLog);
    testsupport::ChildProcess editor({"/usr/bin/python3", standIn, "Editor Stand-in", "BlockedStandIn", "unsaved"},
                                     editorLog);
    std::optional<unsigned long> refuserWindow, editorWindow;
    ASSERT_TRUE(waitFor(
        [&] {
            refuserWindow = testsupport::findWindow("Refusing Stand-in");
            editorWindow = testsupport::findWindow("Editor Stand-in");
            return testsupport::findWindow("Blocked Stand-in") && refuserWindow && editorWindow;
        },
        kEventWait))
        << testsupport::readFile(quitterLog) << testsupport::readFile(editorLog);

    testsupport::ProgramOnStub::Setup setup = onAFocusRun(R"(, "shieldStrict": true)");
    setup.commands = true;
    testsupport::ProgramOnStub stub(setup);
    stub.start();
    const auto output = stub.output();
    const auto logs = [&] {
        return "quitter: " + testsupport::readFile(quitterLog) + "refuser: " + testsupport::readFile(refuserLog) +
               "editor: " + testsupport::readFile(editorLog) + testsupport::readFile(output);
    };

    // The sweep asks each: the plain one ends by itself, as its close button would end it.
    EXPECT_EQ(quitter.wait(kEventWait), 0) << logs();
    ASSERT_TRUE(
        waitFor([&] { return testsupport::readFile(editorLog).find("save asked") != std::string::npos; }, kEventWait))
        << logs();
    EXPECT_TRUE(waitFor([&] { return !windowsTitled("Save changes.").empty(); }, kEventWait)) << logs();

    // The last request made, what refused is minimised, the editor with its question.
    EXPECT_TRUE(waitFor([&] { return minimised(*refuserWindow); }, kEventWait))
        << windowState(*refuserWindow) << logs();
    EXPECT_TRUE(waitFor([&] { return minimised(*editorWindow); }, kEventWait)) << windowState(*editorWindow) << logs();
    const std::string refused = testsupport::readFile(refuserLog);
    EXPECT_GE(count(refused, "close asked"), 1u) << logs();
    EXPECT_LE(count(refused, "close asked"), 10u) << logs();
    EXPECT_TRUE(saveScreen("shield-strict-minimised"));

    // The focus period ends: the editor still runs with its question unanswered, and no signal
    // reached either program that stayed.
    ASSERT_TRUE(stub.command(R"("update": {"timer": {"state": "paused", "running": false}})")) << logs();
    EXPECT_TRUE(alive(editor)) << logs();
    EXPECT_TRUE(alive(refuser)) << logs();
    EXPECT_FALSE(windowsTitled("Save changes.").empty()) << logs();
    const std::string edited = testsupport::readFile(editorLog);
    EXPECT_EQ(edited.find("answered"), std::string::npos) << logs();
    EXPECT_LE(count(edited, "save asked"), 10u) << logs();
    EXPECT_EQ(refused.find("terminated"), std::string::npos) << logs();

    EXPECT_EQ(stub.quit(), 0) << stub.log();
}

// `command` run as the user nobody on this display, with a copy of the display's cookie that
// it may read in `folder`.
std::vector<std::string> asNobody(const testsupport::TemporaryFolder& folder, std::vector<std::string> command,
                                  std::vector<std::string>& environment) {
    const struct passwd* nobody = getpwnam("nobody");
    if (!nobody) return {};
    const auto cookie = folder.path() / "nobody.xauth";
    const char* display = std::getenv("DISPLAY");
    if (!display || !testsupport::runCommand("xauth extract " + cookie.string() + " " + display)) return {};
    if (::chown(cookie.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return {};
    std::filesystem::permissions(folder.path(), std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    environment.push_back("XAUTHORITY=" + cookie.string());
    command.insert(command.begin(),
                   {"setpriv", "--reuid=nobody", "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"});
    return command;
}

// Strict mode touches none of another user's windows (an administrator's editor, say), though
// its application is blocked, and only minimises a terminal, whose jobs a close would end.
TEST(DistractionShieldDisplay, StrictModeLeavesAnotherUsersWindowAloneAndOnlyMinimisesATerminal) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    testsupport::WindowManager windowManager(folder.path());
    ASSERT_TRUE(windowManager.managing()) << windowManager.log();
    installStandIns();
    const auto standIn = testsupport::fixture("desktop/stand-in-app.py").string();
    const auto othersLog = folder.path() / "others.log", terminalLog = folder.path() / "terminal.log";
    std::vector<std::string> nobodysEnvironment;
    const std::vector<std::string> othersCommand = asNobody(
        folder, {"/usr/bin/python3", standIn, "Others Stand-in", "BlockedStandIn", "stubborn"}, nobodysEnvironment);
    ASSERT_FALSE(othersCommand.empty());
    testsupport::ChildProcess others(othersCommand, othersLog, nobodysEnvironment);
    testsupport::ChildProcess terminal(
        {"/usr/bin/python3", standIn, "Terminal Stand-in", "TerminalStandIn", "stubborn"}, terminalLog);
    std::optional<unsigned long> othersWindow, terminalWindow;
    ASSERT_TRUE(waitFor(
        [&] {
            othersWindow = testsupport::findWindow("Others Stand-in");
            terminalWindow = testsupport::findWindow("Terminal Stand-in");
            return othersWindow && terminalWindow;
        },
        kEventWait))
        << testsupport::readFile(othersLog) << testsupport::readFile(terminalLog);

    testsupport::ProgramOnStub stub(onAFocusRun(R"(, "shieldStrict": true)",
                                                R"([{"bundleId":"org.example.Blocked","name":"Blocked Stand-in"},)"
                                                R"({"bundleId":"org.example.Terminal","name":"Terminal Stand-in"}])"));
    stub.start();
    const auto output = stub.output();
    const auto logs = [&] {
        return "others: " + testsupport::readFile(othersLog) + "terminal: " + testsupport::readFile(terminalLog) +
               testsupport::readFile(output);
    };
    const auto untouched = [&] {
        return !minimised(*othersWindow) && testsupport::readFile(othersLog).find("close asked") == std::string::npos;
    };

    // The sweep: the terminal minimised, never asked to close; the other user's window as it was.
    ASSERT_TRUE(waitFor([&] { return minimised(*terminalWindow); }, kEventWait))
        << windowState(*terminalWindow) << logs();
    EXPECT_TRUE(stillAfter(2s, untouched)) << windowState(*othersWindow) << logs();
    // Brought forward, the other user's window stays so.
    ASSERT_TRUE(testsupport::runCommand("xdotool windowactivate " + std::to_string(*othersWindow)));
    EXPECT_TRUE(stillAfter(2s, untouched)) << windowState(*othersWindow) << logs();
    EXPECT_TRUE(saveScreen("shield-others-terminal"));
    EXPECT_EQ(testsupport::readFile(terminalLog).find("close asked"), std::string::npos) << logs();
    EXPECT_TRUE(alive(others) && alive(terminal)) << logs();

    EXPECT_EQ(stub.quit(), 0) << stub.log();
}

// `path` and all in it made nobody's: where a program run as nobody keeps its files.
bool nobodysFolder(const std::filesystem::path& path) {
    const struct passwd* nobody = getpwnam("nobody");
    if (!nobody) return false;
    std::filesystem::create_directories(path);
    bool owned = ::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid) == 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
        owned = owned && ::chown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid) == 0;
    return owned;
}

// A student who is not root, as CI's root cannot be: the program and the blocked application
// both run as nobody, the application in a process numbering of its own (as a sandbox runs
// every app), where its window's _NET_WM_PID names the process 1, root's on this machine. A
// window of root's that names the student's application as its process stays another user's.
TEST(DistractionShieldDisplay, AStudentsApplicationInItsOwnProcessNumberingIsHiddenAnotherUsersNever) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    testsupport::WindowManager windowManager(folder.path());
    ASSERT_TRUE(windowManager.managing()) << windowManager.log();
    const auto standIn = testsupport::fixture("desktop/stand-in-app.py").string();
    const auto own = folder.path() / "nobody";
    std::filesystem::create_directories(own / "runtime");
    std::filesystem::create_directories(own / "cache");
    ASSERT_TRUE(nobodysFolder(own));
    std::filesystem::permissions(own / "runtime", std::filesystem::perms::owner_all);
    std::vector<std::string> environment{"XDG_RUNTIME_DIR=" + (own / "runtime").string(),
                                         "XDG_CACHE_HOME=" + (own / "cache").string(), "HOME=" + own.string(),
                                         "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (own / "bus").string()};
    const std::vector<std::string> launcher = asNobody(folder, {}, environment);
    ASSERT_FALSE(launcher.empty());
    std::vector<std::string> busCommand = launcher;
    busCommand.insert(busCommand.end(),
                      {"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + (own / "bus").string()});
    testsupport::ChildProcess bus(busCommand, folder.path() / "bus.log", environment);
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(own / "bus"); }, kEventWait))
        << testsupport::readFile(folder.path() / "bus.log");

    const auto blockedLog = folder.path() / "blocked.log", othersLog = folder.path() / "others.log";
    std::vector<std::string> blockedCommand = launcher;
    blockedCommand.insert(blockedCommand.end(),
                          {"unshare", "--user", "--map-current-user", "--pid", "--fork", "--kill-child",
                           "/usr/bin/python3", standIn, "Blocked Stand-in", "BlockedStandIn"});
    testsupport::ChildProcess blockedApp(blockedCommand, blockedLog, environment);
    testsupport::ChildProcess othersApp({"/usr/bin/python3", standIn, "Others Stand-in", "BlockedStandIn"}, othersLog);
    std::optional<unsigned long> blocked, others;
    ASSERT_TRUE(waitFor(
        [&] {
            blocked = testsupport::findWindow("Blocked Stand-in");
            others = testsupport::findWindow("Others Stand-in");
            return blocked && others;
        },
        kEventWait))
        << testsupport::readFile(blockedLog) << testsupport::readFile(othersLog);
    const auto pidOf = [](unsigned long window) {
        return testsupport::runCommand("xprop -id " + std::to_string(window) + " _NET_WM_PID").value_or("");
    };
    ASSERT_EQ(pidOf(*blocked), "_NET_WM_PID(CARDINAL) = 1\n");
    // Root's window claims the process the student's window runs in (unshare's child).
    std::string studentsProcess = testsupport::runCommand("pgrep -P " + std::to_string(blockedApp.pid())).value_or("");
    studentsProcess.erase(std::remove(studentsProcess.begin(), studentsProcess.end(), '\n'), studentsProcess.end());
    ASSERT_FALSE(studentsProcess.empty());
    ASSERT_TRUE(testsupport::runCommand("xprop -id " + std::to_string(*others) +
                                        " -f _NET_WM_PID 32c -set _NET_WM_PID " + studentsProcess));

    testsupport::ProgramOnStub::Setup setup{
        .query = "timer=running", .defaults = preferences(""), .launcher = launcher};
    setup.environment = environment;
    testsupport::ProgramOnStub stub(setup);
    const auto applications = stub.data() / "applications";
    std::filesystem::create_directories(applications);
    install(applications, "org.example.Blocked", "Blocked Stand-in", "BlockedStandIn", 0xd03030ff);
    ASSERT_TRUE(nobodysFolder(stub.folder.path()));
    stub.start();
    const auto output = stub.output();
    const auto logs = [&] {
        return "blocked: " + testsupport::readFile(blockedLog) + "others: " + testsupport::readFile(othersLog) +
               testsupport::readFile(output);
    };
    ASSERT_TRUE(stub.ready()) << logs();

    // The sweep minimises the student's window; brought back, it is minimised again, and the
    // note's "hidden" is true.
    ASSERT_TRUE(waitFor([&] { return minimised(*blocked); }, kEventWait)) << windowState(*blocked) << logs();
    const std::optional<unsigned long> note = noteOnActivating(*blocked);
    ASSERT_TRUE(note) << windowState(*blocked) << logs();
    EXPECT_TRUE(waitFor([&] { return minimised(*blocked); }, kEventWait)) << windowState(*blocked) << logs();
    EXPECT_TRUE(testsupport::waitUntilDrawn(*note, kEventWait));
    testsupport::settleForScreenshot();
    EXPECT_TRUE(saveScreen("shield-own-numbering-hidden"));
    EXPECT_FALSE(minimised(*others)) << windowState(*others) << logs();

    // Root's window, brought forward, is neither minimised nor told of in a note.
    ASSERT_TRUE(waitFor(
        [] {
            return testsupport::runCommand("xdotool search --onlyvisible --name 'in a study session$'")
                .value_or("")
                .empty();
        },
        kEventWait));
    ASSERT_TRUE(testsupport::runCommand("xdotool windowactivate " + std::to_string(*others)));
    EXPECT_TRUE(stillAfter(2s,
                           [&] {
                               return !minimised(*others) &&
                                      testsupport::runCommand(
                                          "xdotool search --onlyvisible --name 'in a study session$'")
                                          .value_or("")
                                          .empty();
                           }))
        << windowState(*others) << logs();

    EXPECT_EQ(stub.quit(), 0) << stub.log();
}

// On a display that keeps no record of its clients' processes (its own entry starts it without
// the X-Resource extension), strict mode asks no window to close whose process it cannot tell:
// one that names none, and one that names a process of another machine (a remote client's): it
// minimises them.
TEST(DistractionShieldUntoldDisplay, StrictModeOnlyMinimisesAWindowWhoseProcessItCannotTell) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    ASSERT_EQ(testsupport::runCommand("xdpyinfo -queryExtensions").value_or("X-Resource").find("X-Resource"),
              std::string::npos);
    testsupport::TemporaryFolder folder;
    testsupport::WindowManager windowManager(folder.path());
    ASSERT_TRUE(windowManager.managing()) << windowManager.log();
    installStandIns();
    const auto standIn = testsupport::fixture("desktop/stand-in-app.py").string();
    const auto namelessLog = folder.path() / "nameless.log", remoteLog = folder.path() / "remote.log";
    testsupport::ChildProcess nameless({"/usr/bin/python3", standIn, "Nameless Stand-in", "BlockedStandIn", "stubborn"},
                                       namelessLog);
    testsupport::ChildProcess remote({"/usr/bin/python3", standIn, "Remote Stand-in", "BlockedStandIn", "stubborn"},
                                     remoteLog);
    std::optional<unsigned long> namelessWindow, remoteWindow;
    ASSERT_TRUE(waitFor(
        [&] {
            namelessWindow = testsupport::findWindow("Nameless Stand-in");
            remoteWindow = testsupport::findWindow("Remote Stand-in");
            return namelessWindow && remoteWindow;
        },
        kEventWait));
    ASSERT_TRUE(testsupport::runCommand("xprop -id " + std::to_string(*namelessWindow) + " -remove _NET_WM_PID"));
    ASSERT_TRUE(testsupport::runCommand("xprop -id " + std::to_string(*remoteWindow) +
                                        " -f WM_CLIENT_MACHINE 8s -set WM_CLIENT_MACHINE elsewhere.example"));
    const auto pidOf = [](unsigned long window) {
        return testsupport::runCommand("xprop -id " + std::to_string(window) + " _NET_WM_PID").value_or("");
    };
    ASSERT_NE(pidOf(*namelessWindow).find("not found"), std::string::npos) << pidOf(*namelessWindow);
    ASSERT_EQ(pidOf(*remoteWindow).find("not found"), std::string::npos) << pidOf(*remoteWindow);

    testsupport::ProgramOnStub stub(onAFocusRun(R"(, "shieldStrict": true)"));
    stub.start();
    const auto output = stub.output();
    const auto logs = [&] {
        return "nameless: " + testsupport::readFile(namelessLog) + "remote: " + testsupport::readFile(remoteLog) +
               testsupport::readFile(output);
    };
    ASSERT_TRUE(waitFor([&] { return minimised(*namelessWindow) && minimised(*remoteWindow); }, kEventWait))
        << windowState(*namelessWindow) << windowState(*remoteWindow) << logs();
    // Brought forward, it is minimised again, never asked to close, and the note says it is hidden.
    const std::optional<unsigned long> note = noteOnActivating(*remoteWindow);
    ASSERT_TRUE(note) << windowState(*remoteWindow) << logs();
    EXPECT_TRUE(waitFor([&] { return minimised(*remoteWindow); }, kEventWait)) << windowState(*remoteWindow) << logs();
    EXPECT_TRUE(testsupport::waitUntilDrawn(*note, kEventWait));
    testsupport::settleForScreenshot();
    EXPECT_TRUE(minimised(*remoteWindow)) << windowState(*remoteWindow) << logs();
    EXPECT_TRUE(testsupport::saveScreenshot(*note, "shield-strict-untold-note"));
    EXPECT_TRUE(stillAfter(2s, [&] {
        return testsupport::readFile(namelessLog).find("close asked") == std::string::npos &&
               testsupport::readFile(remoteLog).find("close asked") == std::string::npos;
    })) << logs();
    EXPECT_TRUE(alive(nameless) && alive(remote)) << logs();

    EXPECT_EQ(stub.quit(), 0) << stub.log();
}

// The chooser lists the installed applications with their icons and answers the ones ticked;
// a suggestion installed from Flathub only is offered under that id, and the planner itself not
// at all.
TEST(DistractionShieldDisplay, TheChooserAnswersTheTickedApplicationsByDesktopFileId) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    installStandIns();
    constexpr const char* kPlanner = "com.talvorplanner.TalvorPlanner";
    install(std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "applications", kPlanner, "Talvor Planner",
            "TalvorPlanner", 0x8060d0ff);
    const GioAppCatalog catalog;
    const auto discord = std::find_if(ShieldSettings::suggestedApps().begin(), ShieldSettings::suggestedApps().end(),
                                      [](const auto& app) { return app.name == "Discord"; });
    ASSERT_NE(discord, ShieldSettings::suggestedApps().end());
    EXPECT_EQ(ShieldSettings::offered(*discord, catalog),
              (DistractionShield::BlockedApp{"com.discordapp.Discord", "Discord"}));

    bool looked = false;
    std::vector<std::string> offered;
    auto tick = [&looked, &offered] {
        const std::vector<GtkWidget*> dialogs = testsupport::mappedToplevels(GTK_TYPE_DIALOG);
        if (dialogs.empty()) return false;
        GtkWindow* dialog = GTK_WINDOW(dialogs.back());
        const auto id = testsupport::xWindowOf(GTK_WIDGET(dialog));
        testsupport::waitUntilDrawn(id, testsupport::kEventWait);
        testsupport::settleForScreenshot(300ms, testsupport::loopMoment);
        looked = testsupport::saveScreenshot(id, "shield-chooser").has_value();
        // Tick the blocked stand-in by its id; the other stays unticked.
        std::vector<GtkWidget*> pending{GTK_WIDGET(dialog)};
        while (!pending.empty()) {
            GtkWidget* widget = pending.back();
            pending.pop_back();
            if (GTK_IS_CHECK_BUTTON(widget)) offered.push_back(gtk_widget_get_name(widget));
            if (GTK_IS_CHECK_BUTTON(widget) && std::string(gtk_widget_get_name(widget)) == "org.example.Blocked")
                gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), TRUE);
            if (GTK_IS_CONTAINER(widget)) {
                GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
                for (GList* child = children; child; child = child->next) pending.push_back(GTK_WIDGET(child->data));
                g_list_free(children);
            }
        }
        gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT)));
        return true;
    };
    using Tick = decltype(tick);
    g_timeout_add(
        100, +[](gpointer data) { return (*static_cast<Tick*>(data))() ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE; }, &tick);
    GtkAppPicker picker([] { return nullptr; }, kPlanner);
    const auto chosen = picker.choose("Add");
    EXPECT_TRUE(looked);
    EXPECT_NE(std::find(offered.begin(), offered.end(), "org.example.Open"), offered.end());
    EXPECT_EQ(std::find(offered.begin(), offered.end(), kPlanner), offered.end());
    ASSERT_TRUE(chosen.has_value());
    ASSERT_EQ(chosen->size(), 1u);
    EXPECT_EQ((*chosen)[0].bundleId, "org.example.Blocked");
    EXPECT_EQ((*chosen)[0].name, "Blocked Stand-in");
}

}  // namespace
}  // namespace talvor
