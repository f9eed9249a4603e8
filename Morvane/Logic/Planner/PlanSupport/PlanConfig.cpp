/*
 * Merges the settings once at construction; later changes to the document do not reach an existing
 * PlanConfig.
 */
#include "Morvane/Logic/Planner/PlanSupport/PlanConfig.h"

#include "Morvane/JSON/JS.h"
#include "Morvane/Logic/PlannerSettings.h"

namespace morvane {

PlanConfig::PlanConfig(const PlannerData& data) : raw(PlannerSettings::cfg(data)) {}

double PlanConfig::num(std::string_view key) const {
    return JS::toNumber(raw[key]);
}

}  // namespace morvane
