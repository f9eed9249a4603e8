/*
 * Defines a GTK box type whose natural width is cut to a cap while its minimum stays what its
 * children need. cappedBox makes one and sets its cap; setCap changes the cap later and queues a
 * new layout.
 */
#include "Platform/Linux/CappedBox.h"

#include <algorithm>

namespace talvor {

namespace {

struct CappedBox {
    GtkBox parent;
    int cap;
};
struct CappedBoxClass {
    GtkBoxClass parent;
};
G_DEFINE_TYPE(CappedBox, capped_box, GTK_TYPE_BOX)

void cappedPreferredWidth(GtkWidget* widget, gint* minimum, gint* natural) {
    GTK_WIDGET_CLASS(capped_box_parent_class)->get_preferred_width(widget, minimum, natural);
    // The container adds its border afterwards.
    const int border = static_cast<int>(gtk_container_get_border_width(GTK_CONTAINER(widget)));
    // The cap includes the border on both sides. With cap 300 and border 10 a natural width of 500
    // becomes 280, but a minimum of 320 wins over that; G_MAXINT means no cap.
    const int cap = reinterpret_cast<CappedBox*>(widget)->cap;
    *natural = std::max(*minimum, std::min(*natural, cap == G_MAXINT ? cap : cap - 2 * border));
}

void capped_box_class_init(CappedBoxClass* type) {
    GTK_WIDGET_CLASS(type)->get_preferred_width = cappedPreferredWidth;
}

void capped_box_init(CappedBox* box) {
    box->cap = G_MAXINT;
}

}  // namespace

GtkWidget* cappedBox(GtkOrientation orientation, int spacing, int width) {
    GtkWidget* box =
        GTK_WIDGET(g_object_new(capped_box_get_type(), "orientation", orientation, "spacing", spacing, nullptr));
    reinterpret_cast<CappedBox*>(box)->cap = width;
    return box;
}

void setCap(GtkWidget* box, int width) {
    // Any other widget is left alone.
    if (!G_TYPE_CHECK_INSTANCE_TYPE(box, capped_box_get_type())) return;
    auto* capped = reinterpret_cast<CappedBox*>(box);
    if (capped->cap == width) return;
    capped->cap = width;
    gtk_widget_queue_resize(box);
}

}  // namespace talvor
