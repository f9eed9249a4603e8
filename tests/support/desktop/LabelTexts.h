#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace testsupport {

// The text of every label under `widget` (itself included), in the order its containers hold
// them, their own inner parts too: what a window shows in words.
inline void addLabelTexts(GtkWidget* widget, std::vector<std::string>& texts) {
    if (GTK_IS_LABEL(widget)) texts.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer into) {
                addLabelTexts(child, *static_cast<std::vector<std::string>*>(into));
            },
            &texts);
}

inline std::vector<std::string> labelTexts(GtkWidget* widget) {
    std::vector<std::string> texts;
    addLabelTexts(widget, texts);
    return texts;
}

}  // namespace testsupport
