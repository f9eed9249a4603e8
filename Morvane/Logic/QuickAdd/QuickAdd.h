#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/timezone.h>

#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/QuickAdd/JSClock.h"
#include "Morvane/Logic/QuickAdd/JSRegex.h"

// The quick-add parser: one typed line such as "apush essay due next class !!" becomes the fields
// of a new assignment, read exactly as the planner's web application reads it. Text is handled
// in UTF-16 code units (indices, lengths, cuts), whitespace is JavaScript's own set (no U+0085).
namespace morvane::QuickAdd {

// One class meeting: the class's "id" and its start in minutes after local midnight.
struct Period {
    std::optional<JSONValue> classId;
    double start = 0;
};

// The meetings of the local day that starts at the given instant.
using PeriodsFor = std::function<std::vector<Period>(double dayStart)>;

struct Result {
    bool ok = false;
    std::optional<std::string> error;
    std::string title;
    // JSON null when no class was chosen; absent when the chosen record lacks the key.
    std::optional<JSONValue> classId = JSONValue(nullptr);
    std::optional<JSONValue> className = JSONValue(nullptr);
    std::optional<std::string> classSource;  // "name", "history" or "fallback"
    std::string type = "assignment";
    std::string priority = "none";
    std::optional<double> estMinutes;
    std::optional<std::string> dueDate;  // local "2026-05-08T15:00:00"
    bool hasDate = false;
    std::optional<bool> nextClass;

    bool operator==(const Result&) const = default;
};

// The state of one parse. Every recogniser takes the working text and reports the phrase it
// found with the match the pipeline cuts out.
class Parser {
public:
    struct ClassMatch {
        JSONValue cls;
        int tier = 0;  // 3 full name, 2 alias, 1 word prefix
        JSMatch m;
    };
    struct TimeHit {
        double h;
        double min;
        JSMatch match;
    };
    struct DateHit {
        double day;  // local day number, perhaps NaN
        JSMatch match;
    };
    struct PriorityHit {
        std::string level;
        JSMatch match;
    };
    struct DurationHit {
        double mins;
        JSMatch match;
    };

    Parser(double now, std::vector<JSONValue> classes, std::vector<JSONValue> assignments,
           std::optional<JSONValue> weekStart, const icu::TimeZone& timeZone, PeriodsFor periodsFor);

    [[nodiscard]] Result parse(std::string_view input) const;

    // The text with the match cut out, the gap closed to one space, then trimmed.
    [[nodiscard]] std::string qaCut(std::string_view text, const JSMatch& m) const;
    // /\b[a-z]/g made upper case: "read ch 3" -> "Read Ch 3", "x_y" -> "X_y".
    [[nodiscard]] std::string titleCase(std::string_view text) const;

    [[nodiscard]] std::optional<TimeHit> parseTime(std::string_view text) const;
    [[nodiscard]] std::optional<DateHit> parseDate(std::string_view text) const;
    // 0 Sunday to 6 Saturday, -1 for no day name.
    [[nodiscard]] int dayIndex(std::string_view name) const;

    [[nodiscard]] std::optional<PriorityHit> parsePriority(std::string_view text) const;
    [[nodiscard]] std::optional<DurationHit> parseDuration(std::string_view text) const;

    [[nodiscard]] std::optional<ClassMatch> matchClass(std::string_view text) const;
    // The first class whose "id" is === id; no id finds the first entry without one.
    [[nodiscard]] std::optional<JSONValue> cls(const std::optional<JSONValue>& id) const;
    [[nodiscard]] std::optional<JSONValue> guessClassFromHistory(std::string_view text) const;
    [[nodiscard]] std::optional<JSONValue> recentClass() const;

    // The class's first meeting still ahead within today and the next 20 days.
    [[nodiscard]] std::optional<JSClock::Wall> nextClassMeeting(const std::optional<JSONValue>& classId) const;

    double now;
    // Indexed for the class search and the history guess, so fixed once the parser is built.
    const std::vector<JSONValue> classes;
    const std::vector<JSONValue> assignments;
    std::optional<JSONValue> weekStart;
    std::shared_ptr<const icu::TimeZone> tz;
    PeriodsFor periodsFor;
    JSClock clock;

private:
    // Local day, hour and minute of now; NaN throughout for a non-finite now.
    [[nodiscard]] JSClock::LocalTime nowLocal() const;

    // The named classes, their names and aliases in one word finder, and the text ids of all.
    struct ClassIndex;
    [[nodiscard]] static std::shared_ptr<const ClassIndex> indexClasses(const std::vector<JSONValue>& classes);
    std::shared_ptr<const ClassIndex> classIndex_;
    // The voting past assignments, read on the first guess and shared by copies.
    struct HistoryIndex;
    struct HistoryState;
    [[nodiscard]] static std::shared_ptr<HistoryState> newHistoryState();
    [[nodiscard]] const HistoryIndex& history() const;
    std::shared_ptr<HistoryState> history_;
};

[[nodiscard]] Result parse(std::string_view text, double now, std::vector<JSONValue> classes,
                           std::vector<JSONValue> assignments, std::optional<JSONValue> weekStart,
                           const icu::TimeZone& timeZone, PeriodsFor periodsFor);

// Built once, shared by every parse; all ignore-case.
[[nodiscard]] const JSRegex& nextBeforeClassRE();
[[nodiscard]] const JSRegex& nextClassRE();
[[nodiscard]] const JSRegex& bareType();
[[nodiscard]] const JSRegex& cleanLead();
[[nodiscard]] const JSRegex& cleanTail();
// "due", "on", "by", ... "my": the words the title clean-up drops at either end.
[[nodiscard]] const std::vector<std::string>& fillerWords();

// Case-sensitive, for lower-cased text: a page or item number before, a fraction or count after.
[[nodiscard]] const JSRegex& countedRE();
[[nodiscard]] const JSRegex& fractionRE();
// Sunday first: {"sunday", "sun"} ... {"saturday", "sat"}.
[[nodiscard]] const std::vector<std::vector<std::string>>& dayNames();
// "wednesday|thursday|...|sat": every day name, longer names first.
[[nodiscard]] const std::string& dayRE();
// "january|jan|...|december|dec|sept".
[[nodiscard]] const std::string& monthRE();
// The words that never identify a class or a past assignment's topic.
[[nodiscard]] const std::vector<std::string>& stop();

// String.prototype.trim.
[[nodiscard]] std::string jsTrim(std::string_view text);
// replace(/\s{2,}/g, " "): " \t" -> " ", a lone "\t" stays.
[[nodiscard]] std::string collapseSpaces(std::string_view text);
// A backslash before each of . * + ? ^ $ { } ( ) | [ ] and backslash; "-" and "/" stay.
[[nodiscard]] std::string qaEsc(std::string_view text);
// The runs of "a"-"z" at least minLength long: ("Intro to Bio-Chem 101", 3) -> "ntro", "hem".
[[nodiscard]] std::vector<std::string> asciiTokens(std::string_view text, std::size_t minLength);
[[nodiscard]] bool isDigits(std::string_view text);
// String.prototype.includes.
[[nodiscard]] bool utf16Contains(std::string_view text, std::string_view part);
// "quiz", "test", "essay", "project", "homework" or "assignment".
[[nodiscard]] std::string guessType(std::string_view text);
// Filler words and separators off both ends, first letter up: "due on: my essay -" -> "Essay".
[[nodiscard]] std::string cleanTitle(std::string_view text);
// Initials, short form, long words and the significant words of a class name:
// "AP U.S. History" -> "aush", "apush", "history".
[[nodiscard]] std::vector<std::string> classAliases(std::string_view name);

}  // namespace morvane::QuickAdd
