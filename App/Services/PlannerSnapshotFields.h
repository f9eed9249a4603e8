/*
 * Lists the JSON keys and members of each snapshot record for a visitor that does the actual
 * reading. The visitor decides what `required` and `optional` do, so the same list fills a record
 * from a tree, matches one key during the direct reading, and afterwards checks that nothing
 * required was missing. The direct reading marks fields by their position in the list, so each
 * overload must make the same calls in the same order every time, with at most 64 fields to a
 * record.
 */
#pragma once

#include "App/Services/PlannerSnapshot.h"

// Each record's fields, once for every reading of them (the tree, the direct reading, and the
// tests that compare the two): `fields.required(key, member)` for a present, non-null value of
// the member's type, `fields.optional(key, member)` for one that missing or null leaves at its
// default.
namespace talvor::snapshotFields {

// The record's type picks the overload. The direct reading also tests whether an overload exists
// to decide if a member is a nested record, so a record added without one would be read through
// `decoding::Reader` instead.
template <class Fields>
void describe(PlannerSnapshot::Class& record, Fields& fields) {
    fields.required("id", record.id);
    fields.required("name", record.name);
    fields.required("color", record.color);
}

template <class Fields>
void describe(PlannerSnapshot::Item& record, Fields& fields) {
    fields.required("id", record.id);
    fields.required("title", record.title);
    fields.required("dueDate", record.dueDate);
    fields.required("classId", record.classId);
}

template <class Fields>
void describe(PlannerSnapshot::Timer::Choice& record, Fields& fields) {
    fields.required("id", record.id);
    fields.required("title", record.title);
}

template <class Fields>
void describe(PlannerSnapshot::Timer& record, Fields& fields) {
    fields.required("state", record.state);
    fields.required("running", record.running);
    fields.required("secs", record.secs);
    fields.required("total", record.total);
    // Required even for a stopped timer, although `secondsLeft` uses it only while `running` is
    // true.
    fields.required("endAt", record.endAt);
    fields.required("classId", record.classId);
    fields.required("sessionTitle", record.sessionTitle);
    fields.required("kind", record.kind);
    fields.optional("ringing", record.ringing);
    fields.optional("canMore", record.canMore);
    // Defaults to true, unlike the flags beside it, so a page that leaves it out is read as true.
    fields.optional("mine", record.mine);
    fields.optional("asgnId", record.asgnId);
    fields.optional("asgnTitle", record.asgnTitle);
    fields.optional("asgnChoices", record.asgnChoices);
    fields.optional("music", record.music);
}

template <class Fields>
void describe(PlannerSnapshot::Preset& record, Fields& fields) {
    fields.required("mins", record.mins);
    fields.required("label", record.label);
}

template <class Fields>
void describe(PlannerSnapshot::ScheduleDay::Block& record, Fields& fields) {
    fields.required("kind", record.kind);
    fields.required("s", record.s);
    fields.required("e", record.e);
    fields.required("title", record.title);
    fields.required("color", record.color);
    fields.required("done", record.done);
    fields.required("classId", record.classId);
    fields.required("assignmentId", record.assignmentId);
}

template <class Fields>
void describe(PlannerSnapshot::ScheduleDay& record, Fields& fields) {
    fields.required("date", record.date);
    fields.required("labels", record.labels);
    // These are `Block` records, while the snapshot's own `items` are `Item` records. The member's
    // type, not the key, chooses how the elements are read.
    fields.required("items", record.items);
}

template <class Fields>
void describe(PlannerSnapshot::SessionReminder& record, Fields& fields) {
    fields.required("id", record.id);
    fields.required("at", record.at);
    fields.required("title", record.title);
    fields.required("body", record.body);
}

template <class Fields>
void describe(PlannerSnapshot::NextSession& record, Fields& fields) {
    fields.required("id", record.id);
    fields.required("title", record.title);
    fields.required("start", record.start);
    fields.required("end", record.end);
    fields.required("minutes", record.minutes);
    fields.required("className", record.className);
}

template <class Fields>
void describe(PlannerSnapshot::Goal& record, Fields& fields) {
    fields.required("id", record.id);
    fields.required("title", record.title);
}

// The root record. One missing required field, here or in a nested record that is present, rejects
// the whole snapshot rather than leaving a partial one, so a new field that some pages may not
// send has to be optional.
template <class Fields>
void describe(PlannerSnapshot& record, Fields& fields) {
    fields.required("signedIn", record.signedIn);
    fields.required("locked", record.locked);
    fields.optional("booting", record.booting);
    fields.optional("account", record.account);
    fields.required("classes", record.classes);
    fields.required("dueToday", record.dueToday);
    fields.required("next", record.next);
    // A missing list stays empty, so consumers cannot tell it from an empty list that was sent.
    fields.optional("items", record.items);
    fields.optional("doneIds", record.doneIds);
    fields.required("timer", record.timer);
    fields.optional("presets", record.presets);
    fields.required("focusMins", record.focusMins);
    fields.optional("schedule", record.schedule);
    fields.optional("notificationsOn", record.notificationsOn);
    fields.optional("sessionReminders", record.sessionReminders);
    // Held as `std::optional`, so missing or null stays none. When a value is present, all of its
    // own required fields must be too.
    fields.optional("nextSession", record.nextSession);
    // No overload here describes `WidgetData::Streak`, so the direct reading takes it from a small
    // tree of its own span.
    fields.optional("streak", record.streak);
    fields.optional("goals", record.goals);
}

}  // namespace talvor::snapshotFields
