/*
 * Builds a repeatable planner document in memory for benchmarks to read or edit. Each record is
 * worked out from loop indexes and the fixed kNow, with no randomness, so two calls with the same
 * SemesterShape give equal data. semesterDocument fills one JSON array per collection, ties the
 * records together by id strings (c0, a0, f0 and so on), then moves the arrays into a PlannerData.
 * contextAt supplies the matching clock, zone and id source, so callers should pass it kNow to
 * stay in step with the dates in the document.
 */
#pragma once

// A semester-sized planner document shared by the planning and calendar benchmarks: open
// assignments due over the next 16 weeks (a quarter of them tests, quizzes, projects and
// essays), as many finished ones with reported minutes and preparation answers, done plan
// and planned sessions over 16 weeks around today, commitments and study windows every day, and 10 calendar
// feeds whose recurring classes began 16 weeks ago, with one-off events around them
// (about 1,500 events in all).

#include <cstdint>
#include <memory>
#include <string>

#include <unicode/timezone.h>

#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

namespace bench {

using namespace morvane;

inline constexpr double kNow = 1741608000000.0;  // Monday 10 March 2025, 8:00 in New York
inline constexpr double kHour = 3600000;

// Built on the first call and kept until the program ends, so the reference stays valid for the
// JSDate objects made from it.
inline const icu::TimeZone& newYork() {
    static const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("America/New_York"));
    return *zone;
}

// A fixed clock at `now` and counting identifiers.
inline PlannerContext contextAt(double now) {
    // Held by shared pointer so that copies of the closure go on with one count: id1, id2, id3. A
    // new context starts again at id1.
    auto counter = std::make_shared<std::int64_t>(0);
    return PlannerContext{JSDate(newYork()), [now] { return now; },
                          [counter] { return "id" + std::to_string(++*counter); }};
}

// open must be above zero while withPlanHistory is on, because the sessions pick their assignment
// modulo open.
struct SemesterShape {
    std::int64_t open = 200;  // open assignments
    // Only written to the planning settings; the records span the same weeks whatever its value.
    double horizonDays = 14;
    // The first four events of a feed are the recurring ones, so a value of 4 or less gives no
    // one-off events, and 0 leaves the feeds empty.
    std::int64_t eventsPerFeed = 150;
    bool withPlanHistory = true;  // sessions over 16 weeks, the past 8 done
};

inline PlannerData semesterDocument(const SemesterShape& shape = {}) {
    const JSDate dates(newYork());
    const double today = dates.startOfDay(kNow);
    // "test" has to stay first: the study sessions below count on every 32nd assignment being a
    // test.
    static constexpr const char* chains[] = {"test", "quiz", "project", "essay"};
    static constexpr const char* plain[] = {"homework", "assignment", "other"};
    static constexpr const char* priorities[] = {"high", "medium", "low", "none"};
    static constexpr const char* preps[] = {"more", "right", "less"};

    JSONValue::Array classes, assignments, sessions, commitments, feeds, events;
    for (int c = 0; c < 8; ++c) {
        classes.push_back(JSONObject{{"id", "c" + std::to_string(c)}, {"name", "Class " + std::to_string(c)}});
    }
    const std::int64_t count = shape.open;
    for (std::int64_t i = 0; i < count; ++i) {
        // Due over the next 16 weeks, 23:59 local.
        const auto dayOffset = static_cast<std::int64_t>(1 + i * 112 / count);
        // Integer division spreads the indexes over days 1 to 112: with 200 open, the last one
        // gets 1 + 199 * 112 / 200 = 112.
        const double due = dates.addDays(today, dayOffset) + 23 * kHour + 59 * 60000.0;
        // Indexes 0, 4, 8 and 12 become test, quiz, project and essay, then the cycle repeats. As
        // priorities also turn every four, these open ones are all "high".
        const bool chain = i % 4 == 0;
        JSONObject a{{"id", "a" + std::to_string(i)},          {"title", "Assignment " + std::to_string(i)},
                     {"classId", "c" + std::to_string(i % 8)}, {"type", chain ? chains[(i / 4) % 4] : plain[i % 3]},
                     {"priority", priorities[i % 4]},          {"dueDate", dates.localStamp(due)}};
        // Gives 30 to 119 minutes, for example 30 + 42 = 72 at index 6. The other four fifths
        // carry no estimate of their own.
        if (i % 5 == 1) a.set("estMinutes", static_cast<double>(30 + (i * 7) % 90));
        assignments.push_back(JSONValue(std::move(a)));
        // Finished work of the same kind, with reported minutes and preparation answers.
        const double finished = dates.addDays(today, -1 - (i * 112 / count));
        // Mirrors the open assignment of the same index in class and type, but runs backwards from
        // yesterday. Reported minutes range from 20 to 169: index 12 gives 20 + 156 % 150 = 26.
        JSONObject f{{"id", "done" + std::to_string(i)},
                     {"title", "Finished " + std::to_string(i)},
                     {"classId", "c" + std::to_string(i % 8)},
                     {"type", chain ? chains[(i / 4) % 4] : plain[i % 3]},
                     {"priority", priorities[(i + 1) % 4]},
                     {"dueDate", dates.localStamp(finished + 23 * kHour)},
                     {"completed", true},
                     {"completedAt", JSDate::isoString(finished + 20 * kHour)},
                     {"actualMinutes", static_cast<double>(20 + (i * 13) % 150)}};
        // Indexes here are multiples of 4, which still reach all three answers modulo 3: 0 gives
        // "more", 4 "right", 8 "less".
        if (chain) {
            f.set("prep", preps[i % 3]);
            f.set("prepAt", JSDate::isoString(finished + 21 * kHour));
        }
        assignments.push_back(JSONValue(std::move(f)));
    }
    // Study sessions of their own for every eighth test.
    for (std::int64_t i = 0; i < count; i += 32) {
        // Repeats the day formula of the open assignments, so this is the test's own due day.
        const double due = dates.addDays(today, static_cast<std::int64_t>(1 + i * 112 / count));
        // Due the day before its test and linked to it by studyFor. With 200 open there are 7 of
        // these, making 407 assignments in all.
        assignments.push_back(JSONObject{{"id", "study" + std::to_string(i)},
                                         {"title", "Review for assignment " + std::to_string(i)},
                                         {"classId", "c" + std::to_string(i % 8)},
                                         {"type", "other"},
                                         {"studyFor", "a" + std::to_string(i)},
                                         {"estMinutes", 45},
                                         {"dueDate", dates.localStamp(dates.addDays(due, -1) + 18 * kHour)}});
    }
    // When off, plan.sessions is still written, as an empty array.
    if (shape.withPlanHistory) {
        for (std::int64_t day = -56; day < 56; ++day) {
            for (std::int64_t k = 0; k < 3; ++k) {
                // Three sessions a day walk through the open assignments in order and wrap: with
                // 200 open, the third session of day 10 is number 66 * 3 + 2 = 200, which is a0
                // again. Today's sessions are not done.
                sessions.push_back(JSONObject{{"id", "s" + std::to_string(day + 56) + "-" + std::to_string(k)},
                                              {"assignmentId", "a" + std::to_string(((day + 56) * 3 + k) % count)},
                                              {"dayKey", dates.dayKey(dates.addDays(today, day))},
                                              {"start", static_cast<double>(960 + 60 * k)},
                                              {"end", static_cast<double>(985 + 60 * k)},
                                              {"minutes", 25},
                                              {"done", day < 0}});
            }
        }
    }
    commitments.push_back(JSONObject{{"id", "m1"},
                                     {"name", "School"},
                                     {"category", "school"},
                                     {"days", JSONValue::Array{1, 2, 3, 4, 5}},
                                     {"start", "08:00"},
                                     {"end", "15:00"}});
    commitments.push_back(JSONObject{{"id", "m2"},
                                     {"name", "Soccer"},
                                     {"category", "sport"},
                                     {"days", JSONValue::Array{2, 4}},
                                     {"start", "16:30"},
                                     {"end", "18:00"}});
    commitments.push_back(JSONObject{{"id", "m3"},
                                     {"name", "Work"},
                                     {"category", "work"},
                                     {"days", JSONValue::Array{0, 6}},
                                     {"start", "10:00"},
                                     {"end", "14:00"}});
    JSONValue::Array windows;
    for (int d = 0; d < 7; ++d) {
        // Day 0 is Sunday, as in the commitments' days. The position in the array is the weekday,
        // so all seven entries are needed, in order.
        const bool weekend = d == 0 || d == 6;
        windows.push_back(JSONValue::Array{JSONObject{{"start", weekend ? "09:00" : "15:30"}, {"end", "22:00"}}});
    }
    // Feeds: recurring classes from 16 weeks ago, and one-off events spread over 32 weeks.
    const double began = dates.addDays(today, -112);
    // Indexed by the event number, so there must be as many rules as recurring events per feed.
    // The COUNT=200 rule reaches 199 * 2 = 398 days past its start and does not run out within the
    // 32 weeks.
    static constexpr const char* rules[] = {"FREQ=WEEKLY;BYDAY=MO,WE,FR", "FREQ=WEEKLY;BYDAY=TU,TH",
                                            "FREQ=DAILY;INTERVAL=2;COUNT=200", "FREQ=WEEKLY;INTERVAL=2;BYDAY=SA"};
    // Runs on across feeds to keep ids unique. Titles can repeat: at 150 events a feed, event 120
    // of feed 0 and event 20 of feed 1 are both "Event 120".
    std::int64_t eventId = 0;
    for (int feed = 0; feed < 10; ++feed) {
        const std::string feedId = "f" + std::to_string(feed);
        // Written even when there are no events, so that a benchmark can store its own feed text
        // under f0.
        feeds.push_back(JSONObject{{"id", feedId},
                                   {"name", "Feed " + std::to_string(feed)},
                                   {"url", "https://example.org/" + feedId + ".ics"}});
        for (std::int64_t e = 0; e < shape.eventsPerFeed; ++e) {
            const bool recurring = e < 4;
            const double day = recurring ? began : dates.addDays(today, -112 + (e * 224) / shape.eventsPerFeed);
            // Start hours run from 7 to 20 and shift by one with each feed, so that events of the
            // same number do not all begin together.
            const double start = day + static_cast<double>(7 + (feed + e) % 14) * kHour;
            JSONObject ev{{"id", "ev" + std::to_string(++eventId)},
                          {"feedId", feedId},
                          {"title", (recurring ? "Class " : "Event ") + std::to_string(feed * 100 + e)},
                          {"start", JSDate::isoString(start)},
                          {"end", JSDate::isoString(start + 50 * 60000.0)},
                          {"allDay", !recurring && e % 25 == 0},
                          {"rrule", recurring ? JSONValue(rules[e]) : JSONValue()},
                          {"exdates", JSONValue::Array{}}};
            if (recurring && e == 0) {
                // Eight whole weeks after the start is again a Monday at the same hour, so the
                // date matches a real occurrence of the MO,WE,FR rule and removes it.
                ev.set("exdates", JSONValue::Array{JSDate::isoString(dates.addDays(start, 7 * 8))});
            }
            events.push_back(JSONValue(std::move(ev)));
        }
    }
    PlannerData data;
    data.set("classes", JSONValue(std::move(classes)));
    data.set("assignments", JSONValue(std::move(assignments)));
    data.set("plan", JSONObject{{"sessions", JSONValue(std::move(sessions))}});
    data.set("commitments", JSONValue(std::move(commitments)));
    data.set("calFeeds", JSONValue(std::move(feeds)));
    data.set("calEvents", JSONValue(std::move(events)));
    data.set("settings",
             JSONObject{{"studyWindows", JSONValue(std::move(windows))},
                        {"planning", JSONObject{{"horizonDays", shape.horizonDays}, {"testLeadDays", 60}}}});
    return data;
}

}  // namespace bench
