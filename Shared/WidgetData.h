#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "Morvane/Logic/Dates/ICUTimeZone.h"
#include "Shared/SnapshotDecoding.h"

namespace talvor {

// The widget feed: what the program writes to "widget.json" in the support folder and every
// widget reads. Instants are seconds since 1970 as read, fraction and all, so a feed read and
// written back keeps its numbers. Equal field by field: texts by canonical equivalence, numbers
// by value (NaN equals nothing, 0 equals -0), "hist" without order, lists in order.
struct WidgetData {
    using Text = decoding::Text;

    struct Item {
        Text id, title, className, classColor;
        double due = 0;
        bool hasTime = false;
        static Item decode(const morvane::JSONObject& object);
        friend bool operator==(const Item&, const Item&) = default;
    };
    struct ScheduleDay {
        struct Block {
            Text kind;  // "period" or "study"
            double start = 0, end = 0;
            Text title, color;
            bool done = false;
            Text assignmentId;
            std::optional<Text> classId;
            static Block decode(const morvane::JSONObject& object);
            friend bool operator==(const Block&, const Block&) = default;
        };
        double day = 0;
        std::vector<Text> labels;
        std::vector<Block> blocks;
        static ScheduleDay decode(const morvane::JSONObject& object);
        friend bool operator==(const ScheduleDay&, const ScheduleDay&) = default;
    };
    struct Timer {
        Text state;
        bool ringing = false;
        double total = 0, secsLeft = 0;
        std::optional<double> endAt;
        bool isBreak = false;
        Text className, classColor, sessionTitle;
        std::vector<std::int64_t> presets;  // minutes
        static Timer decode(const morvane::JSONObject& object);
        friend bool operator==(const Timer&, const Timer&) = default;
    };
    struct Streak {
        enum class Mark { streak, covered, none };
        struct Day {
            double date = 0;  // the start of the local day
            Mark mark = Mark::none;
            bool isToday = false;
            friend bool operator==(const Day&, const Day&) = default;
        };

        std::int64_t count = 0;
        std::int64_t best = 0;
        Text lastDate;
        // Day key ("2025-03-07") to 1 (counted) or 2 (a freeze covered it).
        std::map<std::string, std::int64_t> hist;
        Text freezeNext;

        // Every key is required.
        static Streak decode(const morvane::JSONObject& object);
        friend bool operator==(const Streak&, const Streak&) = default;

        // The widgets' side, built with the widget library: the last seven local days, oldest
        // first; whether "lastDate" is the key of `at` or of the same moment a calendar day
        // earlier; and the local day key "%04d-%02d-%02d" of an instant.
        [[nodiscard]] std::vector<Day> recent(double at, const icu::TimeZone& zone) const;
        [[nodiscard]] bool isAlive(double at, const icu::TimeZone& zone) const;
        [[nodiscard]] static std::string key(double at, const icu::TimeZone& zone);
    };

    double updated = 0;
    bool signedIn = false;
    std::vector<Item> today;
    std::vector<Item> upcoming;
    std::optional<std::vector<ScheduleDay>> schedule;
    std::optional<Timer> timer;
    std::optional<Streak> streak;

    static WidgetData decode(const morvane::JSONObject& object);
    // None for text that is not JSON, not an object, or lacks or mistypes any required field.
    [[nodiscard]] static std::optional<WidgetData> read(std::string_view json);
    // Compact JSON; absent optionals are left out, never written as null.
    [[nodiscard]] std::string json() const;
    friend bool operator==(const WidgetData&, const WidgetData&) = default;

    // "widget.json" in the support folder.
    [[nodiscard]] static std::filesystem::path file(const std::filesystem::path& support);

    // The largest feed the widgets read: the program writes a few kilobytes, and a file larger
    // than this has been damaged, or was put there.
    static constexpr std::size_t kLargestFeed = 8 * 1024 * 1024;

    // The program's side: replaces the file atomically, 0600 in folders made 0700. A feed past
    // kLargestFeed, which the widgets would refuse, is not written (`std::errc::file_too_large`):
    // they go on with the one they have.
    [[nodiscard]] std::error_code save(const std::filesystem::path& support) const;

    // The widgets' side, built with the widget library. `load` reads the file once: none when
    // it is missing, not a regular file, over kLargestFeed, not UTF-8 or not a whole feed.
    [[nodiscard]] static std::optional<WidgetData> load(const std::filesystem::path& support);
    // The file's text as `load` reads it: none when it is missing, not a regular file or too large.
    [[nodiscard]] static std::optional<std::string> text(const std::filesystem::path& support);
    // Upcoming items due before the next local midnight after `at` join the end of "today".
    [[nodiscard]] WidgetData regrouped(double at, const icu::TimeZone& zone) const;
    // Without the items of either list whose id is in `ids`.
    [[nodiscard]] WidgetData without(const std::set<std::string>& ids) const;
    // The gallery's feeds, built afresh around `now`.
    [[nodiscard]] static WidgetData sample(double now);
    [[nodiscard]] static WidgetData scheduleSample(double now, const icu::TimeZone& zone);
    [[nodiscard]] static WidgetData streakSample(double now, const icu::TimeZone& zone);
    [[nodiscard]] static WidgetData timerSample(double now);
};

}  // namespace talvor
