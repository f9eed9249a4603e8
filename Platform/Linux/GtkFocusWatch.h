#pragma once

#include <glib-object.h>

#include <functional>
#include <utility>
#include <vector>

#include "Platform/Linux/GSourceHandle.h"

namespace talvor {

// Tells when one of the program's windows takes the focus while none had it. Every window of the
// program counts, the panels' too, which are no windows of the application's: a window's focus
// change is seen wherever it happens, and a window that goes with the focus tells no focus
// change. Main loop only.
class GtkFocusWatch {
public:
    GtkFocusWatch();
    ~GtkFocusWatch();
    // Its hooks hold it where it is: neither copied nor moved.
    GtkFocusWatch(GtkFocusWatch&&) = delete;

    void setBecameActive(std::function<void()> becameActive) { becameActive_ = std::move(becameActive); }

private:
    static gboolean focusMoved(GSignalInvocationHint* hint, guint count, const GValue* values, gpointer self);
    static gboolean check(gpointer self);

    std::function<void()> becameActive_;
    bool active_ = false;                          // one of the program's windows has the focus
    std::vector<std::pair<guint, gulong>> hooks_;  // signal, hook
    GSourceHandle check_;
};

}  // namespace talvor
