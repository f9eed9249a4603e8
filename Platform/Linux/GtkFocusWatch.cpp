/*
 * Emission hooks on three widget signals catch focus changes throughout the program, and an idle
 * check turns each burst of them into one look at anyWindowActive. The callback runs only when
 * that answer goes from false to true, so moving from one window to another calls nothing.
 */
#include "Platform/Linux/GtkFocusWatch.h"

#include <gtk/gtk.h>

#include "Platform/Linux/WindowFocus.h"

namespace talvor {

GtkFocusWatch::GtkFocusWatch() {
    for (const char* signal : {"focus-in-event", "focus-out-event", "unmap"}) {
        const guint id = g_signal_lookup(signal, GTK_TYPE_WIDGET);
        hooks_.emplace_back(id, g_signal_add_emission_hook(id, 0, &GtkFocusWatch::focusMoved, this, nullptr));
    }
}

GtkFocusWatch::~GtkFocusWatch() {
    for (const auto& [signal, hook] : hooks_) g_signal_remove_emission_hook(signal, hook);
}

gboolean GtkFocusWatch::focusMoved(GSignalInvocationHint*, guint count, const GValue* values, gpointer self) {
    auto* me = static_cast<GtkFocusWatch*>(self);
    // Once the focus has settled: leaving one window of the program for another is no activation.
    if (count > 0 && GTK_IS_WINDOW(g_value_get_object(&values[0])) && !me->check_)
        me->check_ = GSourceHandle(g_idle_add(&GtkFocusWatch::check, me));
    return TRUE;
}

gboolean GtkFocusWatch::check(gpointer self) {
    auto* me = static_cast<GtkFocusWatch*>(self);
    // Returning G_SOURCE_REMOVE ends this source, so the handle lets go of it first; focusMoved
    // can then queue another.
    me->check_.release();
    const bool active = anyWindowActive(true);
    if (active && !me->active_ && me->becameActive_) me->becameActive_();
    me->active_ = active;
    return G_SOURCE_REMOVE;
}

}  // namespace talvor
