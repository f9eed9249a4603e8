#include "Morvane/Model/Assignment.h"

#include <cmath>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/Dates/JSDate.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane {
namespace {

// The series rules over a record's own properties, for a view's object and a stored object alike.
template <typename Record>
bool hasOwnRecurrence(const Record& record) {
    const auto value = record["recurrence"];
    return JS::truthy(value) && !(*value == JSONValue("none"));
}

template <typename Record>
bool inSeries(const Record& record) {
    return hasOwnRecurrence(record) || JS::truthy(record["parentId"]);
}

template <typename Record>
std::optional<std::string> seriesIdOf(const Record& record) {
    if (const auto parent = record["parentId"]; JS::truthy(parent)) return JS::toString(parent);
    if (hasOwnRecurrence(record)) return JS::toString(record["id"]);
    return std::nullopt;
}

}  // namespace

std::optional<Assignment> Assignment::from(const JSONValue& value) {
    if (auto object = value.objectValue()) return Assignment(*object);
    return std::nullopt;
}

std::string Assignment::id() const {
    return JS::toString(raw_["id"]);
}

std::string Assignment::title() const {
    return record::textOrConverted(raw_["title"]);
}

std::string Assignment::type() const {
    return record::truthyText(raw_["type"]).value_or("assignment");
}

std::string Assignment::priority() const {
    return record::truthyText(raw_["priority"]).value_or("none");
}

bool Assignment::completed() const {
    return JS::truthy(raw_["completed"]);
}

std::optional<JSONValue> Assignment::dueDate() const {
    return raw_["dueDate"];
}

std::optional<std::string> Assignment::classId() const {
    const auto value = raw_["classId"];
    if (!value || value->isNull()) return std::nullopt;
    return JS::toString(value);
}

std::string Assignment::description() const {
    return record::text(raw_["description"]).value_or("");
}

std::optional<std::string> Assignment::completedAt() const {
    return record::text(raw_["completedAt"]);
}

std::optional<std::string> Assignment::studyFor() const {
    return record::truthyText(raw_["studyFor"]);
}

std::optional<std::string> Assignment::parentId() const {
    return record::truthyText(raw_["parentId"]);
}

std::string Assignment::recurrence() const {
    return record::truthyText(raw_["recurrence"]).value_or("none");
}

bool Assignment::isSeriesRoot() const {
    return hasOwnRecurrence(raw_);
}

bool Assignment::isRecurring() const {
    return inSeries(raw_);
}

std::optional<std::string> Assignment::seriesId() const {
    return seriesIdOf(raw_);
}

bool Assignment::isSeriesRoot(const JSONValue& record) {
    return record.isObject() && hasOwnRecurrence(record);
}

bool Assignment::isRecurring(const JSONValue& record) {
    return record.isObject() && inSeries(record);
}

std::optional<std::string> Assignment::seriesId(const JSONValue& record) {
    if (!record.isObject()) return std::nullopt;
    return seriesIdOf(record);
}

std::optional<std::string> Assignment::recurrenceEndDate() const {
    return record::text(raw_["recurrenceEndDate"]);
}

std::vector<std::int64_t> Assignment::customDOW() const {
    return record::wholeNumbers(raw_["customDOW"]);
}

std::optional<std::int64_t> Assignment::estMinutes() const {
    return record::positiveWholeNumber(raw_["estMinutes"]);
}

std::optional<std::int64_t> Assignment::doneMinutes() const {
    return record::positiveWholeNumber(raw_["doneMinutes"]);
}

std::optional<std::int64_t> Assignment::actualMinutes() const {
    return record::positiveWholeNumber(raw_["actualMinutes"]);
}

bool Assignment::inClass() const {
    return JS::truthy(raw_["inClass"]);
}

bool Assignment::pinned() const {
    return JS::truthy(raw_["pinned"]);
}

JSONValue::Array Assignment::attachments() const {
    return record::elements(raw_["attachments"]);
}

std::vector<std::int64_t> Assignment::reminderDays() const {
    return record::wholeNumbers(raw_["reminderDays"]);
}

std::optional<std::string> Assignment::sourcePlatform() const {
    return record::text(raw_["sourcePlatform"]);
}

std::optional<std::string> Assignment::sourceUrl() const {
    return record::nonEmptyText(raw_["sourceUrl"]);
}

std::optional<double> Assignment::points() const {
    if (auto value = raw_["points"]) return value->numberValue();
    return std::nullopt;
}

double Assignment::dueTime(const JSDate& dates) const {
    return dates.timeOf(raw_["dueDate"]);
}

bool Assignment::hasSpecificTime(const JSDate& dates) const {
    const auto local = dates.fields(dueTime(dates));
    return local && !(local->hour == 23 && local->minute == 59);
}

}  // namespace morvane

std::size_t std::hash<morvane::Assignment>::operator()(const morvane::Assignment& assignment) const {
    return morvane::text::hash(assignment.id());
}
