/*
 * Adds, removes and clears study sessions, and reads and writes the done minutes. An edit takes a
 * copy of a list from the planner data, changes it and sets it back whole, so the checks that
 * return early come before any write. Minutes that arrive as text go through parsedOrZero; its 0
 * stands for both unreadable text and a real zero, and the caller decides what that means.
 */
#include "Morvane/Logic/StudyPlans/SessionEdits.h"

#include <cmath>
#include <memory>
#include <unordered_set>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "Morvane/ICUSupport.h"
#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/PlannerLogic.h"
#include "Morvane/Logic/StudyPlans/JSNumberFunctions.h"
#include "Morvane/Logic/StudyPlans/MakeStudySession.h"
#include "Morvane/Logic/StudyPlans/StudySessions.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::StudyPlans {
namespace {

// parseInt(text, 10) || 0.
double parsedOrZero(std::string_view text) {
    const double parsed = jsParseInt(text);
    // The zero test also catches -0, so "-0" gives plain 0 as "abc" does.
    return std::isnan(parsed) || parsed == 0 ? 0 : parsed;
}

// Compares the field as text only, so a number is never a match, and elements that are not objects
// are kept as they are.
JSONValue::Array without(const JSONValue::Array& records, std::string_view key, std::string_view id) {
    JSONValue::Array kept;
    for (const JSONValue& record : records) {
        if (!(record.isObject() && record::isText(record[key], id))) kept.push_back(record);
    }
    return kept;
}

}  // namespace

AddOutcome addSession(std::string_view parentId, std::string_view date, std::string_view title,
                      std::string_view minutes, PlannerData& data, const PlannerContext& context) {
    const auto parent = assignment(parentId, data);
    if (!parent) return AddOutcome::noParent();
    const std::string trimmed = JS::trim(title);
    const double parsed = parsedOrZero(minutes);
    // "0" and "abc" both give the default 30, while "-20" stays -20, since only zero is replaced.
    const double length = parsed == 0 ? defaultMinutes : parsed;
    if (date.empty()) return AddOutcome::refused("Pick a date");
    if (trimmed.empty())
        return AddOutcome::refused(isProjectLike(*parent) ? "Name the step" : "What are you studying?");

    JSONValue::Array records = record::elements(data["assignments"]);
    std::vector<std::string> before;
    for (const JSONValue& record : records) before.push_back(JS::toString(record["id"]));
    JSONObject session = makeStudySession(*parent, date, JSONValue(trimmed), length, context);
    // Read before the session is moved into the records on the next line.
    std::string id = JS::toString(session["id"]);
    records.emplace_back(std::move(session));
    data.set("assignments", JSONValue(std::move(records)));
    return AddOutcome::added(std::move(id), std::move(before));
}

void deleteSession(std::string_view id, PlannerData& data) {
    data.set("assignments", without(record::elements(data["assignments"]), "id", id));
    data.set("reminders", without(record::elements(data["reminders"]), "assignmentId", id));
}

std::int64_t clearPlan(std::string_view parentId, PlannerData& data, const JSDate& dates) {
    const JSONValue::Array sessions = sessionsOf(parentId, data, dates);
    if (sessions.empty()) return 0;
    // Arrays and objects get references below 0, which no record's field can have.
    std::unordered_set<JS::Key> ids;
    for (const JSONValue& session : sessions) {
        const auto id = session["id"];
        if (!(id && (id->isArray() || id->isObject()))) ids.insert(JS::Key(id, 0));
    }
    const auto kept = [&](std::string_view key, const JSONValue::Array& records) {
        JSONValue::Array out;
        for (std::size_t i = 0; i < records.size(); ++i) {
            // The first record gets reference -1 and the third -3, against the 0 used for the
            // stored ids, so an array or object field finds no match.
            if (!ids.contains(JS::Key(records[i][key], -1 - static_cast<std::int64_t>(i)))) out.push_back(records[i]);
        }
        return out;
    };
    data.set("assignments", kept("id", record::elements(data["assignments"])));
    data.set("reminders", kept("assignmentId", record::elements(data["reminders"])));
    return std::ssize(sessions);
}

double doneValue(std::string_view text) {
    return jsMax({0, parsedOrZero(text)});
}

bool saveDone(std::string_view id, std::string_view value, PlannerData& data) {
    JSONValue::Array records = record::elements(data["assignments"]);
    const auto position = PlannerLogic::indexOfId(id, records);
    if (!position) return false;
    const double done = doneValue(value);
    // A zero is stored as null, so "0", "-5" and "abc" all clear the field.
    records[*position].mutableObject()->set("doneMinutes", done > 0 ? JSONValue(done) : JSONValue(nullptr));
    data.set("assignments", JSONValue(std::move(records)));
    return true;
}

std::string addDoneValue(std::string_view current, double minutes) {
    // The floor of 0 applies after the addition, so a negative amount can take minutes back but
    // not go below nothing: 20 and -15 give 5.
    return jsNumberString(jsMax({0, parsedOrZero(current) + minutes}));
}

std::string numberInputValue(std::string_view text) {
    std::string value(text);
    // The length test leaves a lone "." for the pattern to refuse. At most one point is dropped:
    // "1.." becomes "1.", which fails too.
    if (value.size() >= 2 && value.back() == '.') value.pop_back();
    // Compiled at the first call and kept for later ones. The anchors make the search cover the
    // whole text, so "12px" finds nothing.
    static const std::unique_ptr<icu::RegexPattern> pattern = icusupport::compiledPattern(
        icu::UnicodeString(uR"(^-?(\d+(\.\d+)?|\.\d+)([eE][+-]?\d+)?$)"), 0, "the number input pattern");
    return icusupport::finds(*pattern, icusupport::unicodeString(value)) ? value : std::string();
}

}  // namespace morvane::StudyPlans
