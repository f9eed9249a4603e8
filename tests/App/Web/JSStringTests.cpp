/*
 * Checks that jsString turns any bytes into a double-quoted JavaScript literal which evaluates
 * back to the same text. A recorded fixture and a short table pin the exact output, and the live
 * test hands fresh literals to node. Ill-formed input bytes have no text of their own, so
 * comparisons of meaning go through decodeUTF8 first. The recorded and the live test share
 * generatedCases, so both cover the same inputs.
 */
#include "App/Web/JSString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/JSON/Text.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

namespace talvor {
namespace {

using morvane::JSONValue;

struct Case {
    std::string input;    // bytes, not always UTF-8
    std::string literal;  // what node wrote for it
};

// Reads two digits per byte, so "c3a9" gives two bytes. Writing the bound as i + 1 keeps an empty
// text from wrapping below zero and leaves out an odd last digit.
std::string fromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// 10,000 texts of controls, quotes, backslashes, "/", the line separators, astral characters
// and ill-formed bytes, each with the literal node evaluated back to the text.
std::vector<Case> generatedCases() {
    std::vector<Case> cases;
    const JSONValue fixture =
        morvane::JSONParser::parse(testsupport::readFile(testsupport::fixture("web/js_strings.json")));
    for (const JSONValue& entry : *fixture.arrayValue()) {
        const JSONValue& input = (*entry.arrayValue())[0];
        // An input that JSON can hold is a plain string in the fixture; other bytes come as an
        // object with a "hex" member.
        cases.push_back({input.stringValue() ? *input.stringValue() : fromHex(*input["hex"]->stringValue()),
                         *(*entry.arrayValue())[1].stringValue()});
    }
    return cases;
}

TEST(JSString, GeneratedTextsGiveTheLiteralsNodeReadsBack) {
    const std::vector<Case> cases = generatedCases();
    // Without the count, a shortened fixture would pass the loop with little or nothing compared.
    ASSERT_EQ(cases.size(), 10000u);
    for (const Case& c : cases) {
        const std::string literal = jsString(c.input);
        EXPECT_EQ(literal, c.literal) << JSONValue(c.input).description();
        // Every "/" is escaped, and there is one escaped for each "/" of the text.
        std::string unescaped = literal;
        std::size_t escapedSlashes = 0;
        // Each pass removes the first escaped slash left, so "<\/a\/b" counts 2 and leaves "<ab";
        // a slash that survives was not escaped.
        for (std::size_t at; (at = unescaped.find("\\/")) != std::string::npos; ++escapedSlashes)
            unescaped.erase(at, 2);
        EXPECT_EQ(unescaped.find('/'), std::string::npos) << literal;
        const std::string text = morvane::text::decodeUTF8(c.input);
        EXPECT_EQ(escapedSlashes, static_cast<std::size_t>(std::count(text.begin(), text.end(), '/'))) << literal;
    }
}

TEST(JSString, TheLiteralsOfEdgeTexts) {
    // The explicit length 3 keeps the leading zero byte, where a plain C string would end. 0x7f is
    // expected unescaped, and the four ill-formed bytes of the last row give four replacement
    // characters.
    const Case cases[] = {
        {"", R"("")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {"two\nlines\r\n", R"("two\nlines\r\n")"},
        {"/Users/ana/Notes.pdf", R"("\/Users\/ana\/Notes.pdf")"},
        {R"(C:\temp)", R"("C:\\temp")"},
        {"</script><script>", R"("<\/script><script>")"},
        {"é 中 😀", R"("é 中 😀")"},
        {"\"quoted\"", R"("\"quoted\"")"},  // looks like a literal: escaped all the same
        {"a\u2028b\u2029c", R"("a\u2028b\u2029c")"},
        {std::string("\0\x1f\x7f", 3), R"("\u0000\u001f)"
                                       "\x7f"
                                       R"(")"},
        {"\xff\xed\xa0\x80", R"("����")"},
    };
    for (const Case& c : cases) EXPECT_EQ(jsString(c.input), c.literal) << c.literal;
}

TEST(JSString, NodeEvaluatesOurLiteralsToTheTextsLive) {
    if (!testsupport::haveNode()) GTEST_SKIP() << "node is not installed";
    testsupport::TemporaryFolder folder;
    std::ofstream literals(folder.path() / "literals.txt", std::ios::binary);
    JSONValue::Array expected;
    for (const Case& c : generatedCases()) {
        // One literal per line works because line breaks inside a text are escaped.
        literals << jsString(c.input) << '\n';
        expected.emplace_back(morvane::text::decodeUTF8(c.input));
    }
    // Closed before node starts, or buffered literals could be absent from the file it reads.
    literals.close();
    std::ofstream(folder.path() / "expected.json", std::ios::binary) << JSONValue(expected).description();
    // Error output and the exit status join the compared text, so a crash of the script shows in
    // the failure message.
    const auto answer = testsupport::runCommand("node " + testsupport::toolsDir() + "/js_string_check.js " +
                                                (folder.path() / "literals.txt").string() + " " +
                                                (folder.path() / "expected.json").string() + " 2>&1; echo status $?");
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, "ok 10000\nstatus 0\n");
}

}  // namespace
}  // namespace talvor
