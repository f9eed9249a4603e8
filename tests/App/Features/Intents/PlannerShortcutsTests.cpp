/*
 * Pins down what the app declares to the system for its shortcuts, and when the goal values in
 * their phrases are refreshed. The first three tests offer the intents to a fixture's host and
 * read them back from it: the shortcuts with their phrases, the parameters with their ranges, and
 * the entity queries answered from a planner snapshot. The last test feeds snapshots straight to
 * GoalShortcuts and watches the host's count of parameter updates. Order matters in the lists
 * compared here, as do the exact texts.
 */
#include "App/Features/Intents/PlannerShortcuts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Features/Intents/CompletionIntents.h"
#include "tests/App/Features/Intents/IntentFixture.h"
#include "tests/support/program/Telling.h"

namespace talvor::testing {
namespace {

// The search goes on one character after each match, so overlapping matches count as well: "aa" is
// found twice in "aaa".
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(PlannerShortcuts, NineShortcutsOfRegisteredIntentsEachPhraseEndingWithTheAppName) {
    IntentFixture f;
    offerIntents(f.host, f.services);
    const auto& shortcuts = f.host.appShortcuts();
    std::vector<std::string> intents, titles, images, phrases;
    // Collects each property in its own list, in the order of declaration, so that the whole set
    // can be compared below. Phrases of all shortcuts run on in one list.
    for (const AppShortcut& shortcut : shortcuts) {
        SCOPED_TRACE(shortcut.intent);
        // A shortcut names its intent by text only; this catches a name under which nothing is
        // registered.
        EXPECT_NE(f.host.intent(shortcut.intent), nullptr);
        intents.push_back(shortcut.intent);
        titles.push_back(shortcut.shortTitle);
        images.push_back(shortcut.systemImage);
        for (const std::string& phrase : shortcut.phrases) {
            phrases.push_back(phrase);
            EXPECT_EQ(count(phrase, "${applicationName}"), 1u) << phrase;
            EXPECT_TRUE(phrase.ends_with(" ${applicationName}")) << phrase;
            EXPECT_EQ(count(phrase, "${goal}"),
                      shortcut.intent == "MarkGoalDoneIntent" && phrase.find("a goal") == std::string::npos ? 1u : 0u);
        }
    }
    EXPECT_EQ(intents,
              (std::vector<std::string>{"StartStudySessionIntent", "StartNextSessionIntent", "WhatsDueTodayIntent",
                                        "WhatsDueTomorrowIntent", "WhatsDueThisWeekIntent", "AddAssignmentIntent",
                                        "RunningLateIntent", "MarkAssignmentDoneIntent", "MarkGoalDoneIntent"}));
    EXPECT_EQ(titles, (std::vector<std::string>{"Start Study Session", "Start Next Session", "What's Due Today",
                                                "What's Due Tomorrow", "What's Due This Week", "Add Assignment",
                                                "Running Late", "Mark Done", "Mark Goal Done"}));
    EXPECT_EQ(images,
              (std::vector<std::string>{"timer", "play.circle", "checklist", "calendar", "calendar.badge.clock",
                                        "plus.circle", "clock.arrow.circlepath", "checkmark.circle", "target"}));
    // The positions below count across shortcuts, so a phrase added or removed earlier shifts
    // them: 12 belongs to running late and 17 to the goal, with one more phrase after it.
    EXPECT_EQ(phrases.size(), 19u);
    EXPECT_EQ(phrases[12], "I'm running late in ${applicationName}");
    EXPECT_EQ(phrases[4], "What's due today in ${applicationName}");
    EXPECT_EQ(phrases[17], "I did ${goal} in ${applicationName}");
    // The goal phrases name the goal parameter, whose values come from the goal query.
    const IntentDefinition* goal = f.host.intent("MarkGoalDoneIntent");
    // Exactly one parameter, which also makes the access to the first one below valid.
    ASSERT_EQ(goal->parameters.size(), 1u);
    EXPECT_EQ(goal->parameters[0].name, "goal");
    // The parameter refers to its entity type by name, and the host must know that name to supply
    // goals for the phrase.
    EXPECT_NE(f.host.entityType(goal->parameters[0].entityType), nullptr);
    // Opening an assignment is an intent but no shortcut.
    EXPECT_NE(f.host.intent("OpenAssignmentIntent"), nullptr);
}

TEST(PlannerShortcuts, TheDeclaredParametersAndTheRunningLateIntent) {
    IntentFixture f;
    offerIntents(f.host, f.services);
    const IntentDefinition* study = f.host.intent("StartStudySessionIntent");
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(study->summary, "Study ${klass} for ${minutes} minutes");
    // Lowest and highest number of minutes, a pair compared as a whole.
    EXPECT_EQ(study->parameters[0].range, (std::pair<std::int64_t, std::int64_t>{1, 180}));
    const IntentDefinition* late = f.host.intent("RunningLateIntent");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->title, "Running Late");
    EXPECT_EQ(late->parameters[0].title, "Minutes");
    EXPECT_EQ(late->parameters[0].description, "How far to push back.");
    EXPECT_EQ(late->parameters[0].range, (std::pair<std::int64_t, std::int64_t>{5, 240}));
    EXPECT_EQ(late->summary, "Push today back ${minutes} minutes");
    // The default has to lie within the range above, as 15 does between 5 and 240.
    EXPECT_EQ(late->parameters[0].defaultValue, IntentParameterValue{std::int64_t{15}});
    // One minute below the lower bound of 5, so the intent must be refused.
    EXPECT_EQ(f.perform("RunningLateIntent", {{"minutes", std::int64_t{4}}}).kind, IntentOutcome::Kind::refused);
    EXPECT_TRUE(late->perform);
    EXPECT_TRUE(f.host.intent("OpenAssignmentIntent")->opensApplication);
    EXPECT_FALSE(f.host.intent("AddAssignmentIntent")->opensApplication);
}

TEST(PlannerShortcuts, EntityTypesAnswerThroughTheHost) {
    IntentFixture f;
    f.pageReady();
    offerIntents(f.host, f.services);
    PlannerSnapshot snapshot = signedIn();
    snapshot.classes = {{"c1", "Biology", "#fff"}};
    snapshot.items = {item("a1", "Essay", "2025-03-05", "c1")};
    snapshot.goals = {{"g1", "Read"}};
    f.web.snapshot.set(snapshot);
    // Runs the query to its end on the fixture and unwraps the result; a query that ends without a
    // value is not provided for.
    const auto suggested = [&](const char* type) {
        return *f.settle(f.host.entityType(type)->suggestedEntities()).value;
    };
    EXPECT_EQ(suggested("Class"), (std::vector<IntentEntityValue>{{"Class", "c1", "Biology", std::nullopt}}));
    // The subtitle joins two sources: the class name found through the item's class id c1, and the
    // due date 2025-03-05 written as a weekday and day.
    EXPECT_EQ(suggested("Assignment"),
              (std::vector<IntentEntityValue>{{"Assignment", "a1", "Essay", "Biology \u00B7 Due Wed, Mar 5"}}));
    EXPECT_EQ(suggested("Goal"), (std::vector<IntentEntityValue>{{"Goal", "g1", "Read", "Personal goal"}}));
    // "rea" finds "Read", so the search ignores case and accepts part of a title.
    EXPECT_EQ(f.settle(f.host.entityType("Goal")->entitiesMatching("rea")).value->size(), 1u);
    EXPECT_EQ(f.settle(f.host.entityType("Assignment")->entitiesFor({"a1"})).value->size(), 1u);
}

// What counts is the goal list as the user may see it: signed out, locked or without a snapshot it
// is empty, whatever goals the snapshot still carries. The first snapshot refreshes even with an
// empty list, since there is nothing to compare it with.
TEST(GoalShortcuts, RefreshesAtTheFirstSnapshotAndWhenTheGoalListChanges) {
    IntentFixture f;
    GoalShortcuts goals(f.host);
    PlannerSnapshot snapshot = signedIn();
    std::vector<int> updates;
    // Notes the host's running total after each snapshot, so a refresh shows as a step between
    // neighbours and not as a 1.
    const auto tell = [&](std::optional<PlannerSnapshot> s) {
        testsupport::tell(goals, s);
        updates.push_back(f.host.parameterUpdates());
    };
    tell(snapshot);  // no goals at the first snapshot: a refresh
    tell(snapshot);  // the same list: none
    snapshot.goals = {{"g1", "Read"}, {"g2", "Run"}};
    tell(snapshot);  // added: one
    snapshot.focusMins = 50;
    tell(snapshot);  // the same goals: none
    // The id stays g2, so comparing ids alone would miss this change.
    snapshot.goals[1].title = "Run far";
    tell(snapshot);  // retitled: one
    // The two goals stay in the snapshot; the flag alone makes the list empty.
    snapshot.signedIn = false;
    tell(snapshot);      // signed out: the empty list, one
    tell(std::nullopt);  // still empty: none
    snapshot.signedIn = true;
    // Signed in again with the same goals, but the lock keeps the list empty, so nothing differs
    // from the step before.
    snapshot.locked = true;
    tell(snapshot);  // locked: empty, none
    // Four refreshes in eight steps: the first snapshot, the added goals (1 to 2), the new title
    // (2 to 3) and the sign-out (3 to 4).
    EXPECT_EQ(updates, (std::vector<int>{1, 1, 2, 2, 3, 4, 4, 4}));
}

}  // namespace
}  // namespace talvor::testing
