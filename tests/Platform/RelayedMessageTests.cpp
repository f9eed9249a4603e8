#include "Platform/RelayedMessage.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

namespace talvor {
namespace {

using morvane::JSONValue;

std::string written(const JSONValue& value) {
    std::string text;
    morvane::JSONWriter::write(value, text);
    return text;
}

// What the page's side of the bridge sends, read back, is what JSON.stringify makes of the
// message, key order included: a long text cut out and crossing unquoted as much as a message
// that crosses as JSON (tools/bridge_scripts_check.js --texts, run in node).
TEST(RelayedMessage, ReadsBackWhatThePageSent) {
    const auto lines = testsupport::runCommand("node " + testsupport::toolsDir() + "/bridge_scripts_check.js " +
                                               testsupport::resourcesDir() + " --texts");
    ASSERT_TRUE(lines);
    std::istringstream in(*lines);
    int cut = 0, count = 0;
    for (std::string line; std::getline(in, line); ++count) {
        const JSONValue pair = morvane::JSONParser::parse(line);
        const std::string& json = *(*pair.arrayValue())[0].stringValue();
        const std::string& sent = *(*pair.arrayValue())[1].stringValue();
        const std::size_t first = sent.find('\n');
        if (first != std::string::npos) ++cut;
        std::optional<morvane::JSONObject> head;
        EXPECT_EQ(written(readRelayedMessage(sent, &head)), written(morvane::JSONParser::parse(json)))
            << json.substr(0, 80);
        // A message with a long text is left beside it with 0 in the long text's place.
        ASSERT_EQ(head.has_value(), first != std::string::npos) << json.substr(0, 80);
        if (head) {
            EXPECT_EQ(written(JSONValue(*head)), sent.substr(0, first));
        }
    }
    EXPECT_EQ(count, 11);
    EXPECT_EQ(cut, 5);  // the others: an array, a class's object, toJSON, a lone surrogate, short texts
}

// A long message crosses from the relay as a pair, the text before its long text and that text:
// read apart, it is the message its whole text reads as.
TEST(RelayedMessage, APairReadsAsItsWholeText) {
    const auto lines = testsupport::runCommand("node " + testsupport::toolsDir() + "/bridge_scripts_check.js " +
                                               testsupport::resourcesDir() + " --texts");
    ASSERT_TRUE(lines);
    std::istringstream in(*lines);
    int pairs = 0;
    for (std::string line; std::getline(in, line);) {
        const JSONValue pair = morvane::JSONParser::parse(line);
        const std::string& sent = *(*pair.arrayValue())[1].stringValue();
        const std::size_t first = sent.find('\n');
        if (first == std::string::npos) continue;
        const std::size_t second = sent.find('\n', first + 1);
        ASSERT_NE(second, std::string::npos);
        std::optional<RelayedHead> head = readRelayedHead(sent.substr(0, second + 1));
        ASSERT_TRUE(head) << sent.substr(0, 80);
        EXPECT_EQ(written(withLongText(*std::move(head), sent.substr(second + 1))), written(readRelayedMessage(sent)));
        ++pairs;
    }
    EXPECT_EQ(pairs, 5);
    for (const char* head :
         {"", "{\"a\":0}\n\"a\"", "{\"a\":0}\n\"b\"\n", "{\"a\":0}\n", "[0]\n\"0\"\n", "{\"a\":0}\n1\n"})
        EXPECT_FALSE(readRelayedHead(head)) << head;
}

// A text the page's side never writes (an event the page made itself) reads as none.
TEST(RelayedMessage, AnythingElseIsNone) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "null"},
        {"{\"a\":1", "null"},
        {"{\"a\":0}\n\"a\"", "null"},            // no second line
        {"{\"a\":0}\n\"b\"\ntext", "null"},      // a field the message lacks
        {"[0]\n\"0\"\ntext", "null"},            // not an object
        {"{\"a\":0}\n1\ntext", "null"},          // a name that is not a text
        {"{\"a\":0}\n\"a\n\"\ntext", "null"},    // a name broken by the line
        {"{\n}", "null"},                        // JSON with a line break in it
        {"{\"a\":0}\n\"a\"\n", "{\"a\":\"\"}"},  // an empty text
        {"{\"a\":0,\"b\":2}\n\"a\"\nx\n\"y\"\n\\\xff", "{\"a\":\"x\\n\\\"y\\\"\\n\\\\\xef\xbf\xbd\",\"b\":2}"},
        {std::string("{\"a\":0}\n\"a\"\n\0z", 14), "{\"a\":\"\\u0000z\"}"},
    };
    for (const auto& [text, read] : cases) EXPECT_EQ(written(readRelayedMessage(text)), read) << text;
}

}  // namespace
}  // namespace talvor
