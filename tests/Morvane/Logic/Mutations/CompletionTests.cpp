/*
 * Checks what completing an assignment, or undoing that, does to the whole planner document: the
 * record itself, its timer minutes, and the streak. One test replays a scenario from a fixture
 * step by step and compares full documents; the others set up small ones in place. setCompleted
 * returns a CompletionNote saying whether timer minutes were taken over, merely logged, or
 * neither, and useTimerTime writes such minutes afterwards. The clock is fixed, so completion
 * times and the local day can be written out in the expected texts.
 */
#include "Morvane/Logic/Mutations/Completion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"
#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/TestContext.h"
#include "tests/support/fixtures/TestData.h"

namespace morvane::PlannerMutations {
// googletest finds this printer by argument-dependent lookup, so it has to sit in the namespace of
// CompletionNote and not in the unnamed one below. Without it, a failed comparison could not show
// the minutes in readable form.
void PrintTo(const CompletionNote& note, std::ostream* out) {
    if (const auto* counted = std::get_if<CompletionNote::CountedFromTimer>(&note.value)) {
        *out << "countedFromTimer(" << counted->minutes << ")";
    } else if (const auto* logged = std::get_if<CompletionNote::TimerLogged>(&note.value)) {
        *out << "timerLogged(" << logged->minutes << ")";
    } else {
        *out << "none";
    }
}
}  // namespace morvane::PlannerMutations

namespace morvane {
namespace {

using PlannerMutations::CompletionNote;

// 20:00 on Wednesday 4 March 2026 in New York.
constexpr double kNow = 1772672400000;

// The whole document as one text: the canonical keys in their order, then any others by name.
std::string documentText(const PlannerData& data) {
    JSONObject document;
    for (std::string_view key : PlannerData::keys) document.set(key, data[key]);
    std::vector<std::string> others;
    for (const auto& [key, value] : data.values) {
        if (!document.contains(key)) others.push_back(key);
    }
    // Sorting makes the text independent of the order in which data.values is walked, so two
    // documents with the same content give the same text.
    std::sort(others.begin(), others.end());
    for (const std::string& key : others) document.set(key, data[key]);
    std::string out;
    JSONWriter::write(JSONValue(std::move(document)), out);
    return out;
}

PlannerData documentFrom(const JSONValue& value) {
    PlannerData data;
    // Whatever a new PlannerData starts with is dropped first, so the result holds the keys of the
    // given object and no others.
    data.values.clear();
    for (const auto& [key, member] : *value.objectValue()) data.set(key, member);
    return data;
}

// The fixture writes a note as an array, the kind first and then the minutes. "none" needs no
// second element and returns before one is read; a kind other than "none" and "countedFromTimer"
// is taken as timerLogged.
CompletionNote noteFrom(const JSONValue& note) {
    const std::string& kind = *note.arrayValue()->front().stringValue();
    if (kind == "none") return CompletionNote::none();
    const double minutes = *(*note.arrayValue())[1].numberValue();
    return kind == "countedFromTimer" ? CompletionNote::countedFromTimer(minutes)
                                      : CompletionNote::timerLogged(minutes);
}

// Completes an assignment whose plan sessions carry timer minutes, undoes it and completes it
// again; after each step the whole document must read as the reviewed text.
TEST(Completion, CompleteUndoCompleteMatchesTheReviewedDocuments) {
    const JSONValue scenario =
        JSONParser::parse(testsupport::readFile(testsupport::fixture("model/completion_scenario.json")));
    testsupport::TestContext context(*scenario["now"]->numberValue(), *scenario["zone"]->stringValue());
    PlannerData data = documentFrom(*scenario["start"]);
    // The starting document must have as many keys as the canonical list. A shorter fixture would
    // stop here and not fail later in a long text comparison.
    ASSERT_EQ(data.values.size(), PlannerData::keys.size());

    for (const JSONValue& step : *scenario["steps"]->arrayValue()) {
        SCOPED_TRACE(*step["step"]->stringValue());
        // The clock moves before the step runs, so the times written by a step are those after its
        // own advance.
        context.advance(*step["advanceMs"]->numberValue());
        const CompletionNote note = PlannerMutations::setCompleted(
            *step["id"]->stringValue(), *step["done"]->boolValue(), data, context, *step["studiedToday"]->boolValue());
        EXPECT_EQ(note, noteFrom(*step["note"]));
        // Both sides pass through documentText, so the order of top-level keys in the fixture does
        // not matter, while the order inside each record does.
        EXPECT_EQ(documentText(data), documentText(documentFrom(*step["document"])));
    }
    EXPECT_EQ(context.idsIssued(), 0);
}

// One run of setCompleted on "a1": the record and plan sessions before it, the direction, the note
// expected back and the exact record text afterwards.
struct CompletionCase {
    const char* name;
    const char* assignment;
    const char* sessions;
    bool done;
    CompletionNote note;
    const char* after;
};

// Only sessions marked done add to the sum: 25 and 20 give 45 when both are done. If the second is
// open, the note reports 25 as logged and the record gets no actualMinutes, since the total is not
// yet final.
TEST(Completion, TimerMinutesAreTakenOverOnlyWhenEverySessionWasTimed) {
    const CompletionCase cases[] = {
        {"both sessions timed", R"({"id":"a1"})",
         R"([{"assignmentId":"a1","done":true,"loggedMins":25},{"assignmentId":"a1","done":true,"loggedMins":20}])",
         true, CompletionNote::countedFromTimer(45),
         R"({"id":"a1","completed":true,"actualMinutes":45,"actualFrom":"timer",)"
         R"("completedAt":"2026-03-05T01:00:00.000Z"})"},
        {"fractional minutes stay as they are", R"({"id":"a1"})",
         R"([{"assignmentId":"a1","done":true,"loggedMins":22.5}])", true, CompletionNote::countedFromTimer(22.5),
         R"({"id":"a1","completed":true,"actualMinutes":22.5,"actualFrom":"timer",)"
         R"("completedAt":"2026-03-05T01:00:00.000Z"})"},
        {"one session still open", R"({"id":"a1"})",
         R"([{"assignmentId":"a1","done":true,"loggedMins":25},{"assignmentId":"a1","done":false,"loggedMins":20}])",
         true, CompletionNote::timerLogged(25),
         R"({"id":"a1","completed":true,"completedAt":"2026-03-05T01:00:00.000Z"})"},
        {"minutes already entered stay", R"({"id":"a1","actualMinutes":30,"actualFrom":"manual"})",
         R"([{"assignmentId":"a1","done":true,"loggedMins":25}])", true, CompletionNote::none(),
         R"({"id":"a1","actualMinutes":30,"actualFrom":"manual","completed":true,)"
         R"("completedAt":"2026-03-05T01:00:00.000Z"})"},
        {"0 or a text is no minutes at all", R"({"id":"a1","actualMinutes":"30"})",
         R"([{"assignmentId":"a1","done":true,"loggedMins":25}])", true, CompletionNote::countedFromTimer(25),
         R"({"id":"a1","actualMinutes":25,"completed":true,"actualFrom":"timer",)"
         R"("completedAt":"2026-03-05T01:00:00.000Z"})"},
        {"a study session never takes timer minutes", R"({"id":"a1","studyFor":"a0"})",
         R"([{"assignmentId":"a1","done":true,"loggedMins":25}])", true, CompletionNote::none(),
         R"({"id":"a1","studyFor":"a0","completed":true,"completedAt":"2026-03-05T01:00:00.000Z"})"},
        {"nothing from the timer", R"({"id":"a1","completed":false})", "[]", true, CompletionNote::none(),
         R"({"id":"a1","completed":true,"completedAt":"2026-03-05T01:00:00.000Z"})"},
        {"an undo withdraws the timer's minutes",
         R"({"id":"a1","actualMinutes":45,"actualFrom":"timer","completed":true})",
         R"([{"assignmentId":"a1","done":true,"loggedMins":45}])", false, CompletionNote::none(),
         R"({"id":"a1","actualMinutes":null,"completed":false,"completedAt":null})"},
        {"an undo keeps minutes entered by hand", R"({"id":"a1","actualMinutes":45,"actualFrom":"manual"})",
         R"([{"assignmentId":"a1","done":true,"loggedMins":45}])", false, CompletionNote::none(),
         R"({"id":"a1","actualMinutes":45,"actualFrom":"manual","completed":false,"completedAt":null})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TestContext context(kNow, "America/New_York");
        PlannerData data;
        data.set("assignments", JSONValue::Array{JSONParser::parse(c.assignment)});
        data.set("plan", JSONObject{{"sessions", JSONParser::parse(c.sessions)}});
        // The expected completedAt is 01:00 UTC on 5 March, the same instant as 20:00 on 4 March
        // in New York.
        EXPECT_EQ(PlannerMutations::setCompleted("a1", c.done, data, context, false), c.note);
        // The text is compared exactly, so key order matters: an actualMinutes already present
        // keeps its place and new keys go to the end. Undoing timer minutes leaves actualMinutes
        // as null but removes actualFrom altogether.
        EXPECT_EQ((*data["assignments"]->arrayValue())[0].description(), c.after);
    }
}

TEST(Completion, AnUnknownAssignmentChangesNothing) {
    const testsupport::TestContext context(kNow, "America/New_York");
    // The id is absent from a list, then present only as a key of an object that is no list, then
    // there is no list at all. The number 1 in the first list must not match the text "1" used
    // below.
    for (const char* assignments : {R"([{"id":"a2"},{"id":1}])", R"({"a1":{"id":"a1"}})", "null"}) {
        SCOPED_TRACE(assignments);
        PlannerData data;
        data.set("assignments", JSONParser::parse(assignments));
        // A focus of the wrong kind must also come through untouched, which shows that an unknown
        // id leaves the streak data alone even with studiedToday set.
        data.set("focus", JSONValue("broken"));
        const PlannerData before = data;
        EXPECT_EQ(PlannerMutations::setCompleted("a1", true, data, context, true), CompletionNote::none());
        EXPECT_EQ(PlannerMutations::setCompleted("1", false, data, context, true), CompletionNote::none());
        PlannerMutations::useTimerTime("a1", 30, data);
        EXPECT_EQ(data, before);
    }
}

TEST(Completion, StudiedTodayCountsTheStreakAlthoughSomethingDueTodayIsOpen) {
    const testsupport::TestContext context(kNow, "America/New_York");
    PlannerData data;
    // Both assignments are due on 4 March, the current day in New York, so completing a1 leaves a2
    // open.
    data.set(
        "assignments",
        JSONParser::parse(R"([{"id":"a1","dueDate":"2026-03-04T10:00"},{"id":"a2","dueDate":"2026-03-04T12:00"}])"));
    PlannerMutations::setCompleted("a1", true, data, context, false);
    // With studiedToday false, the open a2 holds the streak at 0 and lastDate stays empty.
    EXPECT_EQ((*data["focus"])["streak"]->description(), R"({"count":0,"lastDate":""})");
    PlannerMutations::setCompleted("a1", true, data, context, true);
    // The passed flag is enough to count the day although a2 is still open. The date is the local
    // one, 4 March, while in UTC it is already 5 March.
    EXPECT_EQ((*data["focus"])["streak"]->description(), R"({"count":1,"lastDate":"2026-03-04"})");
    // An undo still runs the streak update, which only ever advances it.
    PlannerMutations::setCompleted("a1", false, data, context, false);
    EXPECT_EQ((*data["focus"])["streak"]->description(), R"({"count":1,"lastDate":"2026-03-04"})");
    EXPECT_EQ(data["activity"]->arrayValue()->size(), 2u);
}

TEST(Completion, NotesWithNaNMinutesAreNeverEqual) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The minutes are compared as doubles, and NaN is not equal to itself. The same comparison
    // makes -0.0 equal to 0 below, while notes of different kinds differ even with equal minutes.
    EXPECT_NE(CompletionNote::countedFromTimer(nan), CompletionNote::countedFromTimer(nan));
    EXPECT_NE(CompletionNote::countedFromTimer(5), CompletionNote::timerLogged(5));
    EXPECT_EQ(CompletionNote::timerLogged(-0.0), CompletionNote::timerLogged(0));
    EXPECT_EQ(CompletionNote(), CompletionNote::none());
}

TEST(Completion, UseTimerTimeOverwritesTheActualMinutesAlone) {
    PlannerData data;
    data.set(
        "assignments",
        JSONParser::parse(R"([{"id":"a1","completed":false,"actualFrom":"manual","actualMinutes":10},{"id":"a1"}])"));
    // Only the first record with the id is changed. Its 10 minutes are replaced by 37.5 without
    // rounding, and actualFrom turns from manual to timer, but completed stays false and no
    // completedAt appears.
    PlannerMutations::useTimerTime("a1", 37.5, data);
    EXPECT_EQ(data["assignments"]->description(),
              R"([{"id":"a1","completed":false,"actualFrom":"timer","actualMinutes":37.5},{"id":"a1"}])");
}

}  // namespace
}  // namespace morvane
