#pragma once

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Morvane/Logic/WebURL/WebURL.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"
#include "tests/support/program/WebFixtureServer.h"

namespace testsupport {

// Every byte but the unreserved ones ("-._~", letters and digits) escaped, for a query's value.
inline constexpr morvane::WebURL::PercentEncodeSet kUnreserved = morvane::WebURL::PercentEncodeSet::keeping("-._~");

// How often `part` stands in `text` (what a program said, say), overlapping runs counted.
inline std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The real program (the display tests' plannerProgram()) on the stub planner page, which a server
// of its own serves and whose calls it tells that server of: the test reads what the program
// said, what the page was asked, and when the page's snapshot was answered. SIGTERM ends it
// when the value goes.
class ProgramOnStub {
public:
    struct Setup {
        // The stub's first state: the changes `stubUpdate` takes, as JSON; none when empty.
        std::string stubState{};
        // More of the page's query, e.g. "chrome" or "timer=running".
        std::string query{};
        // Another site in place of the stub page (one that cannot be reached, say).
        std::optional<std::string> site{};
        // The folder the server serves.
        std::filesystem::path root = fixture("web");
        // The page reads commands from a file the test writes (`command`); the server then
        // serves a copy of the stub's site in the test's folder.
        bool commands = false;
        // The preferences the program finds (defaults.json); none leaves the file as it is.
        std::optional<std::string> defaults = R"({"welcomeSeen": true})";
        // $XDG_DATA_HOME and $XDG_CONFIG_HOME in the test's own folder; else the display's
        // private ones (scripts/with-display), which the test's own process shares.
        bool ownFolders = true;
        // More "NAME=value" entries for the program's environment.
        std::vector<std::string> environment{};
        // Another copy of the program in place of plannerProgram() (one without the programs
        // installed beside it, say).
        std::optional<std::filesystem::path> program{};
        // A command the program runs under, that execs it (another user's `setpriv`, say).
        std::vector<std::string> launcher{};
    };

    ProgramOnStub() : ProgramOnStub(Setup{}) {}
    explicit ProgramOnStub(Setup setup)
        : server(siteOf(setup, folder)),
          ownFolders_(setup.ownFolders),
          program_(setup.program.value_or(plannerProgram())),
          launcher_(setup.launcher) {
        if (!ownFolders_) {
            const char* data = std::getenv("XDG_DATA_HOME");
            const char* configured = std::getenv("XDG_CONFIG_HOME");
            if (!data || !*data || !configured || !*configured)
                throw std::runtime_error(
                    "the display's private XDG folders are not set: run under scripts/with-display");
            displayData_ = data;
            displayConfig_ = configured;
        }
        std::filesystem::create_directories(data());
        std::filesystem::create_directories(preferences().parent_path());
        if (setup.defaults) std::ofstream(preferences()) << *setup.defaults;
        std::string query = setup.query;
        if (setup.commands) query += (query.empty() ? "" : "&") + std::string("commands=commands.json");
        if (!setup.stubState.empty())
            query += (query.empty() ? "" : "&") + std::string("stub=") +
                     morvane::WebURL::percentEncode(setup.stubState, kUnreserved);
        const std::string site = setup.site.value_or(server.url("/planner.html" + (query.empty() ? "" : "?" + query)));
        const auto properties = folder.path() / "properties.json";
        std::ofstream(properties) << R"({"PlannerURL": ")" << site << R"("})";
        environment = {"TALVOR_PLANNER_PROPERTIES=" + properties.string()};
        if (ownFolders_)
            environment.insert(environment.end(),
                               {"XDG_DATA_HOME=" + data().string(), "XDG_CONFIG_HOME=" + config().string()});
        environment.insert(environment.end(), setup.environment.begin(), setup.environment.end());
    }
    ~ProgramOnStub() {
        if (!program) return;
        program->signal(SIGTERM);
        program->wait(kEventWait);
    }
    ProgramOnStub(const ProgramOnStub&) = delete;
    ProgramOnStub& operator=(const ProgramOnStub&) = delete;

    TemporaryFolder folder;
    WebFixtureServer server;
    // The program's environment beside the test's own, for the programs a test starts as the
    // desktop would (a second launch, the share program).
    std::vector<std::string> environment;
    std::optional<ChildProcess> program;

    std::filesystem::path data() const { return ownFolders_ ? folder.path() / "data" : displayData_; }
    std::filesystem::path config() const { return ownFolders_ ? folder.path() / "config" : displayConfig_; }
    std::filesystem::path support() const { return data() / "Talvor Planner"; }
    std::filesystem::path preferences() const { return config() / "talvor-planner" / "defaults.json"; }
    std::filesystem::path output() const { return folder.path() / "program.log"; }

    void start() {
        std::vector<std::string> command = launcher_;
        command.push_back(program_.string());
        program.emplace(command, output(), environment);
    }
    // Asks the program to quit, as the session does: its exit status, or none when it did not
    // end within a generous while.
    std::optional<int> quit() {
        program->signal(SIGTERM);
        const auto status = program->wait(kEventWait);
        program.reset();
        return status;
    }

    // The program's output, then the calls the stub page told the server of.
    std::string log() const {
        std::string text = readFile(output());
        for (const std::string& head : server.heads()) text += head.substr(0, head.find("\r\n")) + "\n";
        return text;
    }
    // Whether the desktop opens talvorplanner: links with the program, as its launch registers it
    // in the program's own folders.
    bool handlesPlannerLinks() const {
        return runCommand("XDG_CONFIG_HOME='" + config().string() + "' XDG_DATA_HOME='" + data().string() +
                          "' xdg-mime query default x-scheme-handler/talvorplanner") ==
               "com.talvorplanner.TalvorPlanner.desktop\n";
    }
    // How many times the stub page told the server of this call (URI-encoded as the page sends
    // it, e.g. "timerSet(10%2C%20%22break%22)").
    std::size_t calls(const std::string& encoded) const { return callsLike("GET /log?" + encoded + " "); }
    bool called(const std::string& encoded) const { return calls(encoded) > 0; }
    // How many calls start with `start` (a whole request line's start, "GET /log?name(") and end
    // with `end` before the protocol.
    std::size_t callsLike(const std::string& start, const std::string& end = "") const {
        const auto heads = server.heads();
        return std::count_if(heads.begin(), heads.end(), [&](const std::string& head) {
            const std::string line = head.substr(0, head.find(" HTTP/") + 1);
            return line.starts_with(start) && line.ends_with(end + " ");
        });
    }
    // How many times the page asked the server for `path` ("/planner.html").
    std::size_t requests(const std::string& path) const {
        const auto asked = server.requests();
        return std::count(asked.begin(), asked.end(), path);
    }
    // How many times the stub page told the server of this event ("snapshot-answered").
    std::size_t events(const std::string& name) const { return callsLike("GET /event?" + name + " "); }
    // How many of the page's snapshots the program has answered.
    std::size_t snapshotsAnswered() const { return events("snapshot-answered"); }

    // The program's main window once it shows, or none.
    std::optional<unsigned long> mainWindow() const {
        std::optional<unsigned long> window;
        waitFor([&] { return (window = findWindow("Talvor Planner")).has_value(); }, kEventWait);
        return window;
    }
    // Whether the main window shows and the stub page's script was asked for.
    bool ready() const {
        return mainWindow().has_value() && waitFor([&] { return requests("/planner-stub.js") > 0; }, kEventWait);
    }
    // Whether the program has answered the page's first snapshot: it holds the page's state.
    bool holdsThePagesState() const {
        return waitFor([&] { return snapshotsAnswered() > 0; }, kEventWait);
    }
    // The stub page's sidebar, which the middle of the main window shows once its screens have
    // left, that is once the program holds the page as loaded. The page tells its first snapshot
    // earlier, while its load goes on.
    static constexpr std::uint32_t kPageSidebar = 0xEEF0FF;
    // The light theme's window background, where the offline screen shows.
    static constexpr std::uint32_t kOfflineScreen = 0xF6F5F4;
    // Whether the main window shows the offline screen: its ground where the page's sidebar would be.
    bool showsTheOfflineScreen() const {
        const std::optional<unsigned long> window = mainWindow();
        return window && waitFor(
                             [&] {
                                 const std::vector<std::uint32_t> middle = pixelRow(*window, 300);
                                 return middle.size() > 100 && middle[100] == kOfflineScreen;
                             },
                             kEventWait);
    }
    // The program, when it starts, reaches the stub page only through the proxy at `host` (a
    // FaultProxy's, which may refuse it).
    void throughProxy(const std::string& host) {
        std::ofstream(folder.path() / "properties.json")
            << R"({"PlannerURL": "http://)" << host << R"(/planner.html"})";
    }
    // Whether the main window shows the stub page: the program has seen its load end.
    bool showsThePage() const {
        const std::optional<unsigned long> window = mainWindow();
        return window && waitFor(
                             [&] {
                                 const std::vector<std::uint32_t> middle = pixelRow(*window, 300);
                                 return middle.size() > 100 && middle[100] == kPageSidebar;
                             },
                             kEventWait);
    }

    // A launch of the program beside this one, with these arguments; its exit status. Its
    // output goes to <folder>/launch-<n>.log.
    std::optional<int> launchWith(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{plannerProgram()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        ChildProcess launch(command, folder.path() / ("launch-" + std::to_string(++launches_) + ".log"), environment);
        return launch.wait(kEventWait);
    }
    std::optional<int> launchWith(const std::string& argument) {
        return launchWith(std::vector<std::string>{argument});
    }
    // The output of the last launch.
    std::string launchLog() const { return readFile(folder.path() / ("launch-" + std::to_string(launches_) + ".log")); }

    // Has the page run a command (with Setup::commands): {"update": {...stubUpdate's changes}},
    // {"music": {...}}, {"settings": {...}, "show": [...]}, as the members of a JSON object
    // without its braces. Whether the page said it ran it; `pass` lets time pass meanwhile
    // (GLib's loop running, say).
    template <class Pass = void (*)()>
    bool command(const std::string& members, Pass pass = aMoment) {
        const auto next = folder.path() / "next.json";
        const std::string seq = std::to_string(++commands_);
        std::ofstream(next) << "{\"seq\": " << seq << ", " << members << "}";
        std::filesystem::rename(next, folder.path() / "site" / "commands.json");
        const auto giveUp = std::chrono::steady_clock::now() + kEventWait;
        while (events("command-ran-" + seq) == 0) {
            if (std::chrono::steady_clock::now() >= giveUp) return false;
            pass();
        }
        return true;
    }

private:
    static std::filesystem::path siteOf(const Setup& setup, const TemporaryFolder& folder) {
        if (!setup.commands) return setup.root;
        const auto site = folder.path() / "site";
        std::filesystem::create_directories(site);
        for (const auto& entry : std::filesystem::directory_iterator(setup.root))
            std::filesystem::create_symlink(entry.path(), site / entry.path().filename());
        return site;
    }

    int commands_ = 0;
    bool ownFolders_;
    std::filesystem::path program_;
    std::vector<std::string> launcher_;
    std::filesystem::path displayData_, displayConfig_;
    int launches_ = 0;
};

}  // namespace testsupport
