/*
 * Follows a file from the page to the desktop. The page runs a fetch script and answers with a
 * type and base64 text, which is decoded, named from an id and the type's usual extension, written
 * into a private folder and given to the launcher. The tests take the extension registry first,
 * then the whole path, malformed answers, the folder's protection against planted links, and at
 * last the script itself under node. An answer or a folder that fails its check stops the path
 * before anything is written.
 */
#include "App/Web/OpenedFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <vector>

#include "Morvane/Crypto/PlannerCrypto.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/fixtures/RunTask.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"
#include "tests/support/program/AskingView.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeDesktop.h"
#include "tests/support/services/FakeShell.h"

namespace talvor {
namespace {

namespace fs = std::filesystem;
using morvane::JSONValue;
using Strings = std::vector<std::string>;

// Each line is a weight, a type, a pattern and perhaps flags. The last two are malformed, one
// without fields and one whose weight is no number, so text/html stays unknown.
const char* const kGlobs = R"(# test registry
50:text/plain:*.txt
50:text/plain:*.asc
10:text/plain:*,v
55:application/pdf:*.pdf
50:image/jpeg:*.jpeg
50:image/jpeg:*.jpg
60:image/jpeg:*.JPG:cs
40:application/x-odd:*[0-9]
40:application/x-odd:*.odd
bad line
x:text/html:*.html
)";

TEST(MimeExtensions, TheFirstPatternOfTheHighestWeightWins) {
    MimeExtensions registry;
    registry.add(kGlobs);
    EXPECT_EQ(registry.preferred("text/plain"), "txt");
    EXPECT_EQ(registry.preferred("application/pdf"), "pdf");
    // Weight 60 beats the two earlier patterns of weight 50, and the capitals of the pattern are
    // kept.
    EXPECT_EQ(registry.preferred("image/jpeg"), "JPG");
    // "*[0-9]" comes first at the same weight but names no fixed extension, so the next pattern is
    // taken.
    EXPECT_EQ(registry.preferred("application/x-odd"), "odd");
    // Compared exactly: parameters, case and paths name no type of the registry.
    for (const char* unknown : {"text/plain;charset=utf-8", "TEXT/PLAIN", "../x", "text/html", ""})
        EXPECT_EQ(registry.preferred(unknown), std::nullopt) << unknown;
    // The system's registry agrees on plain text.
    EXPECT_EQ(MimeExtensions::fromSystem().preferred("text/plain"), "txt");
}

TEST(MimeExtensions, TheSystemsRegistryWhenAskedIsReadAtTheFirstLookup) {
    testsupport::TemporaryFolder data;
    const char* before = std::getenv("XDG_DATA_HOME");
    // Copied before the variable changes, since setenv may invalidate the pointer that getenv
    // returned.
    const std::optional<std::string> kept = before ? std::optional<std::string>(before) : std::nullopt;
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    const MimeExtensions registry = MimeExtensions::fromSystemWhenAsked();
    // Written after it was made: a registry read at once would not know the type.
    fs::create_directory(data.path() / "mime");
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the lookup reads it.
    std::ofstream(data.path() / "mime" / "globs2") << "50:application/x-talvor-late:*.late\n";
    EXPECT_EQ(registry.preferred("application/x-talvor-late"), "late");
    EXPECT_EQ(registry.preferred("text/plain"), "txt");  // the system's folders too
    // Puts the environment back for later tests in this process, and an unset variable becomes
    // unset again, not empty. The checks above don't return on failure, so this is reached either
    // way.
    if (kept)
        setenv("XDG_DATA_HOME", kept->c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

// A file that can't be opened reads as an empty text, the same as an empty file.
std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Everything needed to open one address. The registry is filled in the constructor's body, after
// files has been made with it, so names end in ".txt" only if files sees that later content.
struct OpenFixture {
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeWebView page{log};
    testsupport::FakeLauncher launcher{log};
    testsupport::TemporaryFolder temporary;
    MimeExtensions registry;
    int ids = 0;
    // The first id is "ABCDEF12-3456" and every later one "0A1B2C3D-0000". The repeat is
    // deliberate: a third open in the same fixture meets a file name that already exists.
    OpenedFiles files{{launcher, registry, [this] { return OpenedFiles::privateFolder(temporary.path() / "run", "/"); },
                       [this] { return std::string(ids++ ? "0A1B2C3D-0000" : "ABCDEF12-3456"); }}};

    OpenFixture() {
        registry.add(kGlobs);
        // The second argument makes the new folder take the permissions of the temporary one.
        fs::create_directory(temporary.path() / "run", temporary.path());
    }
    // The answer is queued before the open starts, because the page's fake replies from that
    // queue. What returns is the calls without the first word of each line: two for a file opened,
    // one when the answer was refused.
    Strings open(const std::string& url, WebView::Result answer) {
        page.answers.push_back(std::move(answer));
        testsupport::runTask(loop, files.open(url, testsupport::askingView(page)));
        Strings out;
        for (const std::string& line : log.take()) out.push_back(line.substr(line.find(' ') + 1));
        return out;
    }
    fs::path folder() const { return temporary.path() / "run" / "Talvor Planner Files"; }
    // The name has to come already percent-encoded, as the folder's own spaces are here.
    std::string url(const std::string& name) const {
        return "file://" + (temporary.path() / "run").string() + "/Talvor%20Planner%20Files/" + name;
    }
};

WebView::Result answer(JSONValue value) {
    return {std::move(value), std::nullopt};
}

TEST(OpenedFiles, TheFetchedBytesLandInThePrivateFolderAndOpen) {
    OpenFixture f;
    // The address travels as an argument beside the script and is not pasted into its text.
    const std::string call = std::string("web.call ") + OpenedFiles::kFetchScript + R"( {"u":"data:text/plain,hi"})";
    // "aGk=" is base64 for "hi", and the name takes just the first six characters of the id.
    EXPECT_EQ(f.open("data:text/plain,hi", answer(JSONValue::Array{"text/plain", "aGk="})),
              (Strings{call, "launcher.open " + f.url("Attachment%20ABCDEF.txt")}));
    EXPECT_EQ(contentOf(f.folder() / "Attachment ABCDEF.txt"), "hi");
    struct stat info {};
    ASSERT_EQ(::stat(f.folder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((f.folder() / "Attachment ABCDEF.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0111, 0u);  // never executable

    // An untyped blob, and a type with parameters: "bin".
    EXPECT_EQ(f.open("blob:x", answer(JSONValue::Array{"", ""})).back(),
              "launcher.open " + f.url("Attachment%200A1B2C.bin"));
    EXPECT_EQ(contentOf(f.folder() / "Attachment 0A1B2C.bin"), "");
    // A name that repeats replaces the earlier file.
    EXPECT_EQ(f.open("blob:y", answer(JSONValue::Array{"text/plain;charset=utf-8", "AAEC"})).size(), 2u);
    EXPECT_EQ(contentOf(f.folder() / "Attachment 0A1B2C.bin"), std::string("\0\1\2", 3));
}

TEST(OpenedFiles, AnswersOfTheWrongShapeWriteNothing) {
    // The first row is the control, which shows that the others fail for their shape and not for
    // the setup. In "aGl=" the last letter stands for 37, binary 100101; its two lowest bits lie
    // past the final byte and have to be zero, as they are in "aGk=", where k is 36.
    const WebView::Result answers[] = {
        answer(JSONValue::Array{"text/plain", "aGk="}),  // the right shape: written and opened
        {std::nullopt, std::string("TypeError: Load failed")},
        {},
        answer(JSONValue("aGk=")),
        answer(JSONValue::Array{"text/plain"}),
        answer(JSONValue::Array{"text/plain", "aGk=", "x"}),
        answer(JSONValue::Array{JSONValue(), "aGk="}),
        answer(JSONValue::Array{"text/plain", 3}),
        answer(JSONValue::Array{"text/plain", "aG k="}),
        answer(JSONValue::Array{"text/plain", "aGk"}),
        answer(JSONValue::Array{"text/plain", "aGk=\n"}),
        answer(JSONValue::Array{"text/plain", "a==="}),
        answer(JSONValue::Array{"text/plain", "aGl="}),  // bits past the last byte
        answer(JSONValue::Array{"text/plain", "aG-_"}),  // the URL-safe alphabet
    };
    for (const auto& each : answers) {
        SCOPED_TRACE(each.value ? each.value->description() : "none");
        // Compares addresses to find the control row, which works because each is a reference into
        // the array and not a copy.
        const bool right = &each == &answers[0];
        OpenFixture f;
        EXPECT_EQ(f.open("blob:x", each).size(), right ? 2u : 1u);
        // A refused answer may leave the folder itself behind, but nothing inside. Existence is
        // asked first because is_empty throws on a path that is not there.
        EXPECT_EQ(fs::exists(f.folder()) && !fs::is_empty(f.folder()), right);
    }
}

TEST(OpenedFiles, ThePrivateFolderIsNeverAnotherOnes) {
    testsupport::TemporaryFolder temporary;
    const fs::path shared = temporary.path();
    // The user's number in the name keeps the folders of several users apart in one shared place.
    const std::string own = "talvor-planner-" + std::to_string(::getuid());
    // No runtime folder: a folder of the user's own in the shared one.
    EXPECT_EQ(OpenedFiles::privateFolder(std::nullopt, shared), shared / own / "Talvor Planner Files");
    // A planted link, a folder others may enter, or a file: none.
    fs::remove_all(shared / own);
    // The target is an ordinary folder, so the link to it is the only reason to refuse.
    fs::create_directory(shared / "planted");
    fs::create_directory_symlink(shared / "planted", shared / own);
    EXPECT_EQ(OpenedFiles::privateFolder(std::nullopt, shared), std::nullopt);
    fs::remove(shared / own);
    // The mode is set separately, since the process's umask would trim it at creation.
    fs::create_directory(shared / own);
    ::chmod((shared / own).c_str(), 0777);
    EXPECT_EQ(OpenedFiles::privateFolder(std::nullopt, shared), std::nullopt);
    // Removing works on an empty folder and throws on a full one, so this also shows that the
    // refused call made nothing inside.
    fs::remove(shared / own);
    std::ofstream(shared / own) << "x";
    EXPECT_EQ(OpenedFiles::privateFolder(std::nullopt, shared), std::nullopt);
    // A planted link in place of the files folder itself.
    fs::create_directory(shared / "run");
    // Here the parent folder is given and only the last step is a link, so that step has to be
    // checked as well.
    fs::create_directory_symlink(shared / "planted", shared / "run" / "Talvor Planner Files");
    EXPECT_EQ(OpenedFiles::privateFolder(shared / "run", shared), std::nullopt);
    // A planted link in place of a file is not written through.
    std::ofstream(shared / "target") << "keep";
    fs::create_symlink(shared / "target", shared / "planted" / "Attachment ABCDEF.txt");
    EXPECT_FALSE(OpenedFiles::writeFile(shared / "planted" / "Attachment ABCDEF.txt", "new"));
    // A false return is not enough: the link's target must also keep its old content.
    EXPECT_EQ(contentOf(shared / "target"), "keep");
}

// Deterministic bytes of every value, for both sides.
std::string bytesOf(std::size_t count) {
    std::string bytes(count, '\0');
    std::uint32_t state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 16);
    }
    return bytes;
}

TEST(OpenedFiles, NodeRunsTheFetchScriptToTheSameBytesLive) {
    if (!testsupport::haveNode()) GTEST_SKIP() << "node is not installed";
    const std::string big = bytesOf(100 * 1024);
    const std::string small = bytesOf(300);
    auto base64 = [](const std::string& bytes) {
        return morvane::PlannerCrypto::base64(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    };
    // Three kinds of source: an address that carries its own text, a large typed blob and a small
    // one without a type. The expected results and names below follow this order.
    const JSONValue cases = JSONValue::Array{
        morvane::JSONObject{{"script", std::string(OpenedFiles::kFetchScript)},
                            {"url", std::string("data:text/plain,Hello%2C%20world")}},
        morvane::JSONObject{{"script", std::string(OpenedFiles::kFetchScript)},
                            {"blob", base64(big)},
                            {"type", std::string("application/pdf")}},
        morvane::JSONObject{{"script", std::string(OpenedFiles::kFetchScript)}, {"blob", base64(small)}},
    };
    testsupport::TemporaryFolder folder;
    std::ofstream(folder.path() / "cases.json", std::ios::binary) << cases.description();
    // Error output is left out of the result here, because the whole of it is parsed as JSON.
    const auto output = testsupport::runCommand("node " + testsupport::toolsDir() + "/fetch_script_check.js " +
                                                (folder.path() / "cases.json").string());
    ASSERT_TRUE(output);
    const JSONValue answers = morvane::JSONParser::parse(*output);
    ASSERT_TRUE(answers.arrayValue());
    ASSERT_EQ(answers.arrayValue()->size(), 3u);
    const OpenedFiles::Fetched expected[] = {{"text/plain", "Hello, world"}, {"application/pdf", big}, {"", small}};
    const char* names[] = {"Attachment ABCDEF.txt", "Attachment ABCDEF.pdf", "Attachment ABCDEF.bin"};
    MimeExtensions registry;
    registry.add(kGlobs);
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeLauncher launcher{log};
    // Used only to make names, so it gets no folder, and the fixed id makes each name begin with
    // "Attachment ABCDEF".
    OpenedFiles files{{launcher, registry, [] { return std::nullopt; }, [] { return std::string("ABCDEF12"); }}};
    for (std::size_t i = 0; i < 3; ++i) {
        // Node's answer goes through the same decoding as a page's, so the script and the decoder
        // are proved to agree on the format.
        const auto fetched = OpenedFiles::decode(answer((*answers.arrayValue())[i]));
        ASSERT_TRUE(fetched) << i;
        EXPECT_EQ(*fetched, expected[i]) << i;
        EXPECT_EQ(files.fileName(fetched->mimeType), names[i]);
    }
}

}  // namespace
}  // namespace talvor
