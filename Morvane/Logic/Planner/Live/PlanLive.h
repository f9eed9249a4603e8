#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/Dates/JSDate.h"
#include "Morvane/Logic/Planner/Availability/PlanAvailability.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanBlock.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanOutcome.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

// The questions and edits of a generated plan while the student works through it. Sessions
// are live while their assignment exists; the time of day is the now-minute, hour * 60 +
// minute of the context's clock (seconds dropped, NaN for an invalid clock), and today is
// PlannerContext::todayKey. Sessions are returned as the plan holds them.
namespace morvane::PlanLive {

// Milliseconds that a notice offering an undo stays up.
inline constexpr double undoLife = 10000;
// Minutes before its start from which a session of today may be started.
inline constexpr double startEarly = 10;
// The minute grid callers offer when booking a session.
inline constexpr double bookSnap = 15;

// ---- Queries ----

// The plan's sessions of existing assignments, in plan order.
[[nodiscard]] JSONValue::Array live(const PlannerData& data);
// Live sessions not done, on a later day or today with their end still to come.
[[nodiscard]] JSONValue::Array upcoming(const PlannerData& data, const PlannerContext& context);
// The upcoming sessions placed by hand ("manual").
[[nodiscard]] JSONValue::Array pinned(const PlannerData& data, const PlannerContext& context);
// The live sessions whose "dayKey" is this text, by start.
[[nodiscard]] JSONValue::Array sessionsFor(std::string_view dayKey, const PlannerData& data);

struct DayGroup {
    std::string key;
    double date = 0;  // local midnight of the key; NaN when malformed
    JSONValue::Array sessions;
};
// All live sessions by the text of their day key (code-unit order: "2025-9-30" after
// "2025-10-02"), each day by start.
[[nodiscard]] std::vector<DayGroup> daysGrouped(const PlannerData& data, const PlannerContext& context);
// "id1,id2*": the startable sessions' ids and the timer's own session, marked "*" while the
// timer runs and "~" while it is paused.
[[nodiscard]] std::string startSig(const PlannerData& data, const PlannerContext& context,
                                   const std::optional<std::string>& timerSessionId, bool timerRunning);

// Whether some live session's day key is a text not before today, done or not.
[[nodiscard]] bool isActive(const PlannerData& data, const PlannerContext& context);
// Today, not done, its assignment open, from startEarly minutes before its start until its end.
[[nodiscard]] bool startable(const JSONValue& session, const PlannerData& data, const PlannerContext& context);
// Live sessions not done, not the timer's, of open assignments, on an earlier day or ended today.
[[nodiscard]] JSONValue::Array missed(const PlannerData& data, const PlannerContext& context,
                                      const std::optional<std::string>& timerSessionId = std::nullopt);
// Local midnight of the due day of the session's work (the parent's for a study session);
// none without an assignment or a due date, NaN for an unreadable one.
[[nodiscard]] std::optional<double> deadline(const JSONValue& session, const PlannerData& data, const JSDate& dates);
// Number(0 + the "minutes" of the assignment's live sessions not done): a missing one gives NaN.
[[nodiscard]] double bookedMinutes(JS::Operand assignmentId, const PlannerData& data);
// The position in the plan's sessions of the first whose "id" === id, deleted assignments
// included; no id matches an entry without one.
[[nodiscard]] std::optional<std::size_t> index(const PlannerData& data, JS::Operand id);
// The first session with each id, in the order of the ids; repeats repeat.
[[nodiscard]] JSONValue::Array sessionsById(const JSONValue::Array& ids, const PlannerData& data);
// new Date(y, m, d, 0, minutes) of the day's local date: 1500 runs into 01:00 of the next day,
// 90.9 is 01:30; NaN for an invalid day or non-finite minutes.
[[nodiscard]] double dateAt(double day, double minutes, const JSDate& dates);
// The labels of blocks overlapping [start, end) strictly, each once, in order.
[[nodiscard]] std::vector<std::string> overlapNames(const std::vector<PlanBlock>& blocks, double start, double end);
// "Mon 9:00 AM, Mon 4:30 PM, Wed 1:15 PM and 2 more".
[[nodiscard]] std::string fitWhen(const JSONValue::Array& sessions, const JSDate& dates);

// The now-minute of the context's clock.
[[nodiscard]] double nowMinute(const PlannerContext& context);

// ---- Snapshots and undo ----

// The saved fields of one session before an edit; an absent value is a key it lacked.
struct Prev {
    JSONValue id;  // null when the session had none
    std::vector<std::pair<std::string, std::optional<JSONValue>>> fields;

    // The value saved under the key; absent when saved absent or not saved.
    [[nodiscard]] std::optional<JSONValue> value(std::string_view key) const;
};

// The keys each edit saves.
inline constexpr std::string_view relocateKeys[] = {"dayKey", "start", "end", "manual", "sittings", "overlapOk"};
inline constexpr std::string_view moveKeys[] = {"dayKey", "start", "end", "manual", "sittings"};
inline constexpr std::string_view setKeys[] = {"dayKey", "start", "end", "minutes", "manual", "sittings", "overlapOk"};

[[nodiscard]] Prev snapshot(const JSONValue& session, std::span<const std::string_view> keys);
// Puts the six relocation keys of each saved session back ("overlapOk" only when truthy),
// skipping sessions that left the plan, then sorts the plan (resortOrSort).
void undoRelocate(const std::vector<Prev>& prev, PlannerData& data);
// The restore of a set edit: every saved pair back, then "overlapOk" removed unless truthy.
void restoreSetEdit(JSONObject& session, const Prev& prev);

// ---- Relocation and catching up ----

struct Relocation {
    JSONValue::Array placed;  // ids of moved sessions (null for none)
    JSONValue::Array stuck;
    std::vector<Prev> prev;
};
// Moves each session to the nearest free time before its due day (today at the latest),
// earlier deadlines first, within the daily cap when some day allows it. `nearOwn` tries the
// session's own day first, then later days, then earlier ones. Sessions stay unsorted.
[[nodiscard]] Relocation relocate(const JSONValue::Array& ids, bool nearOwn, PlannerData& data,
                                  const PlannerContext& context);
// The same with the calendar events the caller read (or reads them into `events` when asked).
[[nodiscard]] Relocation relocate(const JSONValue::Array& ids, bool nearOwn, PlannerData& data,
                                  const PlannerContext& context,
                                  std::optional<PlanAvailability::CalendarEvents>& events);
// Relocates every missed session: "Moved 2 sessions. The first is tomorrow at 4:00 PM".
[[nodiscard]] PlanOutcome catchUp(PlannerData& data, const PlannerContext& context,
                                  const std::optional<std::string>& timerSessionId = std::nullopt);

// ---- Conflicts with busy time ----

struct Conflict {
    JSONValue session;
    std::vector<std::string> labels;  // what it overlaps, less what the student accepted
};
using Signatures = std::unordered_set<std::string, text::Hash, text::Equal>;
struct FreshConflicts {
    std::vector<Conflict> fresh;
    Signatures sig;
};

[[nodiscard]] std::vector<Conflict> conflicts(const PlannerData& data, const PlannerContext& context);
// "Soccer and Work and 1 more".
[[nodiscard]] std::string conflictNames(const std::vector<Conflict>& list);
// "a1|Soccer,Busy".
[[nodiscard]] std::string conflictSig(const Conflict& conflict);
// The conflicts whose signature `seen` lacks; none on the first look (no `seen`).
[[nodiscard]] FreshConflicts freshConflicts(const PlannerData& data, const PlannerContext& context,
                                            const std::optional<Signatures>& seen);
// "2 planned sessions now overlap Soccer and Busy", "Move them", 9000 ms.
[[nodiscard]] PlanNotice conflictToast(const std::vector<Conflict>& list);
// Accepts the labels on the session: "overlapOk" becomes its old entries and the labels, once each.
void markKept(JSONObject& session, const std::vector<std::string>& labels);
[[nodiscard]] PlanOutcome fixConflicts(PlannerData& data, const PlannerContext& context);
[[nodiscard]] PlanOutcome leaveConflicts(PlannerData& data, const PlannerContext& context);

// ---- Ticking, fitting and editing sessions ----

// Flips "done" (dropping "doneBy"): a tick credits "minutes" to today's focus log and records
// "loggedOn"; an untick takes back "loggedMins" (else "minutes") from the "loggedOn" day. The
// session after the change, or none for an id the plan does not hold as text.
std::optional<JSONValue> toggle(std::string_view id, PlannerData& data, const PlannerContext& context);
// The assignment to ask about once its last live session is ticked: open, not done in class.
[[nodiscard]] std::optional<std::string> askAfterDone(const std::optional<JSONValue>& session, const PlannerData& data);

struct Fit {
    JSONValue::Array added;
    JSONValue::Array unplaced;
    PlanOutcome::Undo undo;  // set when the plan changed
};
// Plans the open, not in-class assignments with these text ids around every upcoming session
// (less the dropped ones) without moving anything. None without a plan, with nothing to fit,
// or, unless forced, with "autoSchedule" off or no active plan.
std::optional<Fit> fitNew(const std::vector<std::string>& ids, bool force, const std::vector<std::string>& dropIds,
                          PlannerData& data, const PlannerContext& context);

struct FitAdded {
    Fit fit;
    PlanOutcome outcome;
};
// Fits the assignments whose ids were not among `beforeIds`: "Added "Essay" to your plan: Tue 4:30 PM".
std::optional<FitAdded> fitAdded(const std::unordered_set<std::string, text::Hash, text::Equal>& beforeIds,
                                 PlannerData& data, const PlannerContext& context);
// Raises the estimate to what is studied and booked plus `minutes` and fits the extra time.
[[nodiscard]] PlanOutcome addTime(std::string_view id, double minutes, PlannerData& data,
                                  const PlannerContext& context);
// "plan" becomes null: "Plan cleared".
[[nodiscard]] PlanOutcome clear(PlannerData& data);

struct SessionChange {
    std::optional<std::string> day;  // absent or empty keeps the day
    std::optional<double> start;     // absent (or not finite) keeps the start
    std::optional<double> minutes;   // absent, 0 or NaN keeps the length
};
// To the day holding `to`: at its own time when free there, else the day's first slot.
[[nodiscard]] PlanOutcome moveLiveSession(std::string_view id, double to, PlannerData& data,
                                          const PlannerContext& context);
// Day, start and length as given, overlaps recorded in "overlapOk"; refused past midnight, in
// the past (when moved in time) and after the due day.
[[nodiscard]] PlanOutcome setLiveSession(std::string_view id, const SessionChange& change, PlannerData& data,
                                         const PlannerContext& context);
[[nodiscard]] PlanOutcome removeLiveSession(std::string_view id, PlannerData& data);
// Puts one open session before (or after) another of its day and lays the day's open sessions
// out again from the first one's start, a break apart, around finished ones.
[[nodiscard]] PlanOutcome reorderLiveSession(std::string_view id, std::string_view before, bool after,
                                             PlannerData& data, const PlannerContext& context);

// ---- Booking ----

// Open, not in-class assignments with a due date on or after the day, earliest due first.
[[nodiscard]] JSONValue::Array bookableFor(std::string_view dayKey, const PlannerData& data,
                                           const PlannerContext& context);
// 45 without an assignment, 30 when nothing is left, else what is left rounded to 5 within 15–90.
[[nodiscard]] double bookSuggestMins(const std::optional<JSONValue>& assignment, const PlannerData& data);
// Whether the start lies more than 15 minutes in the past.
[[nodiscard]] bool bookTimePassed(double day, double start, const PlannerContext& context);
// A session placed by hand at the chosen time, its overlaps recorded: "Booked 1h 30m for Essay
// draft: Tue 4:30 PM, overlapping Soccer and Chemistry". Creates an empty plan when there is none.
[[nodiscard]] PlanOutcome bookSession(std::string_view assignmentId, std::string_view dayKey, double start,
                                      double minutes, PlannerData& data, const PlannerContext& context);

// ---- Prep-time answers, drafts and due dates ----

// The test or quiz due in the last seven days (not today) that has no answer yet, the latest first.
[[nodiscard]] std::optional<JSONValue> prepAskCandidate(const PlannerData& data, const PlannerContext& context);
// Records "more", "right" or "less" ("skip" marks it skipped) and says what later ones of its
// class and type now get: "From now on, Biology tests get about 20% more prep time".
[[nodiscard]] PlanOutcome prepAnswer(std::string_view id, std::string_view answer, PlannerData& data,
                                     const PlannerContext& context);
// Stores the draft with the current plan's done sessions carried in: "Plan set. 12 sessions across 5 days".
[[nodiscard]] PlanOutcome accept(const std::optional<JSONObject>& draft, PlannerData& data);
// Drops every session with this text id and recounts the draft's "totalMins" and "dayCount".
void draftDrop(std::string_view id, JSONObject& draft);
// The due date's day becomes `dayKey`, its time of day kept ("23:59:00" without one); logged as "moved".
[[nodiscard]] PlanOutcome moveDueDate(std::string_view id, std::string_view dayKey, PlannerData& data,
                                      const PlannerContext& context);

using DraftUndo = std::function<void(JSONObject& draft, const PlannerData& data, const PlannerContext& context)>;
struct DraftMove {
    std::optional<PlanNotice> notice;
    DraftUndo undo;
};
// A draft session to the first free time of another day: "Moved to Friday at 4:00 PM".
[[nodiscard]] DraftMove draftMove(std::string_view id, std::string_view dayKey, JSONObject& draft,
                                  const PlannerData& data, const PlannerContext& context);
// A hand edit of day, "HH:MM" start and typed length, without a free-time check: "Block updated".
std::optional<PlanNotice> draftApplyEdit(std::string_view id, std::string_view day, std::string_view time,
                                         std::string_view mins, JSONObject& draft);

}  // namespace morvane::PlanLive
