/*
 * Turns the widget feed into JSON text and back, and saves it to disk. Writing starts in json(),
 * which builds one JSON object from the encode() overloads and the list helpers; save() checks the
 * length of that text and hands it to the shared folder. Reading runs from read() into the
 * decode() functions, which fetch each field by name. The two directions share nothing but the key
 * strings, so a key renamed or added on one side must change on the other too.
 */
#include "Shared/WidgetData.h"

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Shared/SharedFolder.h"

namespace talvor {

namespace {

using decoding::optional;
using decoding::required;
using morvane::JSONObject;
using morvane::JSONValue;

JSONValue texts(const std::vector<decoding::Text>& list) {
    JSONValue::Array out;
    for (const auto& text : list) out.emplace_back(std::string(text));
    return out;
}

// These must stand before records(): ordinary lookup for the call inside the template sees only
// what is declared above it, and lookup by argument type does not find functions in an unnamed
// namespace.
JSONObject encode(const WidgetData::Item& item);
JSONObject encode(const WidgetData::ScheduleDay::Block& block);
JSONObject encode(const WidgetData::ScheduleDay& day);

template <typename T>
JSONValue records(const std::vector<T>& list) {
    JSONValue::Array out;
    for (const T& record : list) out.emplace_back(encode(record));
    return out;
}

JSONObject encode(const WidgetData::Item& item) {
    return {{"id", std::string(item.id)},
            {"title", std::string(item.title)},
            {"className", std::string(item.className)},
            {"classColor", std::string(item.classColor)},
            {"due", item.due},
            {"hasTime", item.hasTime}};
}

JSONObject encode(const WidgetData::ScheduleDay::Block& block) {
    JSONObject out{{"kind", std::string(block.kind)},
                   {"start", block.start},
                   {"end", block.end},
                   {"title", std::string(block.title)},
                   {"color", std::string(block.color)},
                   {"done", block.done},
                   {"assignmentId", std::string(block.assignmentId)}};
    // A block without a class has no "classId" key at all; decode() reads the missing key back as
    // none.
    if (block.classId) out.set("classId", JSONValue(std::string(*block.classId)));
    return out;
}

JSONObject encode(const WidgetData::ScheduleDay& day) {
    return {{"day", day.day}, {"labels", texts(day.labels)}, {"blocks", records(day.blocks)}};
}

JSONObject encode(const WidgetData::Timer& timer) {
    JSONValue::Array presets;
    for (std::int64_t minutes : timer.presets) presets.emplace_back(minutes);
    JSONObject out{{"state", std::string(timer.state)},
                   {"ringing", timer.ringing},
                   {"total", timer.total},
                   {"secsLeft", timer.secsLeft}};
    // Left out for a timer without an end, so it cannot go in the list above, which takes its
    // fields unconditionally.
    if (timer.endAt) out.set("endAt", JSONValue(*timer.endAt));
    out.set("isBreak", JSONValue(timer.isBreak));
    out.set("className", JSONValue(std::string(timer.className)));
    out.set("classColor", JSONValue(std::string(timer.classColor)));
    out.set("sessionTitle", JSONValue(std::string(timer.sessionTitle)));
    out.set("presets", JSONValue(std::move(presets)));
    return out;
}

JSONObject encode(const WidgetData::Streak& streak) {
    JSONObject hist;
    // The day keys become the member names, such as {"2025-03-07": 1}; the map hands them over in
    // sorted order, which for zero-padded keys is by date.
    for (const auto& [key, value] : streak.hist) hist.set(key, JSONValue(value));
    return {{"count", streak.count},
            {"best", streak.best},
            {"lastDate", std::string(streak.lastDate)},
            {"hist", std::move(hist)},
            {"freezeNext", std::string(streak.freezeNext)}};
}

}  // namespace

// required() throws decoding::Failure for a field that is missing or of the wrong type, so no
// half-filled item is returned.
WidgetData::Item WidgetData::Item::decode(const JSONObject& object) {
    Item item;
    required(object, "id", item.id);
    required(object, "title", item.title);
    required(object, "className", item.className);
    required(object, "classColor", item.classColor);
    required(object, "due", item.due);
    required(object, "hasTime", item.hasTime);
    return item;
}

WidgetData::ScheduleDay::Block WidgetData::ScheduleDay::Block::decode(const JSONObject& object) {
    Block block;
    required(object, "kind", block.kind);
    required(object, "start", block.start);
    required(object, "end", block.end);
    required(object, "title", block.title);
    required(object, "color", block.color);
    required(object, "done", block.done);
    required(object, "assignmentId", block.assignmentId);
    optional(object, "classId", block.classId);
    return block;
}

WidgetData::ScheduleDay WidgetData::ScheduleDay::decode(const JSONObject& object) {
    ScheduleDay day;
    required(object, "day", day.day);
    required(object, "labels", day.labels);
    required(object, "blocks", day.blocks);
    return day;
}

WidgetData::Timer WidgetData::Timer::decode(const JSONObject& object) {
    Timer timer;
    required(object, "state", timer.state);
    required(object, "ringing", timer.ringing);
    required(object, "total", timer.total);
    required(object, "secsLeft", timer.secsLeft);
    // The counterpart of the key the encoder leaves out: without it `endAt` stays empty and the
    // timer still decodes.
    optional(object, "endAt", timer.endAt);
    required(object, "isBreak", timer.isBreak);
    required(object, "className", timer.className);
    required(object, "classColor", timer.classColor);
    required(object, "sessionTitle", timer.sessionTitle);
    required(object, "presets", timer.presets);
    return timer;
}

WidgetData::Streak WidgetData::Streak::decode(const JSONObject& object) {
    Streak streak;
    required(object, "count", streak.count);
    required(object, "best", streak.best);
    required(object, "lastDate", streak.lastDate);
    required(object, "hist", streak.hist);
    required(object, "freezeNext", streak.freezeNext);
    return streak;
}

// The first four fields make a feed; the three sections after them may be missing, and a feed
// without them still reads. A failure inside a nested record, say an item of "today" without
// "due", gives up the whole feed and not just that item.
WidgetData WidgetData::decode(const JSONObject& object) {
    WidgetData data;
    required(object, "updated", data.updated);
    required(object, "signedIn", data.signedIn);
    required(object, "today", data.today);
    required(object, "upcoming", data.upcoming);
    optional(object, "schedule", data.schedule);
    optional(object, "timer", data.timer);
    optional(object, "streak", data.streak);
    return data;
}

std::optional<WidgetData> WidgetData::read(std::string_view json) {
    return decoding::fromJSON<WidgetData>(json);
}

std::string WidgetData::json() const {
    JSONObject out{
        {"updated", updated}, {"signedIn", signedIn}, {"today", records(today)}, {"upcoming", records(upcoming)}};
    // An empty schedule is written as [] and an absent one not at all, so the two remain distinct
    // in the text.
    if (schedule) out.set("schedule", records(*schedule));
    if (timer) out.set("timer", JSONValue(encode(*timer)));
    if (streak) out.set("streak", JSONValue(encode(*streak)));
    std::string text;
    morvane::JSONWriter::write(JSONValue(std::move(out)), text);
    return text;
}

std::error_code WidgetData::save(const std::filesystem::path& support) const {
    const std::string text = json();
    // The limit counts the bytes of the finished text and is inclusive: 8 * 1024 * 1024 = 8388608
    // bytes are still written, one more is refused before the file is touched.
    if (text.size() > kLargestFeed) return std::make_error_code(std::errc::file_too_large);
    // The program writes the feed anew from the page's next snapshot.
    return SharedFolder::writeAtomically(file(support), text, SharedFolder::Durability::rebuilt);
}

std::filesystem::path WidgetData::file(const std::filesystem::path& support) {
    return support / "widget.json";
}

}  // namespace talvor
