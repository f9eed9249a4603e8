/*
 * Decides from stored preferences whether updates are offered.
 */
#include "App/Services/ShellDefaults.h"

namespace talvor {

namespace ShellDefaults {

bool siteOverridden(const Defaults& defaults) {
    return plannerURL(defaults).has_value();
}

bool updatesOffered(const Defaults& defaults, SiteOverride counted) {
    // A number stored under "plannerURL" counts as an override for `anyValue`, but not for `text`.
    const bool overridden =
        counted == SiteOverride::text ? siteOverridden(defaults) : defaults.value(plannerURL.name).has_value();
    return !overridden || updateTest(defaults);
}

}  // namespace ShellDefaults

}  // namespace talvor
