#include "Morvane/Model/PlannerClass.h"

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane {

std::optional<PlannerClass> PlannerClass::from(const JSONValue& value) {
    if (auto object = value.objectValue()) return PlannerClass(*object);
    return std::nullopt;
}

std::string PlannerClass::id() const {
    return JS::toString(raw_["id"]);
}

std::string PlannerClass::name() const {
    return record::textOrConverted(raw_["name"]);
}

std::string PlannerClass::color() const {
    return record::nonEmptyText(raw_["color"]).value_or(kDefaultColor);
}

std::string PlannerClass::icon() const {
    return record::nonEmptyText(raw_["icon"]).value_or(kDefaultIcon);
}

}  // namespace morvane

std::size_t std::hash<morvane::PlannerClass>::operator()(const morvane::PlannerClass& planClass) const {
    return morvane::text::hash(planClass.id());
}
