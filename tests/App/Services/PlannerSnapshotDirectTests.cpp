#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Services/PlannerSnapshot.h"
#include "Shared/SnapshotDecoding.h"
#include "tests/App/Services/SnapshotSpelling.h"

namespace talvor {
namespace {

// Every field the snapshot reads, each with a value other than its default.
const std::string kFull = R"({"signedIn":true,"locked":true,"booting":true,"account":"ada@example.org",
"classes":[{"id":"bio","name":"Biology","color":"#059669"},{"id":"chem","name":"Chemistry","color":"red"}],
"dueToday":2,"next":[{"id":"lab","title":"Lab report: enzymes","dueDate":"2025-03-10T14:00","classId":"bio"}],
"items":[{"id":"lab","title":"Lab report: enzymes","dueDate":"2025-03-10T14:00","classId":"bio"},
{"id":"essay","title":"Essay \"draft\" \u00e9t\u00e9 \ud83d\ude00","dueDate":"2025-03-10T23:59","classId":"chem"},
{"id":"caf\u00e9","title":"Café","dueDate":"2025-03-11","classId":"","extra":[1,{"x":null}]}],
"doneIds":["old","older"],
"timer":{"state":"running","running":true,"secs":1234.5,"total":1500,"endAt":1741617000123,"classId":"bio",
"sessionTitle":"Lab","kind":"focus","ringing":true,"canMore":true,"mine":false,"asgnId":"lab","asgnTitle":"Lab report",
"asgnChoices":[{"id":"lab","title":"Lab report"},{"id":"essay","title":"Essay"}],"music":"rain"},
"presets":[{"mins":25,"label":"Pomodoro"},{"mins":50,"label":"Long"}],"focusMins":-0,
"schedule":[{"date":"2025-03-10","labels":["Day A","Week 3"],"items":[{"kind":"period","s":540,"e":590,
"title":"Chem","color":"red","done":true,"classId":"chem","assignmentId":""}]}],
"notificationsOn":false,
"sessionReminders":[{"id":"r1","at":1741617000000.5,"title":"Study session","body":"Biology \u00b7 45 min"}],
"nextSession":{"id":"s","title":"Read","start":600,"end":660,"minutes":60,"className":"Bio"},
"streak":{"count":3,"best":5,"lastDate":"2025-03-07","hist":{"2025-03-07":1,"2025-03-06":2},"freezeNext":"x"},
"goals":[{"id":"g","title":"Read more"}]})";

// The text with the first `from` replaced by `to`; the test fails when `from` is not there.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

struct Readings {
    bool decoded = false;  // by the tree
    bool direct = false;   // the direct reading answered
};

// Both readings of the text agree byte for byte, and `decode` (which takes the direct reading
// where it answers) gives what the tree gives.
Readings readsAlike(const std::string& text, bool andDecode = true) {
    const std::optional<PlannerSnapshot> tree = decoding::fromJSON<PlannerSnapshot>(text);
    const std::optional<PlannerSnapshot> direct = PlannerSnapshot::decodeDirectly(text);
    if (andDecode) {
        EXPECT_EQ(spelled(PlannerSnapshot::decode(text)), spelled(tree));
    }
    if (direct) {
        EXPECT_EQ(spelled(direct), spelled(tree));
    }
    return {tree.has_value(), direct.has_value()};
}

TEST(PlannerSnapshotDirect, ReadsAsTheTreeOnATableOfTexts) {
    struct Case {
        std::string text;
        bool direct;  // whether the direct reading answers itself
    };
    const Case cases[] = {
        {kFull, true},
        // White space wherever the grammar allows it.
        {" \t\r\n" + replaced(replaced(kFull, ",", " ,\n "), ":", " :\t ") + "\n ", true},
        // Keys in another order, unknown keys of every kind, "__proto__" among them.
        {replaced(kFull, R"({"signedIn":true,)",
                  R"({"__proto__":{"signedIn":false},"x":[[[{}]]],"y":"\u0000\"","z":-1.5e-3,"w":null,"v":true,)"
                  R"("signedIn":true,)"),
         true},
        // Escaped keys are their text.
        {replaced(kFull, R"("dueToday")", R"("due\u0054oday")"), true},
        {replaced(kFull, R"("title":"Lab report: enzymes")", R"("t\u0069tle":"Lab report: enzymes")"), true},
        // Repeated keys: the last one counts, even over one of the wrong type or null.
        {replaced(kFull, R"("signedIn":true)", R"("signedIn":1,"signedIn":true)"), false},
        {replaced(kFull, R"("dueToday":2)", R"("dueToday":2,"dueToday":3)"), false},
        {replaced(kFull, R"("dueToday":2)", R"("dueToday":2,"due\u0054oday":3)"), false},
        {replaced(kFull, R"("items":[)", R"("items":null,"items":[)"), false},
        {replaced(kFull, R"("notificationsOn":false)", R"("notificationsOn":false,"notificationsOn":null)"), false},
        {replaced(kFull, R"("classId":"chem")", R"("classId":"chem","classId":"bio")"), false},
        {replaced(kFull, R"("x":null)", R"("x":null,"x":1)"), true},  // inside an unknown member
        // Non-ASCII keys are left to the tree, which compares them canonically.
        {replaced(kFull, R"("booting")", R"("\u212Aooting")"), false},
        {replaced(kFull, R"("booting")", "\"b\xC3\xB6oting\""), false},
        // Texts: escapes, lone and paired surrogates, ill-formed bytes, raw non-ASCII.
        {replaced(kFull, R"("Read more")", R"("\ud800 \udc00 \ud83d\ude00 \ud83d\u0041 \/\b\f\n\r\t")"), true},
        {replaced(kFull, R"("Read more")", "\"a\xFF\xC3(b\xED\xA0\x80\""), true},
        {replaced(kFull, R"("Read more")", "\"\xE2\x82\xAC \xF0\x9F\x98\x80\""), true},
        {replaced(kFull, R"("Read more")", "\"a\x01\""), false},
        {replaced(kFull, R"("Read more")", R"("\x")"), false},
        {replaced(kFull, R"("Read more")", R"("\u12G4")"), false},
        // Numbers, read as the parser reads them, and whole numbers as the tree's table wants them.
        {replaced(kFull, R"("dueToday":2)", R"("dueToday":1E2)"), true},
        {replaced(kFull, R"("dueToday":2)", R"("dueToday":-0)"), true},
        {replaced(kFull, R"("dueToday":2)", R"("dueToday":2.5)"), false},
        {replaced(kFull, R"("dueToday":2)", R"("dueToday":9223372036854775808)"), false},
        {replaced(kFull, R"("dueToday":2)", R"("dueToday":02)"), false},
        {replaced(kFull, R"("dueToday":2)", R"("dueToday":2.)"), false},
        {replaced(kFull, R"("dueToday":2)", R"("dueToday":"2")"), false},
        {replaced(kFull, R"("focusMins":-0)", R"("focusMins":0.1e-400)"), true},
        {replaced(kFull, R"("focusMins":-0)", R"("focusMins":1e400)"), false},
        {replaced(kFull, R"("focusMins":-0)", R"("focusMins":123456789012345678901234567890)"), true},
        // Missing, null and mistyped fields, required and optional.
        {replaced(kFull, R"("signedIn":true,)", ""), false},
        {replaced(kFull, R"("signedIn":true)", R"("signedIn":null)"), false},
        {replaced(kFull, R"("booting":true)", R"("booting":null)"), true},
        {replaced(kFull, R"("streak":{)", R"("streak":null,"streak2":{)"), true},
        {replaced(kFull, R"("mine":false)", R"("mine":null)"), true},
        {replaced(kFull, R"("locked":true)", R"("locked":"true")"), false},
        {replaced(kFull, R"("doneIds":["old",)", R"("doneIds":[null,)"), false},
        {replaced(kFull, R"("doneIds":["old","older"])", R"("doneIds":[])"), true},
        {replaced(kFull, R"("doneIds":["old","older"])", R"("doneIds":{})"), false},
        {replaced(kFull, R"("classes":[)", R"("classes":[{"id":"c","name":"C"},)"), false},
        {replaced(kFull, R"("streak":{"count":3,)", R"("streak":{"count":3.5,)"), false},
        {replaced(kFull, R"("hist":{)", R"("hist":{"2025-03-05":1,"2025-03-05":2,)"), true},
        {replaced(kFull, R"("timer":{)", R"("timer":{"state":"x","state":null,)"), false},
        // Not JSON, or not a whole snapshot.
        {kFull + ",", false},
        {kFull + "x", false},
        {"\xEF\xBB\xBF" + kFull, false},
        {replaced(kFull, ",\n\"goals\"", ",,\"goals\""), false},
        {replaced(kFull, R"("Read more"}])", R"("Read more"},])"), false},
        {replaced(kFull, R"("x":null)", R"("x":nul)"), false},
        {replaced(kFull, R"("x":null)", R"("x":[1,}])"), false},
        {replaced(kFull, R"("booting":true)", R"("booting":truex)"), false},
        {"", false},
        {"null", false},
        {"[]", false},
        {"{}", false},
        {"\"x\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readsAlike(c.text).direct, c.direct);
    }
    // Nested deeply under an unknown key: the tree judges, at 10,000 levels counted from the top.
    for (std::size_t depth : {60, 70, 9998, 9999, 10'000}) {
        SCOPED_TRACE(depth);
        const std::string deep = std::string(depth, '[') + std::string(depth, ']');
        readsAlike(replaced(kFull, R"("goals":)", "\"x\":" + deep + ",\"goals\":"));
        readsAlike(replaced(kFull, R"("extra":)", "\"x\":" + deep + ",\"extra\":"));
    }
}

// Every prefix of the full snapshot, and every byte of it replaced by each of a few telling
// ones: the readings agree on all of them, and the direct one answers for most that decode.
TEST(PlannerSnapshotDirect, ReadsAsTheTreeOnCutAndChangedTexts) {
    int answered = 0, decoded = 0;
    for (std::size_t size = 0; size <= kFull.size(); ++size) readsAlike(kFull.substr(0, size), false);
    for (std::size_t at = 0; at < kFull.size(); ++at) {
        for (const char byte : std::string_view("\"\\}[,0\xFF")) {
            std::string text = kFull;
            text[at] = byte;
            SCOPED_TRACE(text);
            const Readings readings = readsAlike(text, false);
            answered += readings.direct;
            decoded += readings.decoded;
        }
    }
    EXPECT_GT(answered, decoded * 9 / 10);
}

// The page's own snapshot of many items is read directly, as the tree reads it.
TEST(PlannerSnapshotDirect, ReadsAPageOfManyItems) {
    std::string items;
    for (int i = 0; i < 2000; ++i) {
        if (i) items += ",";
        items += R"({"id":"item-)" + std::to_string(i) + R"(","title":"Problem set )" + std::to_string(i) +
                 (i % 7 == 0 ? R"( \"quoted\" \u00e9")" : R"(")") + R"(,"dueDate":"2025-03-)" +
                 std::to_string(10 + i % 20) + R"(T23:59","classId":"class-)" + std::to_string(i % 8) + R"("})";
    }
    const std::string text = replaced(kFull, R"("items":[)", R"("items":[)" + items + ",");
    EXPECT_TRUE(readsAlike(text).direct);
    EXPECT_EQ(PlannerSnapshot::decodeDirectly(text)->items.size(), 2003u);
}

}  // namespace
}  // namespace talvor
