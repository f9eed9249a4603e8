/*
 * Checks the two ends of a share that need no running controller: building the planner's add URL
 * from text, file and link, and parsing a command line into attachments. The URL is compared with
 * stored answers and, where node is installed, with what node reads from it live. The command-line
 * test follows a parsed line on into the input items made from it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Morvane/JSON/JSONParser.h"
#include "ShareExtension/CommandLine.h"
#include "ShareExtension/ShareViewController.h"
#include "tests/ShareExtension/ShareTestSupport.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

namespace talvor::sharetesting {
namespace {

using morvane::JSONValue;

// JSON null means a share without a file. Anything else has to be a string for the dereference to
// hold.
std::optional<fs::path> optionalPath(const JSONValue& value) {
    if (value.isNull()) return std::nullopt;
    return fs::path(*value.stringValue());
}
std::optional<std::string> optionalText(const JSONValue& value) {
    if (value.isNull()) return std::nullopt;
    return *value.stringValue();
}

// Node built each URL by the same rule and read every item back with decodeURIComponent
// (tools/share_url_oracle.js); ours must be the same text, and read the same.
TEST(ShareURL, AsNodeBuildsAndReadsIt) {
    const JSONValue cases =
        morvane::JSONParser::parse(testsupport::readFile(testsupport::fixture("share/add_urls.json")));
    for (const JSONValue& c : *cases.arrayValue()) {
        SCOPED_TRACE(c["url"]->description());
        const std::string url =
            ShareViewController::addURL(*c["text"]->stringValue(), optionalPath(*c["file"]), optionalText(*c["link"]));
        EXPECT_EQ(url, *c["url"]->stringValue());
        // items is a list of [name, value] pairs. Comparing them in order also tests queryOf
        // itself, on which other share tests rely.
        Query expected;
        for (const JSONValue& item : *c["items"]->arrayValue())
            expected.emplace_back(*item.arrayValue()->at(0).stringValue(), *item.arrayValue()->at(1).stringValue());
        EXPECT_EQ(queryOf(url), expected);
    }
}

TEST(ShareURL, NodeReadsOurItemsBackLive) {
    if (!testsupport::haveNode()) GTEST_SKIP() << "node is not installed";
    // The URL goes to the shell between single quotes, so these values contain none. The % in the
    // file name has to be escaped itself, or it would read as the start of an escape.
    const std::string url = ShareViewController::addURL("Essay &=+#\n \u00e9", fs::path("/i/100%.pdf"),
                                                        std::string("https://e.org/?a=b&c"));
    const auto answer =
        testsupport::runCommand("node " + testsupport::toolsDir() + "/share_url_oracle.js '" + url + "'");
    ASSERT_TRUE(answer);
    EXPECT_EQ(morvane::JSONParser::parse(*answer).description(),
              R"([[["text","Essay &=+#\n é"],["file","/i/100%.pdf"],["url","https://e.org/?a=b&c"],)"
              R"(["label","Essay &=+#\n é"]]])");
}

TEST(ShareURL, CutsKeepCharactersWhole) {
    // Four people joined by U+200D: seven code points and 25 bytes, yet one character to a reader.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
    const std::string text = std::string(299, 'x') + family + "tail";
    const Query query = queryOf(ShareViewController::addURL(text, std::nullopt, std::string("https://e.org/")));
    ASSERT_EQ(query.size(), 3u);
    // The cut falls after 300 characters: 299 x's and the family as one, so tail goes. Counting
    // code points or bytes would split the family. The label is the same text cut at 120.
    EXPECT_EQ(query[0].second, std::string(299, 'x') + family);
    EXPECT_EQ(query[2].second, std::string(120, 'x'));
    // Ill-formed bytes are read as U+FFFD; a path's bytes go as they are.
    const Query odd = queryOf(ShareViewController::addURL("a\xFF", fs::path("/x/\xFF.pdf"), std::nullopt));
    EXPECT_EQ(odd, (Query{{"text", "a\uFFFD"}, {"file", "/x/\xFF.pdf"}}));
}

TEST(ShareCommandLine, OneItemWithOneProviderPerArgument) {
    // The -- ends the options, so -odd is a file. Bare names are resolved against the given
    // folder, a file: URL is a file attachment, and https and mailto are links.
    const auto line = ShareCommandLine::parse(
        {"--text", "T", "--title", "X", "a.pdf", "https://e.org/x", "file:///x/b.png", "mailto:q@e.org", "--", "-odd"},
        "/home/u/Documents");
    ASSERT_EQ(line.action, ShareCommandLine::Action::share);
    EXPECT_EQ(line.text, "T");
    EXPECT_EQ(line.title, "X");
    std::vector<std::pair<std::string, std::string>> attachments;
    for (const auto& a : line.attachments) attachments.emplace_back(a.type, a.url);
    EXPECT_EQ(attachments, (std::vector<std::pair<std::string, std::string>>{
                               {"public.file-url", "file:///home/u/Documents/a.pdf"},
                               {"public.url", "https://e.org/x"},
                               {"public.file-url", "file:///x/b.png"},
                               {"public.url", "mailto:q@e.org"},
                               {"public.file-url", "file:///home/u/Documents/-odd"},
                           }));
    const CommandLineShare request(line);
    ASSERT_EQ(request.inputItems().size(), 1u);
    EXPECT_EQ(request.inputItems()[0].attachments.size(), 5u);
    // A file URL also conforms to public.url, but a link does not conform to public.file-url, so
    // asking for public.url alone does not tell the two apart.
    EXPECT_TRUE(request.inputItems()[0].attachments[0]->hasItemConformingTo("public.url"));
    EXPECT_FALSE(request.inputItems()[0].attachments[1]->hasItemConformingTo("public.file-url"));

    EXPECT_TRUE(CommandLineShare(ShareCommandLine::parse({}, "/")).inputItems().empty());
    // A value that is given but empty is kept as an empty string; --text with nothing after it is
    // a usage error.
    EXPECT_EQ(ShareCommandLine::parse({"--text", ""}, "/").text, "");
    EXPECT_EQ(ShareCommandLine::parse({"--text", "a\xFF"}, "/").text, "a\uFFFD");
    EXPECT_EQ(ShareCommandLine::parse({"--bogus"}, "/").action, ShareCommandLine::Action::usageError);
    EXPECT_EQ(ShareCommandLine::parse({"--text"}, "/").action, ShareCommandLine::Action::usageError);
    EXPECT_EQ(ShareCommandLine::parse({"--help"}, "/").action, ShareCommandLine::Action::help);
    EXPECT_EQ(ShareCommandLine::parse({"--version"}, "/").action, ShareCommandLine::Action::version);
    // The dots are resolved in the path's text: /a/b with ../x/./y.pdf gives /a/x/y.pdf.
    EXPECT_EQ(ShareCommandLine::parse({"../x/./y.pdf"}, "/a/b").attachments.at(0).url, "file:///a/x/y.pdf");
}

}  // namespace
}  // namespace talvor::sharetesting
