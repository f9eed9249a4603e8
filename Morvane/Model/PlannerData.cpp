#include "Morvane/Model/PlannerData.h"

#include "Morvane/JSON/JS.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane {
namespace {

JSONValue newValueOf(std::string_view key) {
    if (key == "grades" || key == "notes") return JSONObject();
    if (key == "settings") return PlannerData::settingsDefaults();
    if (key == "plan") return nullptr;
    if (key == "focus") {
        return JSONObject{{"days", JSONObject()}, {"streak", JSONObject{{"count", 0}, {"lastDate", ""}}}};
    }
    return JSONValue::Array();
}

// The first object of the array under `key` whose "id" is the text `id`.
OptionalRef<const JSONValue> findById(const PlannerData& data, std::string_view key, std::string_view id) {
    for (const JSONValue& element : record::elements(data[key])) {
        if (record::isText(element["id"], id)) return OptionalRef<const JSONValue>(&element);
    }
    return std::nullopt;
}

template <typename View>
std::vector<View> viewsOf(OptionalRef<const JSONValue> list) {
    std::vector<View> out;
    for (const JSONValue& element : record::elements(list)) {
        if (auto view = View::from(element)) out.push_back(std::move(*view));
    }
    return out;
}

}  // namespace

const JSONValue& PlannerData::settingsDefaults() {
    static const JSONValue defaults =
        JSONObject{{"theme", "system"}, {"schoolUrl", ""}, {"schoolName", "MyTalvor"}, {"notifications", true}};
    return defaults;
}

const std::unordered_set<std::string, text::Hash, text::Equal>& PlannerData::alwaysPlainKeys() {
    static const std::unordered_set<std::string, text::Hash, text::Equal> plain = {"pushSubscriptions"};
    return plain;
}

PlannerData::PlannerData() {
    for (std::string_view key : keys) values.emplace(key, newValueOf(key));
}

OptionalRef<const JSONValue> PlannerData::operator[](std::string_view key) const {
    const auto found = values.find(key);
    return found == values.end() ? std::nullopt : OptionalRef<const JSONValue>(&found->second);
}

void PlannerData::set(std::string_view key, std::optional<JSONValue> value) {
    if (!value) {
        if (const auto found = values.find(key); found != values.end()) values.erase(found);
        return;
    }
    if (const auto found = values.find(key); found != values.end()) {
        found->second = std::move(*value);
    } else {
        values.emplace(key, std::move(*value));
    }
}

JSONValue* PlannerData::mutableValue(std::string_view key) {
    const auto found = values.find(key);
    return found == values.end() ? nullptr : &found->second;
}

void PlannerData::applyLoaded(std::string_view key, JSONValue value) {
    if (text::equal(key, "settings")) value = JS::assign({(*this)["settings"], value});
    set(key, std::move(value));
}

JSONValue PlannerData::settings() const {
    return (*this)["settings"].value_or(JSONObject());
}

JSONValue PlannerData::grades() const {
    return (*this)["grades"].value_or(JSONObject());
}

JSONValue PlannerData::plan() const {
    return (*this)["plan"].value_or(nullptr);
}

JSONValue::Array PlannerData::trash() const {
    return record::elements((*this)["trash"]);
}

std::vector<PlannerClass> PlannerData::classes() const {
    return viewsOf<PlannerClass>((*this)["classes"]);
}

std::vector<Assignment> PlannerData::assignments() const {
    return viewsOf<Assignment>((*this)["assignments"]);
}

std::optional<Assignment> PlannerData::assignment(std::string_view id) const {
    if (auto found = findById(*this, "assignments", id)) return Assignment::from(*found);
    return std::nullopt;
}

std::optional<PlannerClass> PlannerData::planClass(std::optional<std::string_view> id) const {
    if (!id) return std::nullopt;
    if (auto found = findById(*this, "classes", *id)) return PlannerClass::from(*found);
    return std::nullopt;
}

OptionalRef<const JSONValue> PlannerData::setting(std::string_view name) const {
    if (auto stored = (*this)["settings"]) return (*stored)[name];
    return std::nullopt;
}

std::vector<std::string> PlannerData::plainKeys() const {
    std::vector<std::string> out;
    for (const JSONValue& element : record::elements(setting("plainKeys"))) {
        if (auto key = element.stringValue()) out.push_back(*key);
    }
    return out;
}

bool PlannerData::encryptionPreferred() const {
    const auto choice = record::text(setting("encryption"));
    return !(choice && text::equal(*choice, "off"));
}

std::int64_t PlannerData::weekStart() const {
    return record::wholeNumber(JS::toNumber(setting("weekStart"))).value_or(0);
}

bool operator==(const PlannerData& a, const PlannerData& b) {
    if (a.values.size() != b.values.size()) return false;
    for (const auto& [key, value] : a.values) {
        const auto other = b.values.find(key);
        if (other == b.values.end() || !(other->second == value)) return false;
    }
    return true;
}

}  // namespace morvane
