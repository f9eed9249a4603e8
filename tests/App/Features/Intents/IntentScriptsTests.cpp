/*
 * Checks that the JavaScript the intents send to the page runs as meant, by taking it from a fake
 * page's log and executing it in node on a stub page. The intents are performed once for each
 * awkward text, and sent() turns the log into scripts with their arguments. Each script is added
 * to a list of cases while its expected effect goes into a parallel list. One node run reads the
 * cases from a JSON file, and its answers are matched to the expectations by position, so the two
 * lists must grow together.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "App/Features/Intents/AssignmentIntents.h"
#include "App/Features/Intents/CompletionIntents.h"
#include "App/Features/Intents/PlannerShortcuts.h"
#include "App/Services/QuickAddPreview.h"
#include "Morvane/JSON/JSONParser.h"
#include "tests/App/Features/Intents/IntentFixture.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

namespace talvor::testing {
namespace {

using morvane::JSONObject;
using morvane::JSONValue;

// The page functions the intents call that the shared stub page does not define.
const char* const kStubs = R"js(
window.setCompleted = function () { record('setCompleted', arguments); };
window.quickAddCreate = function () { record('quickAddCreate', arguments); };
window.cls = function (id) { record('cls', arguments); return { id: id, name: 'Biology', color: '#fff' }; };
window.__plannerGoalDone = function (gid) {
  record('__plannerGoalDone', arguments);
  return { result: 'done', title: 'Read', done: 3, target: 3, weeks: 2 };
};
)js";

// A parser that finds the class c1 in lines holding "bio", none in others, and nothing at all
// in an empty line.
const char* const kParser = R"js(
window.quickAddParse = function (raw) {
  record('quickAddParse', arguments);
  if (raw === '') return null;
  const classId = raw.includes('bio') ? 'c1' : '';
  return { ok: true, title: raw.trim(), classId: classId, dueDate: '2025-03-05', estMinutes: 90, hasDate: true,
           links: [], type: 'assignment' };
};
)js";

// Besides a plain text, these hold what would end or break a JavaScript string literal if put into
// a script unescaped: quotes, a backslash and line ends, with U+2028 and U+2029 among them. The
// empty one covers a missing id and an empty line.
const std::vector<std::string> kTexts = {"plain", "quo\"te's", "back\\slash", "line\nbreak\r", "sep\u2028ar\u2029", ""};

// For an "evaluate" the values are part of the script and args stays empty; for a "call" they
// travel beside the script.
struct Sent {
    std::string kind, script;
    JSONObject args;
};

// The page calls an intent made, from the fake page's log.
std::vector<Sent> sent(std::vector<std::string> lines, const std::vector<JSONObject>& callArgs) {
    std::vector<Sent> out;
    std::size_t call = 0;
    for (const std::string& line : lines) {
        // The entry begins after the first space; later spaces belong to the entry itself.
        const auto space = line.find(' ');
        const std::string what = line.substr(space + 1);
        if (what.rfind("web.evaluate ", 0) == 0) out.push_back({"evaluate", what.substr(13), {}});
        if (what.rfind("web.call ", 0) == 0) {
            // The log does not mark where a script ends and its arguments begin, so the caller
            // gives the arguments in the order of the calls. One call more than it gave throws
            // here.
            const JSONObject args = callArgs.at(call++);
            const std::string tail = " " + JSONValue(args).description();
            // Cuts the 9 characters of "web.call " in front and the arguments behind. Only the
            // tail's length counts, so arguments of another length than the logged ones would cut
            // the script in the wrong place.
            out.push_back({"call", what.substr(9, what.size() - 9 - tail.size()), args});
        }
    }
    return out;
}

TEST(IntentScripts, RunOnTheStubPageAsIntendedLive) {
    if (!testsupport::haveNode()) GTEST_SKIP() << "node is not installed";
    JSONValue::Array cases;
    // Without a timerClassId that value is not compared. Without a check the script must end
    // without an error; with one, judging the error is left to the check.
    struct Expected {
        std::vector<std::string> calls;
        std::optional<JSONValue> timerClassId;
        std::function<void(const JSONValue& answer)> check;
    };
    std::vector<Expected> expected;
    // Writes a call the way the answers list it: call("timerToggle", {}) gives "timerToggle()",
    // and several arguments are joined by ", ".
    const auto call = [](std::string name, JSONValue::Array args) {
        std::string text = name + "(";
        for (std::size_t i = 0; i < args.size(); ++i) text += (i ? ", " : "") + args[i].description();
        return text + ")";
    };
    // The only place that fills cases and expected, one entry each, which keeps their positions
    // equal.
    const auto add = [&](const Sent& s, Expected e) {
        JSONObject c{{"kind", s.kind}, {"script", s.script}, {"setup", std::string(kStubs) + kParser}};
        if (s.kind == "call") c.set("args", JSONValue(s.args));
        cases.emplace_back(std::move(c));
        expected.push_back(std::move(e));
    };

    for (const std::string& id : kTexts) {
        IntentFixture f;
        f.pageReady();
        offerIntents(f.host, f.services);
        PlannerSnapshot snapshot = signedIn();
        snapshot.items = {item(id, "T", "")};
        snapshot.goals = {{id, "G"}};
        f.web.snapshot.set(snapshot);
        f.perform("StartStudySessionIntent",
                  {{"minutes", std::int64_t{45}}, {"klass", IntentEntityValue{"Class", id, "C", {}}}});
        f.perform("MarkAssignmentDoneIntent", {{"assignment", IntentEntityValue{"Assignment", id, "T", {}}}});
        // The parse's answer is set by hand and is the same for each text, even the empty one;
        // what the parse script really gives is tested below as scripts[4].
        f.view->answers = {{JSONValue(R"({"ok":true,"hasClass":true,"title":"x"})"), std::nullopt}};
        f.perform("AddAssignmentIntent", {{"text", id}});
        f.perform("MarkGoalDoneIntent", {{"goal", IntentEntityValue{"Goal", id, "G", {}}}});
        // Two of the entries are calls, the parse first and the goal second, and their arguments
        // stand in that order.
        const auto scripts = sent(f.log.take(), {JSONObject{{"raw", id}}, JSONObject{{"gid", id}}});
        // Three scripts from the study session, one from the assignment, two from the added line
        // and one from the goal; the indexes below rely on this order.
        ASSERT_EQ(scripts.size(), 7u);
        // An empty class id must reach the timer as null, not as an empty text.
        const JSONValue classId = id.empty() ? JSONValue(nullptr) : JSONValue(id);
        add(scripts[0], {{call("timerSet", {45.0, "focus"})}, JSONValue(""), {}});
        add(scripts[1], {{call("timerSaveState", {})}, classId, {}});
        // Expects the class of scripts[0] again and not the one scripts[1] sets, so no case may
        // see the page state another left.
        add(scripts[2], {{call("timerToggle", {})}, JSONValue(""), {}});
        add(scripts[3], {{call("setCompleted", {id, true})}, {}, {}});
        // The parse body (more below); the stub parser finds nothing in an empty line.
        add(scripts[4], {{call("quickAddParse", {id})}, {}, [id](const JSONValue& answer) {
                             EXPECT_EQ(answer["error"].has_value(), id.empty());
                         }});
        add(scripts[5], {{call("quickAddCreate", {id})}, {}, {}});
        add(scripts[6], {{call("__plannerGoalDone", {id})}, {}, [](const JSONValue& answer) {
                             // The page function's object comes back as JSON text, which the app's
                             // own decoder must accept.
                             const auto result = GoalDoneResult::decode(*answer["result"]->stringValue());
                             ASSERT_TRUE(result);
                             EXPECT_EQ(result->sentence(),
                                       "Read: 3 of 3 this week. Done for the week, 2 weeks in a row.");
                         }});
    }
    // The parse body on the stub parser: the class's name filled in from cls, or none found.
    const auto parse = [&](std::string raw, std::vector<std::string> calls,
                           std::function<void(const JSONValue&)> check) {
        add({"call", AddAssignmentIntent::kParseBody, JSONObject{{"raw", raw}}},
            {std::move(calls), {}, std::move(check)});
    };
    // The line reaches the parser with its blanks, and the title comes back trimmed. It holds
    // "bio", so the class is c1 and cls is asked for its name.
    parse("  Essay bio fri ", {call("quickAddParse", {"  Essay bio fri "}), call("cls", {"c1"})},
          [](const JSONValue& answer) {
              const auto preview = QuickAddPreview::decode(*answer["result"]->stringValue());
              ASSERT_TRUE(preview);
              EXPECT_TRUE(preview->ok);
              EXPECT_EQ(preview->hasClass, true);
              EXPECT_EQ(preview->className, QuickAddPreview::Text("Biology"));
              EXPECT_EQ(preview->title, QuickAddPreview::Text("Essay bio fri"));
              EXPECT_EQ(preview->estMinutes, 90.0);
          });
    // With no class found cls must not be called, and the name is an empty text rather than
    // absent.
    parse("Essay", {call("quickAddParse", {"Essay"})}, [](const JSONValue& answer) {
        const auto preview = QuickAddPreview::decode(*answer["result"]->stringValue());
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->hasClass, false);
        EXPECT_EQ(preview->className, QuickAddPreview::Text(""));
    });
    // The stub parser returns null here, and the parse body lets the resulting TypeError through
    // instead of hiding it.
    parse("", {call("quickAddParse", {""})}, [](const JSONValue& answer) {
        ASSERT_TRUE(answer["error"]);
        EXPECT_NE(answer["error"]->stringValue()->find("TypeError"), std::string::npos);
    });

    testsupport::TemporaryFolder folder;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before node opens it.
    std::ofstream(folder.path() / "cases.json", std::ios::binary) << JSONValue(cases).description();
    const auto output = testsupport::runCommand("node " + testsupport::toolsDir() + "/intent_scripts_check.js " +
                                                testsupport::fixturesDir() + "/web/planner-stub.js " +
                                                (folder.path() / "cases.json").string());
    ASSERT_TRUE(output);
    const JSONValue answers = morvane::JSONParser::parse(*output);
    // Stops here on a missing or extra answer, since the loop indexes both lists by the same
    // position.
    ASSERT_EQ(answers.arrayValue()->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(*cases[i]["script"]->stringValue());
        const JSONValue& answer = (*answers.arrayValue())[i];
        const Expected& e = expected[i];
        std::vector<std::string> calls;
        for (const JSONValue& line : *answer["calls"]->arrayValue()) calls.push_back(*line.stringValue());
        // Compares the whole list, so an additional, missing or reordered page call fails too.
        EXPECT_EQ(calls, e.calls);
        if (!e.check) {
            EXPECT_FALSE(answer["error"]) << answer.description();
        }
        if (e.timerClassId) {
            ASSERT_TRUE(answer["timerClassId"]);
            EXPECT_EQ(answer["timerClassId"]->description(), e.timerClassId->description());
        }
        if (e.check) e.check(answer);
    }
}

}  // namespace
}  // namespace talvor::testing
