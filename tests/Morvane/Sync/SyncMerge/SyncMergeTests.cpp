/*
 * Runs SyncMerge on small hand-written documents and compares the outcome with expected JSON. Most
 * tests are tables: a row's texts go through parsed, then into merge, agree, fixTicks or
 * baseSeenBy, and textOf turns the result back into compact text, so member order is checked along
 * with the values. Inputs too large or too odd to write as text, such as long activity lists, very
 * deep objects and NaN, are built in code. The tests share only constants and helpers, so they can
 * run in any order.
 */
#include "Morvane/Sync/SyncMerge/SyncMerge.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Morvane/JSON/JSONParser.h"
#include "tests/support/fixtures/JSONPrinting.h"

namespace morvane {
namespace {

// Empty text and "null" are different inputs: the first is a side that does not exist, the second
// a side holding a JSON null. With local empty, a remote of "null" merges to null, while an empty
// remote merges to nothing at all.
std::optional<JSONValue> parsed(std::string_view text) {
    if (text.empty()) return std::nullopt;  // absent
    return JSONParser::parse(text);
}

// "(absent)" is not valid JSON, so it cannot be mistaken for the text of a real value, not even of
// a string, which prints with its quotes.
std::string textOf(const std::optional<JSONValue>& value) {
    return value ? value->description() : "(absent)";
}

// Rows fill these fields by position, and local and remote are not interchangeable, since local
// wins a conflict. A focus row shows what the base is for: from 30 minutes, local went to 50 and
// remote to 45, so the result is 30 + 20 + 15 = 65. Without a base the shared part is unknown, and
// 50 against 45 gives the larger, 50, instead of 95.
struct Case {
    std::string_view name, key, base, local, remote, expected;
};

// Each row: key, base, local, remote (empty text = absent) and the compact text of the result,
// whose member order counts.
const Case kCases[] = {
    {"remote absent keeps local", "notes", R"({"a":1})", R"({"a":2})", "", R"({"a":2})"},
    {"local absent takes remote", "notes", "", "", "null", "null"},
    {"both absent", "notes", "", "", "", "(absent)"},
    {"unchanged local gives remote", "settings", R"({"a":1})", R"({"a":1})", R"({"a":2})", R"({"a":2})"},
    {"unchanged remote gives local", "settings", R"({"a":1})", R"({"a":3})", R"({"a":1})", R"({"a":3})"},
    {"members merge, remote's new ones after local's", "settings", R"({"a":1,"b":1})", R"({"b":2,"a":1,"x":1})",
     R"({"a":5,"b":1,"9":0,"y":2})", R"({"9":0,"b":2,"a":5,"x":1,"y":2})"},
    {"member deleted on one side, untouched on the other", "settings", R"({"a":1,"b":1})", R"({"a":2})",
     R"({"a":1,"b":1,"c":3})", R"({"a":2,"c":3})"},
    {"kinds differ: local wins", "notes", R"({"a":1})", "[1]", R"("x")", "[1]"},
    // Focus log.
    {"focus minutes since the base add up", "focus", R"({"days":{"D":{"m":30}}})", R"({"days":{"D":{"m":50}}})",
     R"({"days":{"D":{"m":45}}})", R"({"days":{"D":{"m":65}}})"},
    {"focus without a base takes the larger", "focus", "", R"({"days":{"D":{"m":50,"c":{"k":50}}}})",
     R"({"days":{"D":{"m":45,"c":{"k":45,"j":5}}}})", R"({"days":{"D":{"m":50,"c":{"k":50,"j":5}}}})"},
    {"focus equal on both sides without a base still merges", "focus", "",
     R"({"days":{"D":{"m":5}},"streak":{"count":1}})", R"({"days":{"D":{"m":5}},"streak":{"count":1}})",
     R"({"days":{"D":{"m":5}},"streak":{"count":1}})"},
    {"zero days and classes dropped, days sorted", "focus", R"({"days":{"B":{"m":10,"c":{"x":10}},"Z":{"m":5}}})",
     R"({"days":{"Z":{"m":0},"B":{"m":10,"c":{"x":10}},"A":{"m":3}}})",
     R"({"days":{"B":{"m":20,"c":{"x":10,"y":10}},"Z":{"m":0}}})",
     R"({"days":{"A":{"m":3},"B":{"m":20,"c":{"x":10,"y":10}}}})"},
    {"focus other members merge as an object", "focus", R"({"days":{},"streak":{"count":1}})",
     R"({"days":{},"streak":{"count":2}})", R"({"days":{},"streak":{"count":3}})",
     R"({"days":{},"streak":{"count":2}})"},
    {"text minutes count as nothing", "focus", "", R"({"days":{"D":{"m":"30"}}})", R"({"days":{"D":{"m":20}}})",
     R"({"days":{"D":{"m":20}}})"},
    // Plan generations.
    {"plan without base: newer generation kept, done carried and ordered", "plan", "",
     R"({"generatedAt":"2024-01-01","sessions":[{"id":"s1","done":true,"dayKey":"2024-01-02","start":600},{"id":"s2","dayKey":"2024-01-03","start":60}]})",
     R"({"generatedAt":"2024-01-05","sessions":[{"id":"n1","dayKey":"2024-01-02","start":540},{"id":"n2","dayKey":"2024-01-02","start":700}]})",
     R"({"generatedAt":"2024-01-05","sessions":[{"id":"n1","dayKey":"2024-01-02","start":540},{"id":"s1","done":true,"dayKey":"2024-01-02","start":600},{"id":"n2","dayKey":"2024-01-02","start":700}]})"},
    {"plan with base, only remote regenerated", "plan", R"({"generatedAt":"g1","sessions":[{"id":"a"}]})",
     R"({"generatedAt":"g1","sessions":[{"id":"a","done":true}]})", R"({"generatedAt":"g2","sessions":[{"id":"b"}]})",
     R"({"generatedAt":"g2","sessions":[{"id":"a","done":true},{"id":"b"}]})"},
    {"plan regenerated on both sides: local kept", "plan", R"({"generatedAt":"g1","sessions":[]})",
     R"({"generatedAt":"g2","sessions":[{"id":"x"}]})", R"({"generatedAt":"g3","sessions":[{"id":"y","done":true}]})",
     R"({"generatedAt":"g2","sessions":[{"id":"y","done":true},{"id":"x"}]})"},
    {"plan done in the base or kept by id is not carried", "plan",
     R"({"generatedAt":"g1","sessions":[{"id":"a","done":true}]})",
     R"({"generatedAt":"g1","sessions":[{"id":"a","done":true},{"id":"b","done":true}]})",
     R"({"generatedAt":"g2","sessions":[{"id":"b"}]})", R"({"generatedAt":"g2","sessions":[{"id":"b"}]})"},
    {"plan generation as number and text differ", "plan", "", R"({"generatedAt":5,"sessions":[]})",
     R"({"generatedAt":"5","sessions":[{"id":"q","done":true}]})",
     R"({"generatedAt":5,"sessions":[{"id":"q","done":true}]})"},
    {"plan same generation merges generically", "plan", R"({"generatedAt":"g","sessions":[{"id":"a"},{"id":"b"}]})",
     R"({"generatedAt":"g","sessions":[{"id":"a","done":true},{"id":"b"}]})",
     R"({"generatedAt":"g","sessions":[{"id":"a"},{"id":"b","done":true}]})",
     R"({"generatedAt":"g","sessions":[{"id":"a","done":true},{"id":"b","done":true}]})"},
    // Calendar events by feed.
    {"calEvents differing only in ids take remote", "calEvents", "", R"([{"id":"l1","feedId":"f","s":1}])",
     R"([{"id":"r1","feedId":"f","s":1}])", R"([{"id":"r1","feedId":"f","s":1}])"},
    {"calEvents base feed lost on one side is dropped", "calEvents",
     R"([{"id":1,"feedId":"f","s":1},{"id":2,"feedId":"g"}])",
     R"([{"id":1,"feedId":"f","s":2},{"id":2,"feedId":"g","t":1}])", R"([{"id":2,"feedId":"g"}])",
     R"([{"id":2,"feedId":"g","t":1}])"},
    {"calEvents conflict without base: local", "calEvents", "",
     R"([{"id":1,"feedId":"f","s":1},{"id":3,"feedId":"h"}])", R"([{"id":2,"feedId":"e"},{"id":1,"feedId":"f","s":9}])",
     R"([{"id":2,"feedId":"e"},{"id":1,"feedId":"f","s":1},{"id":3,"feedId":"h"}])"},
    // Record lists.
    {"records added on both sides stay, remote's before its next", "assignments", R"([{"id":"a"},{"id":"b"}])",
     R"([{"id":"a"},{"id":"b"},{"id":"l"}])", R"([{"id":"r"},{"id":"a"},{"id":"b"}])",
     R"([{"id":"r"},{"id":"a"},{"id":"b"},{"id":"l"}])"},
    {"one-sided reorder survives", "assignments", R"([{"id":"a"},{"id":"b"},{"id":"c"}])",
     R"([{"id":"a","t":1},{"id":"b"},{"id":"c"}])", R"([{"id":"c"},{"id":"a"},{"id":"b"}])",
     R"([{"id":"c"},{"id":"a","t":1},{"id":"b"}])"},
    {"both reordered: local order", "classes", R"([{"id":"a"},{"id":"b"},{"id":"c"}])",
     R"([{"id":"b"},{"id":"a"},{"id":"c","x":1}])", R"([{"id":"c"},{"id":"a"},{"id":"b"}])",
     R"([{"id":"b"},{"id":"a"},{"id":"c","x":1}])"},
    {"deleted and untouched stays deleted; deleted and edited returns", "classes",
     R"([{"id":"a","n":1},{"id":"b","n":1}])", R"([{"id":"b","n":2},{"id":"z"}])", R"([{"id":"a","n":1}])",
     R"([{"id":"b","n":2},{"id":"z"}])"},
    {"duplicate ids keyed #2", "assignments", "", R"([{"id":"x","v":1},{"id":"x","v":2}])",
     R"([{"id":"x","v":1},{"id":"x","v":3}])", R"([{"id":"x","v":1},{"id":"x","v":2}])"},
    {"duplicate ids merge with their counterparts", "assignments", R"([{"id":"x","v":1},{"id":"x","v":2}])",
     R"([{"id":"x","v":1},{"id":"x","v":2,"l":1}])", R"([{"id":"x","v":5},{"id":"x","v":2}])",
     R"([{"id":"x","v":5},{"id":"x","v":2,"l":1}])"},
    {"calFeeds bookkeeping-only edit against a delete stays deleted", "calFeeds",
     R"([{"id":"f","url":"u","lastSync":1},{"id":"g","url":"v"}])",
     R"([{"id":"f","url":"u","lastSync":2,"syncing":true},{"id":"g","url":"w"}])", R"([{"id":"g","url":"v"}])",
     R"([{"id":"g","url":"w"}])"},
    {"calFeeds real edit against a delete returns", "calFeeds", R"([{"id":"f","url":"u"}])",
     R"([{"id":"f","url":"u2"}])", "[]", R"([{"id":"f","url":"u2"}])"},
    {"ids null or empty fall through to endpoint and archivedAt", "pushSubscriptions", "",
     R"([{"id":null,"endpoint":"e1","k":1},{"id":"","archivedAt":5}])",
     R"([{"endpoint":"e1","k":2},{"archivedAt":5,"r":1}])",
     R"([{"id":null,"endpoint":"e1","k":1},{"id":"","archivedAt":5,"r":1}])"},
    {"id 0 and false count", "trash", "", R"([{"id":0,"a":1},{"id":false}])",
     R"([{"id":"0","b":1},{"id":"false","c":1}])", R"([{"id":0,"a":1,"b":1},{"id":false,"c":1}])"},
    {"nested unkeyed list: local", "assignments", R"([{"id":"a","tags":[1,2]}])", R"([{"id":"a","tags":[1,2,3]}])",
     R"([{"id":"a","tags":[0,1,2]}])", R"([{"id":"a","tags":[1,2,3]}])"},
    {"nested keyed list merges", "assignments", R"([{"id":"a","subs":[{"id":1}]}])",
     R"([{"id":"a","subs":[{"id":1},{"id":2}]}])", R"([{"id":"a","subs":[{"id":3},{"id":1}]}])",
     R"([{"id":"a","subs":[{"id":3},{"id":1},{"id":2}]}])"},
    {"non-list key with plain lists: local", "notes", "[1]", "[1,2]", "[0,1]", "[1,2]"},
    {"non-list key with keyed lists merges", "grades", R"([{"id":1}])", R"([{"id":1},{"id":2}])",
     R"([{"id":1},{"id":3}])", R"([{"id":1},{"id":2},{"id":3}])"},
    {"set list items are whole values", "timerPresets", "[25,50]", "[25,50,15]", "[5,25,50]", "[5,25,50,15]"},
    {"set list with identical objects of different key order", "timerPresets", "", R"([{"a":1,"b":2}])",
     R"([{"b":2,"a":1},{"c":3}])", R"([{"a":1,"b":2},{"c":3}])"},
};

// The record rows settle order and content separately. In the one-sided reorder, local edits "a"
// in place while remote moves "c" to the front, so the result takes remote's order c, a, b with
// local's edit inside "a". A delete wins over an untouched record but loses to an edited one. For
// calFeeds a change to lastSync and syncing alone does not count as an edit, so the feed stays
// deleted, while a changed url brings it back.
TEST(SyncMerge, WorkedCases) {
    // The plan rows keep one generation's sessions and carry over the finished ones of the other.
    // Without a base the later generatedAt wins: remote's n1 at 540 and n2 at 700 stay, local's
    // finished s1 at 600 goes between them, and its unfinished s2 is dropped. A session already
    // done in the base, or whose id the kept plan still has, is not carried, so it cannot appear
    // twice.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Comparing text makes member order part of the result. In the row with a member "9", that
        // member comes first because JavaScript lists integer-like names before others; then come
        // local's b, a and x in local's order, and last remote's new y.
        EXPECT_EQ(textOf(SyncMerge::merge(c.key, parsed(c.base), parsed(c.local), parsed(c.remote))), c.expected);
    }
}

// Both sides holding one value is the merge's fast path (and spares the flush a second
// comparison): equal in any member order, never for an absent side, never for "focus", whose
// minutes add up, and never for a NaN, which equals nothing.
TEST(SyncMerge, SidesAgreeOnlyOnOneValue) {
    // Absent and null are kept apart here as well: null agrees with null, but an empty side
    // disagrees with null whichever side it is on. A true answer therefore means that both sides
    // hold a value.
    const struct {
        std::string_view key, local, remote;
        bool agree;
    } rows[] = {
        {"settings", R"({"a":1,"b":[2]})", R"({"b":[2],"a":1})", true},
        {"assignments", R"([{"id":"a1"}])", R"([{"id":"a1"}])", true},
        {"notes", "null", "null", true},
        {"notes", R"({"a":1})", R"({"a":2})", false},
        {"notes", "", "null", false},
        {"notes", "null", "", false},
        {"notes", "", "", false},
        {"focus", R"({"days":{}})", R"({"days":{}})", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.key) + " " + std::string(row.local) + " / " + std::string(row.remote));
        EXPECT_EQ(SyncMerge::agree(row.key, parsed(row.local), parsed(row.remote)), row.agree);
    }
    // NaN has no JSON text, so the value is built in code. It sits inside an array so that the
    // comparison has to reach the elements to find the difference.
    const JSONValue nan(JSONValue::Array{JSONValue(std::numeric_limits<double>::quiet_NaN())});
    EXPECT_FALSE(SyncMerge::agree("notes", nan, nan));
}

// Makes count entries numbered from `from` upwards, whose "t" texts sort in the same order as
// their numbers. The prefix in "what" tells which list an entry came from, so "r550" is entry 550
// of the remote's additions.
JSONValue activity(int from, int count, std::string_view prefix) {
    JSONValue::Array entries;
    for (int i = from; i < from + count; ++i) {
        char stamp[40];
        // A day here has 600 minutes, ten hours of 60, so each number gets its own stamp: 550 is
        // day 1 at 09:10 and 1000 is day 2 at 06:40. The zero padding is what makes text order
        // equal time order. Days stay within the month for numbers below 18,600, and the 24
        // characters fit the buffer with room to spare.
        std::snprintf(stamp, sizeof stamp, "2024-03-%02dT%02d:%02d:00.000Z", 1 + i / 600, (i / 60) % 10, i % 60);
        entries.push_back(JSONObject{{"t", std::string(stamp)}, {"what", std::string(prefix) + std::to_string(i)}});
    }
    return JSONValue(std::move(entries));
}

// Puts a's entries before b's and leaves both inputs as they were, so one base can start both
// sides. Both arguments must hold arrays, as the pointers are used unchecked.
JSONValue::Array joined(const JSONValue& a, const JSONValue& b) {
    JSONValue::Array all = *a.arrayValue();
    all.insert(all.end(), b.arrayValue()->begin(), b.arrayValue()->end());
    return all;
}

// 350 new entries here and 100 there: the newest 400 by "t", in order.
TEST(SyncMerge, ActivityKeepsTheNewest400InTimeOrder) {
    // Together the sides hold 50 + 350 + 100 = 500 different entries, so 100 must go. The oldest
    // are b0 to b49 and then r500 to r549, which leaves r550 to r599 at positions 0 to 49 and
    // l1000 to l1349 at 50 to 399. The numbers of local's additions lie above remote's, so a
    // result that was merely appended and not sorted by time would fail.
    const JSONValue base = activity(0, 50, "b");
    const JSONValue local(joined(base, activity(1000, 350, "l")));
    const JSONValue remote(joined(base, activity(500, 100, "r")));
    const auto merged = SyncMerge::merge("activity", base, local, remote);
    ASSERT_TRUE(merged && merged->arrayValue());
    const auto& list = *merged->arrayValue();
    ASSERT_EQ(list.size(), 400u);
    EXPECT_EQ(*list.front()["what"]->stringValue(), "r550");
    EXPECT_EQ(*list[49]["what"]->stringValue(), "r599");
    EXPECT_EQ(*list[50]["what"]->stringValue(), "l1000");
    EXPECT_EQ(*list.back()["what"]->stringValue(), "l1349");
    // A result equal to one side is neither sorted nor trimmed.
    const JSONValue reversed(JSONValue::Array(local.arrayValue()->rbegin(), local.arrayValue()->rend()));
    // Remote is the unchanged base, so the merge has to hand local back as it stands, here 400
    // entries running from the newest down to the oldest.
    EXPECT_EQ(SyncMerge::merge("activity", base, reversed, base), reversed);
}

// Filled by position like Case, with empty text for an absent plan. The focus field is a log that
// has already been merged, and expected is that log once the ticks are corrected.
struct TickCase {
    std::string_view name, basePlan, localPlan, remotePlan, focus, expected;
};

// Merging adds up what each side logged since the base, so a session ticked on both sides has its
// minutes in the log twice, and one unticked on both sides has them taken off twice. fixTicks
// undoes one of the two. In the first row the remote session's loggedMins of 25 come off day D, 40
// to 15, and off class k, 30 to 5; the base session's minutes of 30 are not used.
TEST(SyncMerge, FixTicksCountsSessionsTickedOnBothSidesOnce) {
    // Further rules the rows fix: a done of 1 counts as ticked. A total stops at 0 and a day left
    // empty disappears, so 30 less 90 removes D and leaves E. For an untick the day and minutes
    // come from the base session, and a missing day is created. Text minutes follow JavaScript's
    // +, so "30" and 5 become "305" and then the number 305. Without loggedOn there is no day to
    // correct, and the log stays as it is.
    const TickCase cases[] = {
        {"ticked on both sides", R"({"sessions":[{"id":"s","minutes":30}]})",
         R"({"sessions":[{"id":"s","done":true}]})",
         R"({"sessions":[{"id":"s","done":true,"loggedOn":"D","loggedMins":25,"classId":"k"}]})",
         R"({"days":{"D":{"m":40,"c":{"k":30}}}})", R"({"days":{"D":{"m":15,"c":{"k":5}}}})"},
        {"never below 0, emptied day removed", "", R"({"sessions":[{"id":"s","done":1}]})",
         R"({"sessions":[{"id":"s","done":true,"loggedOn":"D","minutes":90,"classId":"k"}]})",
         R"({"days":{"D":{"m":30,"c":{"k":30}},"E":{"m":5}}})", R"({"days":{"E":{"m":5}}})"},
        {"unticked on both sides adds the base minutes back",
         R"({"sessions":[{"id":"s","done":true,"loggedOn":"D","loggedMins":20,"classId":"k"}]})",
         R"({"sessions":[{"id":"s"}]})", R"({"sessions":[{"id":"s","done":false}]})", R"({"days":{}})",
         R"({"days":{"D":{"m":20,"c":{"k":20}}}})"},
        {"12.5 rounds to 13", "", R"({"sessions":[{"id":1,"done":true}]})",
         R"({"sessions":[{"id":1,"done":true,"loggedOn":"D","minutes":12.5}]})", R"({"days":{"D":{"m":20}}})",
         R"({"days":{"D":{"m":8}}})"},
        {"-12.5 rounds to -12", R"({"sessions":[{"id":1,"done":true,"loggedOn":"D","minutes":-12.5}]})",
         R"({"sessions":[{"id":1}]})", R"({"sessions":[{"id":1}]})", R"({"days":{"D":{"m":20}}})",
         R"({"days":{"D":{"m":8}}})"},
        {"text minutes concatenate before the number",
         R"({"sessions":[{"id":1,"done":true,"loggedOn":"D","minutes":5}]})", R"({"sessions":[{"id":1}]})",
         R"({"sessions":[{"id":1}]})", R"({"days":{"D":{"m":"30"}}})", R"({"days":{"D":{"m":305}}})"},
        {"no loggedOn on the remote session: nothing", "", R"({"sessions":[{"id":"s","done":true}]})",
         R"({"sessions":[{"id":"s","done":true,"minutes":30}]})", R"({"days":{"D":{"m":30}}})",
         R"({"days":{"D":{"m":30}}})"},
        {"object ids never match", "", R"({"sessions":[{"id":{"a":1},"done":true}]})",
         R"({"sessions":[{"id":{"a":1},"done":true,"loggedOn":"D","minutes":30}]})", R"({"days":{"D":{"m":30}}})",
         R"({"days":{"D":{"m":30}}})"},
        {"focus without days unchanged", "", R"({"sessions":[{"id":1,"done":true}]})",
         R"({"sessions":[{"id":1,"done":true,"loggedOn":"D","minutes":5}]})", R"({"days":[1]})", R"({"days":[1]})"},
    };
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            textOf(SyncMerge::fixTicks(parsed(c.basePlan), parsed(c.localPlan), parsed(c.remotePlan), parsed(c.focus))),
            c.expected);
    }
    // With no log to correct, the result is absent too; an empty log is not made up in its place.
    EXPECT_FALSE(SyncMerge::fixTicks(std::nullopt, std::nullopt, std::nullopt, std::nullopt));
}

// Tries each of 11 values as base, local and remote under seven keys, 7 x 11 x 11 x 11 = 9,317
// merges. An exception would fail the test, and the trace names the combination being tried. The
// merged content is not looked at, only whether there is a result.
TEST(SyncMerge, OddKindsNeverThrow) {
    const char* values[] = {"",
                            "null",
                            "0",
                            "\"x\"",
                            "[]",
                            "{}",
                            "[null,1,\"a\",[],{}]",
                            R"({"days":"x","sessions":5})",
                            R"({"days":{"D":"abc","E":[1],"F":{"m":"x","c":5}}})",
                            R"([{"id":[1]},{"id":{}},{"endpoint":0},{"feedId":{"x":1}}])",
                            R"({"generatedAt":{},"sessions":[null,0,"s",{"id":null,"done":"yes"}]})"};
    // The keys cover the different ways of merging: the focus log, plans, events by feed, record
    // lists, set lists and plain objects. A new way of merging needs its key added here.
    for (std::string_view key : {"focus", "plan", "calEvents", "activity", "assignments", "settings", "timerPresets"}) {
        for (const char* b : values) {
            for (const char* l : values) {
                for (const char* r : values) {
                    SCOPED_TRACE(std::string(key) + " " + b + " | " + l + " | " + r);
                    const auto merged = SyncMerge::merge(key, parsed(b), parsed(l), parsed(r));
                    // A result exists exactly when local or remote does, whatever the base holds.
                    EXPECT_EQ(merged.has_value(), parsed(l).has_value() || parsed(r).has_value());
                }
            }
        }
    }
}

// Wraps from the inside out in a loop, so building the value needs no recursion: two levels around
// X give {"k":{"k":X}}, and zero levels give the leaf itself.
JSONValue nested(int levels, JSONValue leaf) {
    for (int i = 0; i < levels; ++i) leaf = JSONObject{{"k", std::move(leaf)}};
    return leaf;
}

// Two values nested 10,000 levels deep that differ only at the bottom.
TEST(SyncMerge, DeeplyNestedValuesMergeWithoutExhaustingTheStack) {
    constexpr int kLevels = 10'000;
    // There is no base, so neither side can have deleted anything, and the innermost object keeps
    // local's "a" and gains remote's "b". The merge has to go down through all the levels to find
    // that out.
    const auto merged = SyncMerge::merge("settings", std::nullopt, nested(kLevels, JSONObject{{"a", 1}}),
                                         nested(kLevels, JSONObject{{"b", 2}}));
    ASSERT_TRUE(merged);
    // The comparison goes equally deep, so JSONValue's own equality must also cope with 10,000
    // levels.
    EXPECT_EQ(*merged, nested(kLevels, JSONObject{{"a", 1}, {"b", 2}}));
}

// Against a copy whose writer never merged from the base, the merge takes only what that copy
// still holds of the base: what it lacks, at any level, stays as this side's own, while what it
// changed of what it holds still goes over an untouched local value.
TEST(SyncMerge, ABaseTheRemoteNeverSawDeletesNothing) {
    // The seen column is the base after trimming, merged the result of using it. In the stale
    // copy, remote lacks b3, so b3 is cut from the base and then looks like local's own addition,
    // which stays; with the full base it would count as deleted by remote. a1 remains in the base
    // with "x", so remote's "y" still replaces local's untouched "x".
    const struct {
        std::string_view name, key, base, local, remote, seen, merged;
    } cases[] = {
        {"a fresh copy of a record list", "assignments", R"([{"id":"a1"},{"id":"a2"}])", R"([{"id":"a1"},{"id":"a2"}])",
         R"([{"id":"b1"}])", "[]", R"([{"id":"a1"},{"id":"a2"},{"id":"b1"}])"},
        {"a stale copy, one item edited", "assignments", R"([{"id":"a1","t":"x"},{"id":"b3"}])",
         R"([{"id":"a1","t":"x"},{"id":"b3"}])", R"([{"id":"a1","t":"y"}])", R"([{"id":"a1","t":"x"}])",
         R"([{"id":"a1","t":"y"},{"id":"b3"}])"},
        {"this side's own deletion stands", "assignments", R"([{"id":"a1"},{"id":"a2"}])", R"([{"id":"a2"}])",
         R"([{"id":"a1"},{"id":"a2"},{"id":"b1"}])", R"([{"id":"a1"},{"id":"a2"}])", R"([{"id":"a2"},{"id":"b1"}])"},
        {"members, nested", "settings", R"({"a":1,"n":{"x":1,"y":2}})", R"({"a":1,"n":{"x":1,"y":2}})",
         R"({"n":{"x":3}})", R"({"n":{"x":1}})", R"({"a":1,"n":{"x":3,"y":2}})"},
        {"a set list", "activity", R"([{"t":"1"},{"t":"2"}])", R"([{"t":"1"},{"t":"2"}])", R"([{"t":"3"}])", "[]",
         R"([{"t":"1"},{"t":"2"},{"t":"3"}])"},
        {"the focus log counts from no base", "focus", R"({"days":{"d":{"m":30}}})", R"({"days":{"d":{"m":30}}})",
         R"({"days":{"d":{"m":10}}})", "", R"({"days":{"d":{"m":30}}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The base has to be trimmed against the same remote that is merged next. For focus
        // nothing is left of it, so day d takes the larger of 30 and 10; with the base of 30 kept,
        // remote's 10 would have counted as 20 minutes less.
        const std::optional<JSONValue> seen = SyncMerge::baseSeenBy(c.key, parsed(c.base), parsed(c.remote));
        EXPECT_EQ(textOf(seen), textOf(parsed(c.seen)));
        const std::optional<JSONValue> merged = SyncMerge::merge(c.key, seen, parsed(c.local), parsed(c.remote));
        ASSERT_TRUE(merged);
        // For focus only the "days" member is compared; other keys are compared as whole
        // documents.
        if (c.key == "focus") {
            EXPECT_EQ((*merged)["days"]->description(), (*parsed(c.merged))["days"]->description());
        } else {
            EXPECT_EQ(merged->description(), parsed(c.merged)->description());
        }
    }
    // At the bottom "a" is cut because the remote lacks it, while "b" keeps the base's 2 and not
    // the remote's 3: trimming takes away from the base and never copies values from the remote.
    const JSONValue deep = nested(10'000, JSONObject{{"a", 1}, {"b", 2}});
    EXPECT_EQ(SyncMerge::baseSeenBy("settings", deep, nested(10'000, JSONObject{{"b", 3}})),
              nested(10'000, JSONObject{{"b", 2}}));
}

}  // namespace
}  // namespace morvane
