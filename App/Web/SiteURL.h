#pragma once

#include <string>

#include "App/Services/AppProperties.h"
#include "Platform/Defaults.h"

namespace talvor {

// The production site's root, the last choice of `siteURL`.
inline constexpr const char* kProductionSiteURL = "https://planner.talvor.app/";

// The address of the planner's site, the first that applies: the user default "plannerURL"
// when it makes an http(s) address; the property "PlannerURL" when it does and holds no "$("
// (a build variable nobody expanded); the production site. Read anew at each call.
[[nodiscard]] std::string siteURL(const Defaults& defaults, const AppProperties& properties);

}  // namespace talvor
