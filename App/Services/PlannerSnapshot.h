#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Services/DueDates.h"
#include "Morvane/Logic/Dates/ICUTimeZone.h"
#include "Shared/SnapshotDecoding.h"
#include "Shared/WidgetData.h"

namespace talvor {

// The planner's state as the page posts it: the shell's only source of planner data. Read-only
// for every consumer; compared field by field, texts by canonical equivalence.
struct PlannerSnapshot {
    using Text = decoding::Text;
    using Instant = std::chrono::system_clock::time_point;

    struct Class {
        Text id, name, color;
        static Class decode(const morvane::JSONObject& object);
        friend bool operator==(const Class&, const Class&) = default;
    };
    struct Item {
        Text id, title, dueDate, classId;
        static Item decode(const morvane::JSONObject& object);
        friend bool operator==(const Item&, const Item&) = default;
        // False for a due date at 23:59 local time (the page's "no time") and for one that
        // does not read.
        [[nodiscard]] bool hasTime(const icu::TimeZone& zone) const;
    };
    struct Timer {
        struct Choice {
            Text id, title;
            static Choice decode(const morvane::JSONObject& object);
            friend bool operator==(const Choice&, const Choice&) = default;
        };
        Text state;
        bool running = false;
        double secs = 0, total = 0;
        double endAt = 0;  // milliseconds since 1970
        Text classId, sessionTitle, kind;
        bool ringing = false, canMore = false, mine = true;
        Text asgnId, asgnTitle;
        std::vector<Choice> asgnChoices;
        Text music;
        static Timer decode(const morvane::JSONObject& object);
        friend bool operator==(const Timer&, const Timer&) = default;
    };
    struct Preset {
        std::int64_t mins = 0;
        Text label;
        static Preset decode(const morvane::JSONObject& object);
        friend bool operator==(const Preset&, const Preset&) = default;
    };
    struct ScheduleDay {
        struct Block {
            Text kind;
            std::int64_t s = 0, e = 0;  // minutes after local midnight
            Text title, color;
            bool done = false;
            Text classId, assignmentId;
            static Block decode(const morvane::JSONObject& object);
            friend bool operator==(const Block&, const Block&) = default;
        };
        Text date;
        std::vector<Text> labels;
        std::vector<Block> items;
        static ScheduleDay decode(const morvane::JSONObject& object);
        friend bool operator==(const ScheduleDay&, const ScheduleDay&) = default;
    };
    struct SessionReminder {
        Text id;
        double at = 0;  // milliseconds since 1970
        Text title, body;
        static SessionReminder decode(const morvane::JSONObject& object);
        friend bool operator==(const SessionReminder&, const SessionReminder&) = default;
    };
    struct NextSession {
        Text id, title;
        std::int64_t start = 0, end = 0, minutes = 0;
        Text className;
        static NextSession decode(const morvane::JSONObject& object);
        friend bool operator==(const NextSession&, const NextSession&) = default;
    };
    struct Goal {
        Text id, title;
        static Goal decode(const morvane::JSONObject& object);
        friend bool operator==(const Goal&, const Goal&) = default;
    };

    bool signedIn = false;
    bool locked = false;
    bool booting = false;
    Text account;
    std::vector<Class> classes;
    std::int64_t dueToday = 0;
    std::vector<Item> next;
    std::vector<Item> items;
    std::vector<Text> doneIds;
    Timer timer;
    std::vector<Preset> presets;
    double focusMins = 0;
    std::vector<ScheduleDay> schedule;
    bool notificationsOn = true;
    std::vector<SessionReminder> sessionReminders;
    std::optional<NextSession> nextSession;
    std::optional<WidgetData::Streak> streak;
    std::vector<Goal> goals;

    static PlannerSnapshot decode(const morvane::JSONObject& object);
    // The page's JSON text; none for text that is not JSON, null, or not a whole snapshot.
    [[nodiscard]] static std::optional<PlannerSnapshot> decode(std::string_view json);
    // `decode` straight from the text, without a JSON tree, where that gives the same snapshot;
    // none for any text it leaves to the tree (repeated or non-ASCII keys, anything not a
    // snapshot). `decode` tries it first.
    [[nodiscard]] static std::optional<PlannerSnapshot> decodeDirectly(std::string_view json);
    friend bool operator==(const PlannerSnapshot&, const PlannerSnapshot&) = default;

    // RFC 3339 with or without a fraction, else a local wall-clock time in `zone`
    // ("yyyy-MM-dd'T'HH:mm:ss.SSS", "…:ss", "…HH:mm", "yyyy-MM-dd"); the whole text or none.
    [[nodiscard]] static std::optional<Instant> parseDue(std::string_view text, const icu::TimeZone& zone);
    // `parseDue` and `Item::hasTime` for many due dates in one zone.
    using DueReader = talvor::DueReader;
    // Whole seconds left on the timer; saturates where the count leaves 64 bits.
    [[nodiscard]] std::int64_t secondsLeft(Instant now) const;
    [[nodiscard]] std::optional<std::string> className(std::string_view classId) const;
};

}  // namespace talvor
