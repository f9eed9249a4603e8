/*
 * Fades a widget in by setting its opacity on each tick of its frame clock, with the progress kept
 * in a heap Fade that GTK frees with the callback.
 */
#include "Platform/Linux/WidgetFade.h"

namespace talvor {

namespace {

struct Fade {
    motion::Timing timing;
    gint64 start = -1;  // in the frame clock's microseconds, from the first frame
};

gboolean step(GtkWidget* widget, GdkFrameClock* clock, gpointer data) {
    auto* fade = static_cast<Fade*>(data);
    const gint64 now = gdk_frame_clock_get_frame_time(clock);
    if (fade->start < 0) fade->start = now;
    // With a delay of 0.1 and 0.2 seconds, 0.2 s after the first frame gives 0.5; during the delay
    // the share is negative.
    const double share =
        fade->timing.seconds > 0
            ? (static_cast<double>(now - fade->start) / 1e6 - fade->timing.delay) / fade->timing.seconds
            : 1;
    gtk_widget_set_opacity(widget, fade->timing.curve.at(share));
    return share < 1 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

}  // namespace

void fadeIn(GtkWidget* widget, const motion::Timing& timing) {
    gtk_widget_set_opacity(widget, 0);
    gtk_widget_add_tick_callback(widget, step, new Fade{timing},
                                 [](gpointer data) { delete static_cast<Fade*>(data); });
}

}  // namespace talvor
