/*
 * Shows the welcome when the preference asks or on a first launch, and remembers its dismissal.
 */
#include "App/Window/Welcome.h"

#include "App/Services/ShellDefaults.h"

namespace talvor {

void Welcome::decide(bool launchedBefore) {
    if (ShellDefaults::showWelcome(defaults_)) {
        showing.set(true);
        return;
    }
    if (ShellDefaults::welcomeSeen(defaults_)) return;
    if (launchedBefore) {
        // Marks it as seen without showing it, so later launches already stop at the test above.
        ShellDefaults::welcomeSeen.set(defaults_, true);
        return;
    }
    showing.set(true);
}

void Welcome::dismiss() {
    ShellDefaults::welcomeSeen.set(defaults_, true);
    showing.set(false);
}

}  // namespace talvor
