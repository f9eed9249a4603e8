#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Morvane/JSON/JSONValue.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Model/PlannerData.h"

// How many minutes an assignment needs and how many are left. The estimate is the record's
// own "estMinutes" when set; otherwise a base by type and priority, blended with the minutes
// reported on earlier work of the same type in the same class, and for tests and quizzes
// scaled by the preparation answers given on earlier ones in that class.
//
// Records are read as the web application reads them: any value may stand where an
// assignment is expected (a member of something that is not an object is absent), and an
// odd property gives JavaScript's result, never an error.
namespace morvane::Estimates {

using NumberTable = std::unordered_map<std::string, double, text::Hash, text::Equal>;

// Base minutes by type: "test" 120, "quiz" 45, "essay" 150, "project" 180, "homework" 40,
// "assignment" 45, "other" 30.
[[nodiscard]] const NumberTable& base();
// Factors by priority: "high" 1.35, "medium" 1, "low" 0.75, "none" 1.
[[nodiscard]] const NumberTable& prio();
// Steps of the preparation factor per answer: "more" 0.2, "right" 0, "less" -0.15.
[[nodiscard]] const NumberTable& prepStep();

// The base figure counts as this many reports.
inline constexpr double priorWeight = 2;
// Each report weighs this much of the next newer one.
inline constexpr double decay = 0.85;
// A report counts at most this many times the weighted mean of the others.
inline constexpr double outlierCap = 2.5;
// The newest reports used.
inline constexpr std::int64_t maxRows = 30;
inline constexpr std::array<std::string_view, 2> prepTypes = {"test", "quiz"};
// The newest preparation answers used.
inline constexpr std::int64_t prepWindow = 4;
// Minute values offered when a student picks an estimate.
inline constexpr std::array<std::int64_t, 8> choices = {15, 30, 45, 60, 90, 120, 180, 240};
// Types worth a study plan.
inline constexpr std::array<std::string_view, 4> cramTypes = {"test", "quiz", "essay", "project"};

// The learned estimate. Equal when all five fields are numerically equal.
struct AverageInfo {
    double exact = 0;    // the blend before rounding, minutes
    double minutes = 0;  // exact rounded to a multiple of 5, at least 5
    double avg = 0;      // the weighted mean of the capped reports, rounded likewise
    std::int64_t n = 0;  // reports used, 1 to maxRows
    double prior = 0;    // the base figure by type and priority
    friend bool operator==(const AverageInfo&, const AverageInfo&) = default;
};

struct PrepFactor {
    double factor = 1;   // 0.7 to 1.6
    std::int64_t n = 0;  // answers it rests on, 0 to prepWindow
    friend bool operator==(const PrepFactor&, const PrepFactor&) = default;
};

// The rounded "estMinutes" when it is a finite number above 0 (37.5 -> 38, no lower limit);
// else base times priority factor rounded to a multiple of 5, at least 10 ("test" of "high"
// is 160; no record, an unknown type or priority read as "assignment" and factor 1: 45).
[[nodiscard]] double raw(const std::optional<JSONValue>& a);

// True unless a is an object whose "estMinutes" is a finite number above 0.
[[nodiscard]] bool isAuto(const std::optional<JSONValue>& a);

// The reported assignments learnt from, oldest first by the locale order of their
// "completedAt", else "dueDate", text; at most the newest maxRows. A report is an object of
// this type and class (===; none for a falsy classId), not a study-session assignment, not
// exceptId, whose "actualMinutes" is a finite number above 0.
[[nodiscard]] std::vector<JSONValue> reportedRows(const std::optional<JSONValue>& type,
                                                  const std::optional<JSONValue>& classId,
                                                  const std::optional<JSONValue>& exceptId, const PlannerData& data);

// The base figure of a's type and priority blended with the reports of its type and class,
// newer ones weighing more and outliers capped; no value without reports.
// Prior 45 with reports 30, 60, 90: exact 55.94…, minutes 55, avg 65, n 3.
[[nodiscard]] std::optional<AverageInfo> averageInfo(const JSONValue& a, const PlannerData& data);

// For a test or quiz with a class: 1 plus the steps of the newest prepWindow answers given on
// earlier ones of its type in its class (of either prep type when there are none), kept
// within [0.7, 1.6]; (1, 0) otherwise.
[[nodiscard]] PrepFactor prepFactor(const JSONValue& a, const PlannerData& data);

// The estimate: raw(a) when the student set one; otherwise the learned blend (or the base
// figure) times the preparation factor, rounded to a multiple of 5, at least 10.
[[nodiscard]] double minutes(const JSONValue& a, const PlannerData& data);

// The rounded "doneMinutes" when it is a finite number above 0, else 0.
[[nodiscard]] double done(const std::optional<JSONValue>& a);

// Minutes of a's done plan sessions, summed with JavaScript's +: a text "minutes" turns the
// total into text and later sessions append to it (25 then "30" gives 2530), read back as
// a number at the end.
[[nodiscard]] double sessionDone(const std::optional<JSONValue>& a, const PlannerData& data);

// sessionDone plus done.
[[nodiscard]] double logged(const JSONValue& a, const PlannerData& data);

// minutes less what is logged, never below 0 (0 also for NaN).
[[nodiscard]] double remaining(const JSONValue& a, const PlannerData& data);

// Whether some assignment's "studyFor" is === a's "id": a record without "id" matches any
// assignment without "studyFor". False for a falsy a.
[[nodiscard]] bool hasStudyPlan(const std::optional<JSONValue>& a, const PlannerData& data);

// a is an object whose "inClass" is truthy.
[[nodiscard]] bool isInClass(const std::optional<JSONValue>& a);

// Minutes still to place: remaining, or 0 when a has study sessions of its own or is done in class.
[[nodiscard]] double work(const JSONValue& a, const PlannerData& data);

// a is an object whose "type" is one of cramTypes.
[[nodiscard]] bool worthStudyPlan(const std::optional<JSONValue>& a);

// The operations above for many assignments of one document. The reports, preparation
// answers, study-session links and done sessions are gathered once, each kind on first use,
// so that one answer costs about the records it rests on rather than a walk over the whole
// document: build one per listing, never keep one across a change. The answers are the free
// operations' own, to the last bit (they are this index, built for one question).
class Index {
public:
    explicit Index(const PlannerData& data);
    ~Index();
    Index(Index&&) noexcept;
    Index& operator=(Index&&) noexcept;

    [[nodiscard]] std::vector<JSONValue> reportedRows(const std::optional<JSONValue>& type,
                                                      const std::optional<JSONValue>& classId,
                                                      const std::optional<JSONValue>& exceptId) const;
    [[nodiscard]] std::optional<AverageInfo> averageInfo(const JSONValue& a) const;
    [[nodiscard]] PrepFactor prepFactor(const JSONValue& a) const;
    [[nodiscard]] double minutes(const JSONValue& a) const;
    [[nodiscard]] double sessionDone(const std::optional<JSONValue>& a) const;
    [[nodiscard]] double logged(const JSONValue& a) const;
    [[nodiscard]] double remaining(const JSONValue& a) const;
    [[nodiscard]] bool hasStudyPlan(const std::optional<JSONValue>& a) const;
    [[nodiscard]] double work(const JSONValue& a) const;

private:
    struct Tables;
    std::unique_ptr<Tables> tables_;
};

}  // namespace morvane::Estimates
