#pragma once

#include <gtk/gtk.h>

namespace testsupport {

// The first widget under `widget` (itself included), depth first, that `match` takes; none when
// there is none.
template <class Match>
GtkWidget* findWidget(GtkWidget* widget, const Match& match) {
    if (match(widget)) return widget;
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* child = children; child && !found; child = child->next)
        found = findWidget(GTK_WIDGET(child->data), match);
    g_list_free(children);
    return found;
}

// Every widget under `widget` that `match` takes, depth first, handed to `each`.
template <class Match, class Each>
void eachWidget(GtkWidget* widget, const Match& match, const Each& each) {
    findWidget(widget, [&](GtkWidget* candidate) {
        if (match(candidate)) each(candidate);
        return false;
    });
}

}  // namespace testsupport
