#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "App/Features/QuickAdd/QuickAddForm.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/program/StubPageScripts.h"

// The scripts quick add sends, run by node on the stub planner page: each calls exactly the
// functions expected, with the arguments expected.
namespace talvor {
namespace {

using morvane::JSONObject;
using morvane::JSONValue;

TEST(QuickAddPageScripts, RunOnTheStubPageInNode) {
    if (!testsupport::haveNode()) GTEST_SKIP() << "node is not installed";
    JSONValue::Array cases;
    using A = JSONValue::Array;
    auto add = [&](const char* script, JSONObject arguments, JSONValue::Array calls, JSONObject extra = {}) {
        extra.set("kind", JSONValue("call"));
        extra.set("script", JSONValue(script));
        extra.set("arguments", JSONValue(std::move(arguments)));
        extra.set("calls", JSONValue(std::move(calls)));
        cases.emplace_back(std::move(extra));
    };
    const JSONObject essay{{"raw", "Essay #high"}, {"pick", "c1"}};
    const std::string parsedEssay =
        R"({"ok":true,"title":"Essay","priority":"high","type":"assignment","hasDate":false,"links":[],)"
        R"("classId":"c1","classSource":"pick","className":"English","hasClass":true,"repeatLabel":null,"linkCount":0})";
    // The parse with the page's pick, which is restored afterwards.
    add(QuickAddScripts::kParse, essay, {A{"quickAddParse", "Essay #high"}, A{"qaApplyClassPick", "c1", "Essay #high"}},
        JSONObject{{"result", JSONValue(parsedEssay)}, {"check", "window._qaClassPick"}, {"checkValue", ""}});
    ASSERT_TRUE(QuickAddPreview::decode(parsedEssay));
    // Without qaApplyClassPick: the parse alone, with the repeat's label and the links counted.
    add(QuickAddScripts::kParse, JSONObject{{"raw", "Quiz every Friday https://a.example/x"}, {"pick", ""}},
        {A{"quickAddParse", "Quiz every Friday https://a.example/x"}},
        JSONObject{
            {"setup", "delete window.qaApplyClassPick;"},
            {"result", R"({"ok":true,"title":"Quiz","priority":"none","type":"assignment","hasDate":false,)"
                       R"("links":["https://a.example/x"],"repeat":"Friday","classId":"c1","classSource":"fallback",)"
                       R"("className":"English","hasClass":true,"repeatLabel":"every Friday","linkCount":1})"}});
    // A throwing pick leaves the page's pick as it was.
    add(QuickAddScripts::kParse, essay, {A{"quickAddParse", "Essay #high"}},
        JSONObject{
            {"setup", "window._qaClassPick = 'old'; window.qaApplyClassPick = function () { throw new Error('x'); };"},
            {"throws", true},
            {"check", "window._qaClassPick"},
            {"checkValue", "old"}});
    // A blank line parses to null: the script fails, so there is no preview.
    add(QuickAddScripts::kParse, JSONObject{{"raw", "  "}, {"pick", ""}},
        {A{"quickAddParse", "  "}, A{"qaApplyClassPick", JSONValue(), "  "}}, JSONObject{{"throws", true}});

    // The add: the pick set on the page only when there is one and the page has the global.
    add(QuickAddScripts::kAdd, essay, {A{"__plannerQuickAdd", "Essay #high"}},
        JSONObject{{"result", "a1"}, {"check", "window._qaClassPick"}, {"checkValue", "c1"}});
    add(QuickAddScripts::kAdd, JSONObject{{"raw", "Essay"}, {"pick", ""}}, {A{"__plannerQuickAdd", "Essay"}},
        JSONObject{{"check", "window._qaClassPick"}, {"checkValue", ""}});
    add(QuickAddScripts::kAdd, essay, {A{"__plannerQuickAdd", "Essay #high"}},
        JSONObject{
            {"setup", "delete window._qaClassPick;"}, {"check", "typeof _qaClassPick"}, {"checkValue", "undefined"}});
    add(QuickAddScripts::kAttachFile,
        JSONObject{{"id", "a1"}, {"name", "a.pdf"}, {"type", "application/pdf"}, {"b64", "eHh4"}},
        {A{"__plannerAttachFile", "a1", "a.pdf", "application/pdf", "eHh4"}});
    add(QuickAddScripts::kAttachLink, JSONObject{{"id", "a1"}, {"url", "https://example.org/a"}, {"label", ""}},
        {A{"__plannerAttachLink", "a1", "https://example.org/a", ""}});

    const std::size_t count = cases.size();
    EXPECT_EQ(testsupport::checkOnStubPage(JSONValue(std::move(cases))), testsupport::stubPagePassed(count));
}

}  // namespace
}  // namespace talvor
