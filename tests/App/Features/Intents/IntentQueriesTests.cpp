/*
 * Checks how classes, assignments and goals are looked up in the planner's snapshot, how they are
 * displayed, and the exact wording of the errors. A test publishes a snapshot, passes a query to
 * ask(), which runs it on the virtual clock, and compares the ids that come back or the failure.
 * The display and error tests convert values directly and run no query.
 */
#include "App/Features/Intents/IntentEntities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unicode/normlzr.h>

#include "App/Features/Intents/IntentError.h"
#include "tests/App/Features/Intents/IntentFixture.h"

namespace talvor::testing {
namespace {

const std::string kNotReady = "Talvor Planner isn\u2019t signed in yet. Open it and sign in first.";

// Keeps order and duplicates, so a comparison of ids also checks how a query sorts and whether it
// repeats an entity.
template <class Entity>
std::vector<std::string> idsOf(const std::vector<Entity>& entities) {
    std::vector<std::string> out;
    for (const auto& entity : entities) out.push_back(entity.id);
    return out;
}

// How long a query took, and its ids or its failure.
struct Answer {
    // Milliseconds of virtual time, so a wait of twenty seconds costs the test no real time.
    std::int64_t took = 0;
    std::optional<std::vector<std::string>> ids;
    std::optional<std::string> error;
};

template <class Entity>
Answer ask(IntentFixture& f, morvane::Task<std::vector<Entity>> query) {
    // Read before settle(), which moves the clock forward. A second query on the same fixture is
    // thus timed from its own start, not from the fixture's.
    const std::int64_t began = f.loop.now().count();
    auto settled = f.settle(std::move(query));
    Answer answer{settled.at - began, std::nullopt, settled.error};
    // The ids are set only on success: an empty list means the query found nothing, while no list
    // means it failed.
    if (settled.value) answer.ids = idsOf(*settled.value);
    return answer;
}

TEST(IntentQueries, WaitUpToTwentySecondsThenAnswerFromTheSnapshotOrFailNotReady) {
    struct Case {
        const char* name;
        std::optional<PlannerSnapshot> snapshot;
        bool pageLoaded;
        std::int64_t took;
        bool answers;
    };
    // Each variant starts from signedIn() and changes a single field, so a failing case points to
    // one cause.
    PlannerSnapshot locked = signedIn();
    locked.locked = true;
    PlannerSnapshot signedOut = signedIn();
    signedOut.signedIn = false;
    PlannerSnapshot booting = signedIn();
    booting.booting = true;
    // Two kinds of case use up the wait and still answer: a signed-in snapshot that is booting,
    // and one whose page never loaded. Only a missing, locked or signed-out planner fails.
    const Case cases[] = {
        {"no snapshot", std::nullopt, true, 20'000, false},
        {"signed in but locked", locked, true, 20'000, false},
        {"signed out", signedOut, true, 20'000, false},
        {"booting: the full wait, then its answer", booting, true, 20'000, true},
        {"ready", signedIn(), true, 0, true},
        {"the page never loaded: the snapshot still answers", signedIn(), false, 20'000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntentFixture f;
        if (c.pageLoaded) f.pageReady();
        // Without a snapshot nothing is set, and the controller stays as it is after the page has
        // loaded.
        if (c.snapshot) {
            PlannerSnapshot snapshot = *c.snapshot;
            snapshot.classes = {{"c1", "Biology", "#fff"}};
            snapshot.goals = {{"g1", "Read"}};
            f.web.snapshot.set(snapshot);
        }
        const auto suggested = ask(f, ClassQuery::suggestedEntities(f.services));
        // A request for no ids goes through the same wait and the same failure as a full one. In a
        // waiting case it starts at 20,000 and ends at 40,000 on the clock, so it too takes
        // 20,000.
        const auto none = ask(f, GoalQuery::entitiesFor(f.services, {}));
        for (const auto* answer : {&suggested, &none}) {
            EXPECT_EQ(answer->took, c.took);
            if (!c.answers) {
                EXPECT_EQ(answer->error, kNotReady);
            }
        }
        if (c.answers) {
            EXPECT_EQ(suggested.ids, std::vector<std::string>{"c1"});
            EXPECT_EQ(none.ids, std::vector<std::string>{});
        }
        EXPECT_TRUE(f.log.take().empty());  // queries never call the page
    }
}

TEST(IntentQueries, IdentifiersResolveInSnapshotOrderAndByCanonicalEquivalence) {
    IntentFixture f;
    f.pageReady();
    PlannerSnapshot snapshot = signedIn();
    snapshot.items = {item("a", "A", ""), item("caf\u00E9", "Caf\u00E9", ""), item("b", "B", ""), item("b", "B2", "")};
    snapshot.goals = {{"g1", "Run"}, {"g2", "Read"}};
    f.web.snapshot.set(snapshot);
    // The result follows the snapshot, not the request: a comes before b, asking for a twice gives
    // it once, both items that share the id b are returned, and the unknown id is left out without
    // an error.
    EXPECT_EQ(ask(f, AssignmentQuery::entitiesFor(f.services, {"b", "a", "gone", "a"})).ids,
              (std::vector<std::string>{"a", "b", "b"}));
    // The request spells the last letter as e plus a combining accent, the snapshot as one
    // character. They match, and the id returned has the snapshot's spelling.
    EXPECT_EQ(ask(f, AssignmentQuery::entitiesFor(f.services, {"cafe\u0301"})).ids,
              std::vector<std::string>{"caf\u00E9"});
    EXPECT_EQ(ask(f, GoalQuery::entitiesFor(f.services, {"g2", "g1"})).ids, (std::vector<std::string>{"g1", "g2"}));
}

TEST(IntentQueries, SearchIgnoresCaseInTheLocaleAndReadsOnlyNamesAndTitles) {
    IntentFixture f;
    f.pageReady();
    PlannerSnapshot snapshot = signedIn();
    snapshot.classes = {{"c1", "Bio", "#6366F1"}, {"c2", "Chemistry", "#ABCDEF"}, {"c3", "Biology", "#000000"}};
    snapshot.items = {item("a", "Lab Report", ""), item("b", "Essay", "")};
    snapshot.goals = {{"g1", "R\u00E9sum\u00E9"}};
    f.web.snapshot.set(snapshot);
    struct Case {
        const char* search;
        std::vector<std::string> classes;
    };
    // BIO finds two names in snapshot order, and emis shows that a match may start inside a word.
    // 6366 occurs only in a colour, an empty search finds nothing, and leading spaces are not
    // trimmed away.
    const Case cases[] = {
        {"BIO", {"c1", "c3"}}, {"6366", {}}, {"", {}}, {"  bio", {}}, {"emis", {"c2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(ask(f, ClassQuery::entitiesMatching(f.services, c.search)).ids, c.classes);
    }
    EXPECT_EQ(ask(f, AssignmentQuery::entitiesMatching(f.services, "report")).ids, std::vector<std::string>{"a"});
    // Accents count although case does not: RESUME misses the accented title, while the upper-case
    // form with its accent finds it.
    EXPECT_EQ(ask(f, GoalQuery::entitiesMatching(f.services, "RESUME")).ids, std::vector<std::string>{});
    EXPECT_EQ(ask(f, GoalQuery::entitiesMatching(f.services, "R\u00C9SUM")).ids, std::vector<std::string>{"g1"});
}

TEST(IntentQueries, SuggestedAssignmentsAreTheTwentyDueFirstUndatedLastTiesStable) {
    IntentFixture f;
    f.pageReady();
    PlannerSnapshot snapshot = signedIn();
    // 25 items: 5 undated first in the snapshot, then 20 dated in reverse, two of them at one instant.
    for (int n = 0; n < 5; ++n) snapshot.items.push_back(item("u" + std::to_string(n), "U", n == 0 ? "soon" : ""));
    for (int n = 19; n >= 0; --n) {
        char due[32];
        // n = 0 is given day 1, the same instant as n = 1. The loop counts down, so d1 enters the
        // snapshot before d0.
        std::snprintf(due, sizeof due, "2025-03-%02dT10:00:00Z", n == 0 ? 1 : n);  // d0 and d1 tie
        snapshot.items.push_back(item("d" + std::to_string(n), "D", due));
    }
    f.web.snapshot.set(snapshot);
    const auto answer = ask(f, AssignmentQuery::suggestedEntities(f.services));
    // Stops the test here if the query failed, because the ids are dereferenced below.
    ASSERT_TRUE(answer.ids);
    // The twenty dated items fill the limit by themselves, so none of the undated ones appears.
    std::vector<std::string> expected = {"d1", "d0"};  // d1 comes first in the snapshot
    for (int n = 2; n < 20; ++n) expected.push_back("d" + std::to_string(n));
    EXPECT_EQ(*answer.ids, expected);

    snapshot.items.erase(snapshot.items.begin() + 10, snapshot.items.end());  // u0-u4, d19-d15
    f.web.snapshot.set(snapshot);
    // With ten items left, fewer than the limit, all come back: the dated ones by date and then
    // the undated ones in snapshot order.
    EXPECT_EQ(ask(f, AssignmentQuery::suggestedEntities(f.services)).ids,
              (std::vector<std::string>{"d15", "d16", "d17", "d18", "d19", "u0", "u1", "u2", "u3", "u4"}));
}

TEST(IntentEntities, DisplaysAndTheAssignmentSubtitle) {
    IntentFixture f;
    PlannerSnapshot snapshot = signedIn();
    snapshot.classes = {{"c1", "Biology", "#fff"}, {"c0", "", "#fff"}};
    struct Case {
        PlannerSnapshot::Item item;
        std::string subtitle;
    };
    // The day is the one in New York: 04:30 UTC on March 5 is 23:30 on March 4 there. A date
    // without a time keeps its own day. An unreadable date or an unknown class is left out
    // together with the separator.
    const Case cases[] = {
        {item("a", "Lab", "2025-03-04T23:30:00-05:00", "c1"), "Biology \u00B7 Due Tue, Mar 4"},
        {item("b", "Lab", "someday", "c1"), "Biology"},
        {item("c", "Lab", "2025-03-05", "nope"), "Due Wed, Mar 5"},
        {item("d", "Lab", "", "nope"), ""},
        {item("e", "Lab", "2025-03-05T04:30:00Z", "c0"), " \u00B7 Due Tue, Mar 4"},  // an empty class name counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.id);
        const auto entity = AssignmentEntity::from(snapshot, c.item, f.services.calendar);
        EXPECT_EQ(entity.display(f.services.calendar), (IntentEntityValue{"Assignment", c.item.id, "Lab", c.subtitle}));
    }
    // A class has no subtitle at all, which differs from the empty string that an assignment
    // without class or date shows.
    EXPECT_EQ(ClassEntity::from(snapshot.classes[0]).display(),
              (IntentEntityValue{"Class", "c1", "Biology", std::nullopt}));
    EXPECT_EQ((GoalEntity{"g", "Read"}.display()), (IntentEntityValue{"Goal", "g", "Read", "Personal goal"}));
}

TEST(IntentError, SentencesAreExact) {
    EXPECT_STREQ(IntentError::alreadyDone("Essay").what(),
                 "\u201C"
                 "Essay\u201D is already done.");
    // The text is passed on unchanged, even when it is empty.
    EXPECT_STREQ(IntentError::couldNotRead("").what(), "");
    EXPECT_STREQ(IntentError::couldNotRead("As is.").what(), "As is.");
    // One side is a std::string here, so EXPECT_EQ compares the characters; the C string literals
    // in the other checks need EXPECT_STREQ, which does not compare pointers.
    EXPECT_EQ(IntentError::notReady().what(), kNotReady);
    EXPECT_STREQ(IntentError::timerRunning().what(), "A timer is already running. End or discard it first.");
    EXPECT_STREQ(IntentError::noClass().what(), "Add a class in Planner first.");
}

}  // namespace
}  // namespace talvor::testing
