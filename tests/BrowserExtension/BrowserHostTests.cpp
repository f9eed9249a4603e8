/*
 * Drives the browser extension's host through its message stream and checks its answers, its log
 * and what it asks of the program. The in-process tests go through serve(), which feeds bytes to a
 * BrowserHost over string streams, with a RecordingPlanner behind it as the program, and unframes
 * what comes out. The last test runs the host program itself against a private D-Bus daemon and
 * then against an address with no bus. A message is a four-byte length followed by JSON text, and
 * a refused one gets a log line but no answer.
 */
#include "BrowserExtension/BrowserHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "BrowserExtension/NativeMessages.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONValue.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

namespace talvor {
namespace {

using Lines = std::vector<std::string>;

// The program as the test scripts it, writing down what it was asked.
struct RecordingPlanner final : BrowserExtensions {
    Shield answer{true, {"example.org"}, 1490};
    Lines asked;

    Shield shield(const Caller& caller) override {
        asked.push_back("shield " + caller.browser + " " + std::to_string(caller.browserProcess));
        return answer;
    }
    std::optional<Page> page(const Caller&, const std::string& address) override {
        asked.push_back("page " + address);
        if (address.find("example.org") == std::string::npos) return std::nullopt;
        return Page{"example.org", "data:text/html;base64,QQ=="};
    }
    void tabShown(const Caller&, const std::string& address, const std::string& title) override {
        asked.push_back("tab " + address + " '" + title + "'");
    }
    void gone(const std::string&) override {}
};

std::string framed(const std::string& json) {
    // frame() gives nothing for text over kMaxToBrowser, so the text passed here must stay within
    // that bound.
    return *NativeMessages::frame(json);
}

// A length alone, in the machine's own byte order, so that a test can promise more bytes than it
// sends or go over the bound.
std::string header(std::uint32_t length) {
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &length, 4);
    return bytes;
}

// The answers the host wrote, unframed, in order.
Lines answers(const std::string& written) {
    std::istringstream in(written);
    Lines out;
    for (;;) {
        // A result of another kind ends the loop, as the end of the stream does. An answer over
        // the browser's bound would end it too and then be missing from the list.
        NativeMessages::Received received = NativeMessages::read(in, NativeMessages::kMaxToBrowser);
        if (received.kind != NativeMessages::Received::Kind::message) break;
        out.push_back(received.text);
    }
    return out;
}

struct Served {
    Lines answers, log, asked;
};

Served serve(const std::string& input, RecordingPlanner planner = {}) {
    Served served;
    // The planner is this function's own copy, which the host calls while it serves, so its notes
    // are read after serve() has come back at the end of the input.
    BrowserHost host(planner, {"", "chromium", 4242}, [&](const std::string& line) { served.log.push_back(line); });
    std::istringstream in(input);
    std::ostringstream out;
    host.serve(in, out);
    served.answers = answers(out.str());
    served.asked = planner.asked;
    return served;
}

TEST(BrowserHost, FramingRefusesWhatItCannotReadAndKeepsServing) {
    const std::string shield = framed(R"({"type":"shield","id":1})");
    const std::string shieldAnswer =
        R"({"type":"shield","id":1,"focusing":true,"secondsLeft":1490,"sites":["example.org"]})";
    // The text follows in full. The host has to pass over all 1048577 bytes to find the next
    // length; if it stopped early it would read "xxxx" as a length and lose the good message
    // behind it.
    const std::string tooLong =
        header(NativeMessages::kMaxFromBrowser + 1) + std::string(NativeMessages::kMaxFromBrowser + 1, 'x');
    struct Case {
        const char* name;
        std::string input;
        Lines answers, log;
    };
    // A message that is whole but refused leaves the stream at the next length, so the shield
    // request behind it still gets its answer. One cut short has nothing behind it: 12 bytes of a
    // promised 100, or 2 of the 4 length bytes. In the long type, 39 x and the two bytes of the
    // accented letter make 41, so a cut at 40 would split that letter; the log keeps the 39 and
    // adds an ellipsis.
    const Case cases[] = {
        {"good", shield, {shieldAnswer}, {}},
        {"too long, then good",
         tooLong + shield,
         {shieldAnswer},
         {"refused a message of 1048577 bytes, over the bound of 1048576"}},
        {"as long as the bound",
         framed(std::string(NativeMessages::kMaxFromBrowser, ' ')) + shield,
         {shieldAnswer},
         {"refused a message that is not a JSON object"}},
        {"cut short in its text", header(100) + R"({"type":"shi)", {}, {"refused a message cut short"}},
        {"cut short in its length",
         shield + std::string("\x02\x00", 2),
         {shieldAnswer},
         {"refused a message cut short"}},
        {"not JSON, then good",
         framed("{type: shield}") + shield,
         {shieldAnswer},
         {"refused a message that is not a JSON object"}},
        {"not an object",
         framed("[1,2]") + framed("\"shield\"") + shield,
         {shieldAnswer},
         {"refused a message that is not a JSON object", "refused a message that is not a JSON object"}},
        {"unknown type, then good",
         framed(R"({"type":"launch","id":7})") + shield,
         {shieldAnswer},
         {"refused a message of type \"launch\" or without its members"}},
        // The log quotes a long type's first 40 bytes, cut before a split character.
        {"a long unknown type",
         framed(R"({"type":")" + std::string(39, 'x') + "\u00e9" + std::string(20, 'y') + R"(","id":8})") + shield,
         {shieldAnswer},
         {"refused a message of type \"" + std::string(39, 'x') + "\u2026\" or without its members"}},
        {"a page without its address",
         framed(R"({"type":"page","id":2})") + shield,
         {shieldAnswer},
         {"refused a message of type \"page\" or without its members"}},
        {"two back to back",
         framed(R"({"type":"tab","id":3,"url":"https://www.example.org/a","title":"A \u00e9"})") +
             framed(R"({"type":"page","id":4,"url":"https://www.example.org/a"})"),
         {R"({"type":"tab","id":3})",
          R"({"type":"page","id":4,"site":"example.org","page":"data:text/html;base64,QQ=="})"},
         {}},
        {"nothing", "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Served served = serve(c.input);
        EXPECT_EQ(served.answers, c.answers);
        EXPECT_EQ(served.log, c.log);
    }
}

TEST(BrowserHost, AnswersFromTheProgramForItsBrowser) {
    const Served served = serve(framed(R"({"type":"shield","id":1})") +
                                framed(R"({"type":"page","id":2,"url":"https://myexample.net/"})") +
                                framed(R"({"type":"tab","id":"x","url":"https://a.test/","title":"\ud800 t"})"));
    EXPECT_EQ(served.asked,
              (Lines{"shield chromium 4242", "page https://myexample.net/", "tab https://a.test/ '\uFFFD t'"}));
    // An id that is not a number does not come back.
    EXPECT_EQ(served.answers[1], R"({"type":"page","id":2,"site":null,"page":null})");
    EXPECT_EQ(served.answers[2], R"({"type":"tab"})");
    EXPECT_EQ(served.log, Lines{});
}

// A site list of any size is sent within the browser's bound; the sites that fit come first.
TEST(BrowserHost, AShieldAnswerStaysWithinTheBrowsersBound) {
    RecordingPlanner planner;
    planner.answer.sites.clear();
    // The names alone come to about 2.5 million bytes, and to 2.8 million with quotes and commas,
    // so the list has to be cut.
    for (int i = 0; i < 100'000; ++i) planner.answer.sites.push_back("site-number-" + std::to_string(i) + ".example");
    const Served served = serve(framed(R"({"type":"shield","id":1})"), planner);
    ASSERT_EQ(served.answers.size(), 1u);
    EXPECT_LE(served.answers[0].size(), NativeMessages::kMaxToBrowser);
    const auto answer = morvane::JSONParser::parseOrNothing(served.answers[0]);
    ASSERT_TRUE(answer && answer->objectValue());
    const auto sites = (*answer->objectValue())["sites"];
    ASSERT_TRUE(sites && sites->arrayValue());
    // An empty list would fit the bound too, so a good number must be left. The first name then
    // shows that the cut is made at the end of the list.
    EXPECT_GT(sites->arrayValue()->size(), 1000u);
    EXPECT_EQ(*(*sites->arrayValue())[0].stringValue(), "site-number-0.example");
    EXPECT_FALSE(NativeMessages::frame(std::string(NativeMessages::kMaxToBrowser + 1, ' ')).has_value());
}

// The host on a bus of its own where the program's name could be started: with no program
// running it answers "not focusing" and starts none (the name's service would leave a mark).
TEST(BrowserHost, WithNoProgramRunningItAnswersNotFocusingAndStartsNone) {
    testsupport::TemporaryFolder folder;
    const auto services = folder.path() / "services";
    std::filesystem::create_directories(services);
    const auto mark = folder.path() / "started";
    // D-Bus runs the Exec line when a message to the name is allowed to start its service, so the
    // mark file would appear if the host let that happen. The unnamed stream closes at the end of
    // the statement, which puts the text on disk before the daemon starts.
    std::ofstream(services / "com.talvorplanner.TalvorPlanner.service")
        << "[D-BUS Service]\nName=com.talvorplanner.TalvorPlanner\nExec=/usr/bin/touch " << mark.string() << "\n";
    std::ofstream(folder.path() / "bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><servicedir>"
        << services.string()
        << "</servicedir><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    // --nofork keeps the daemon in this child process, and its address goes to standard output,
    // which is collected in bus.log.
    testsupport::ChildProcess bus(
        {"dbus-daemon", "--config-file=" + (folder.path() / "bus.conf").string(), "--nofork", "--print-address=1"},
        folder.path() / "bus.log");
    std::string address;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            std::ifstream in(folder.path() / "bus.log");
            std::getline(in, address);
            // good() is false when getline stopped at the end of the file instead of at a newline,
            // so an address written only in part is read again.
            return address.starts_with("unix:") && in.good();
        },
        testsupport::kEventWait))
        << testsupport::readFile(folder.path() / "bus.log");

    std::ofstream(folder.path() / "in", std::ios::binary)
        << framed(R"({"type":"shield","id":1})") << framed(R"({"type":"page","id":2,"url":"https://example.org/"})")
        << framed(R"({"type":"tab","id":3,"url":"https://example.org/","title":"E"})");
    for (const std::string& busAddress : {address, std::string("unix:path=/nonexistent/bus")}) {
        SCOPED_TRACE(busAddress);
        // The redirections keep the two outputs apart: stray text in "out" would upset the
        // unframing in answers(). The ">" also empties the file, so the second run is not judged
        // by the answers of the first.
        const auto status = testsupport::runCommand(
            // GLib's debug messages on too: none may reach the browser's messages.
            "G_MESSAGES_DEBUG=all DBUS_SESSION_BUS_ADDRESS='" + busAddress + "' " + testsupport::browserHostProgram() +
            " chrome-extension://enknbklelpagicpdlbbcenlhdcppolbk/ <" + (folder.path() / "in").string() + " >" +
            (folder.path() / "out").string() + " 2>" + (folder.path() / "err").string());
        EXPECT_TRUE(status.has_value()) << testsupport::readFile(folder.path() / "err");
        EXPECT_EQ(answers(testsupport::readFile(folder.path() / "out")),
                  (Lines{R"({"type":"shield","id":1,"focusing":false,"secondsLeft":0,"sites":[]})",
                         R"({"type":"page","id":2,"site":null,"page":null})", R"({"type":"tab","id":3})"}));
    }
    EXPECT_FALSE(std::filesystem::exists(mark));
}

}  // namespace
}  // namespace talvor
