#pragma once

#include "App/Web/Observed.h"
#include "Platform/Defaults.h"

namespace talvor {

// The welcome laid over the main window on a first launch, until the user dismisses it; the
// preference "showWelcome" brings it at every launch. Main loop only.
class Welcome {
public:
    static constexpr const char* kSubtitle = "Your assignments and study plan, right on your computer";
    static constexpr const char* kButton = "Get started";

    explicit Welcome(Defaults& defaults) : defaults_(defaults) {}

    Observed<bool> showing{false};

    // Once, before any window opens. `launchedBefore`: a sign of an earlier launch (the
    // preferences existed before this one).
    void decide(bool launchedBefore);
    void dismiss();

private:
    Defaults& defaults_;
};

}  // namespace talvor
