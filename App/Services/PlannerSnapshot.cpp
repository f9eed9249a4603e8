/*
 * Builds the planner's snapshot from the page's JSON and answers questions about it. Text goes
 * first to the direct reading and then, if that declines, to a parsed tree. Each record's `decode`
 * takes the tree path through `fromTree`, which lets `describe` list the fields to fill. Due dates
 * are left to `DueReader`, so parsing and the test for a time share one set of rules.
 */
#include "App/Services/PlannerSnapshot.h"

#include <cmath>
#include <memory>

#include <unicode/timezone.h>

#include "App/Services/PlannerSnapshotFields.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Model/RecordReading.h"
#include "Platform/Clock.h"

namespace talvor {

namespace {

// The fields read from a parsed object, in the order `describe` lists them.
struct TreeFields {
    // Borrowed, so the parsed object must outlive this visitor.
    const morvane::JSONObject& object;

    template <class T>
    void required(std::string_view key, T& out) {
        decoding::required(object, key, out);
    }
    template <class T>
    void optional(std::string_view key, T& out) {
        decoding::optional(object, key, out);
    }
};

template <class Record>
Record fromTree(const morvane::JSONObject& object) {
    // Starts from the member initialisers, which is what an optional field keeps when its key is
    // missing or null.
    Record record;
    TreeFields fields{object};
    snapshotFields::describe(record, fields);
    return record;
}

}  // namespace

PlannerSnapshot::Class PlannerSnapshot::Class::decode(const morvane::JSONObject& object) {
    return fromTree<Class>(object);
}

PlannerSnapshot::Item PlannerSnapshot::Item::decode(const morvane::JSONObject& object) {
    return fromTree<Item>(object);
}

PlannerSnapshot::Timer::Choice PlannerSnapshot::Timer::Choice::decode(const morvane::JSONObject& object) {
    return fromTree<Choice>(object);
}

PlannerSnapshot::Timer PlannerSnapshot::Timer::decode(const morvane::JSONObject& object) {
    return fromTree<Timer>(object);
}

PlannerSnapshot::Preset PlannerSnapshot::Preset::decode(const morvane::JSONObject& object) {
    return fromTree<Preset>(object);
}

PlannerSnapshot::ScheduleDay::Block PlannerSnapshot::ScheduleDay::Block::decode(const morvane::JSONObject& object) {
    return fromTree<Block>(object);
}

PlannerSnapshot::ScheduleDay PlannerSnapshot::ScheduleDay::decode(const morvane::JSONObject& object) {
    return fromTree<ScheduleDay>(object);
}

PlannerSnapshot::SessionReminder PlannerSnapshot::SessionReminder::decode(const morvane::JSONObject& object) {
    return fromTree<SessionReminder>(object);
}

PlannerSnapshot::NextSession PlannerSnapshot::NextSession::decode(const morvane::JSONObject& object) {
    return fromTree<NextSession>(object);
}

PlannerSnapshot::Goal PlannerSnapshot::Goal::decode(const morvane::JSONObject& object) {
    return fromTree<Goal>(object);
}

PlannerSnapshot PlannerSnapshot::decode(const morvane::JSONObject& object) {
    return fromTree<PlannerSnapshot>(object);
}

std::optional<PlannerSnapshot> PlannerSnapshot::decode(std::string_view json) {
    // None here does not mean bad text: repeated or non-ASCII keys also decline. The tree
    // therefore reads the whole text again and gives the final answer.
    if (auto snapshot = decodeDirectly(json)) return snapshot;
    return decoding::fromJSON<PlannerSnapshot>(json);
}

std::optional<PlannerSnapshot::Instant> PlannerSnapshot::parseDue(std::string_view text, const icu::TimeZone& zone) {
    // Builds a reader for each call; a caller with many dates in one zone should keep one
    // `DueReader` instead.
    return DueReader(zone).parse(text);
}

bool PlannerSnapshot::Item::hasTime(const icu::TimeZone& zone) const {
    const DueReader reader(zone);
    const auto due = reader.parse(dueDate);
    // An unreadable date gives false, the same answer as a date without a time.
    return due && reader.hasTime(*due);
}

std::int64_t PlannerSnapshot::secondsLeft(Instant now) const {
    // A stopped timer has its remaining time in `secs`; `endAt` is not consulted.
    if (!timer.running) return morvane::record::saturatedWholeNumber(timer.secs);
    const double nowMillis = since1970::milliseconds(now);
    // Rounded up, so a running timer reaches 0 only at its end: 1,500 ms left gives 2, and 1 ms
    // left gives 1.
    double left = std::ceil((timer.endAt - nowMillis) / 1000);
    return left < 0 ? 0 : morvane::record::saturatedWholeNumber(left);
}

std::optional<std::string> PlannerSnapshot::className(std::string_view classId) const {
    // The first class with a matching id wins, and its name is returned as a copy that does not
    // depend on the snapshot's lifetime.
    for (const Class& entry : classes)
        if (morvane::text::equal(entry.id, classId)) return std::string(entry.name);
    return std::nullopt;
}

}  // namespace talvor
