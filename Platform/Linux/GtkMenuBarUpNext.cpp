#include "Platform/Linux/GtkMenuBarWindow.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/Linux/GtkMenuBarParts.h"
#include "Platform/Linux/WorkArea.h"

// The menu-bar panel's Up Next: the count, a row for each coming assignment, and the undo bar.
namespace talvor {

using namespace menuBarParts;

namespace {

// The rows as high as they are, up to what the work area leaves them beside the rest of the
// panel (measured in the default theme with every part of the timer showing); past that they
// scroll within the panel.
void fitToWorkArea(GtkWidget* scroll) {
    constexpr int kRest = 470;
    constexpr int kLeast = 80;  // two rows, on a screen too small for the panel
    const std::optional<GdkRectangle> area = primaryWorkArea();
    gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroll),
                                               std::max(kLeast, (area ? area->height : 768) - kRest));
}

}  // namespace

GtkWidget* GtkMenuBarWindow::scrolling(const std::vector<MenuBarPanelView::Row>& rows) {
    if (!upNextScroll_) {
        upNextScroll_ = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(upNextScroll_), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
        gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(upNextScroll_), TRUE);
        GtkWidget* viewport = gtk_viewport_new(nullptr, nullptr);
        gtk_viewport_set_shadow_type(GTK_VIEWPORT(viewport), GTK_SHADOW_NONE);
        gtk_container_add(GTK_CONTAINER(viewport), gtk_box_new(GTK_ORIENTATION_VERTICAL, 4));
        gtk_container_add(GTK_CONTAINER(upNextScroll_), viewport);
        g_object_ref_sink(upNextScroll_);
    }
    fitToWorkArea(upNextScroll_);
    updateRows(GTK_BOX(gtk_bin_get_child(GTK_BIN(gtk_bin_get_child(GTK_BIN(upNextScroll_))))), rows);
    return upNextScroll_;
}

void GtkMenuBarWindow::updateRows(GtkBox* box, const std::vector<MenuBarPanelView::Row>& rows) {
    // The scrolled window and the rows that did not change stay as they are, so a tick, a row's
    // hiding or a new snapshot leaves the list where the student scrolled it, and a tick redraws
    // one row, not the whole list.
    std::unordered_map<std::string, std::size_t> drawnAt;
    for (std::size_t i = 0; i < drawnRows_.size(); ++i) drawnAt.emplace(drawnRows_[i].row.id, i);
    std::vector<DrawnRow> next;
    next.reserve(rows.size());
    for (const MenuBarPanelView::Row& row : rows) {
        const auto found = drawnAt.find(row.id);
        if (found != drawnAt.end() && drawnRows_[found->second].widget && drawnRows_[found->second].row == row) {
            next.push_back({row, std::exchange(drawnRows_[found->second].widget, nullptr)});
            continue;
        }
        next.push_back({row, upNextRow(row)});
        gtk_box_pack_start(box, next.back().widget, FALSE, FALSE, 0);
    }
    for (const DrawnRow& gone : drawnRows_)
        if (gone.widget) gtk_widget_destroy(gone.widget);
    for (std::size_t i = 0; i < next.size(); ++i) gtk_box_reorder_child(box, next[i].widget, static_cast<gint>(i));
    drawnRows_ = std::move(next);
}

GtkWidget* GtkMenuBarWindow::upNext(const MenuBarPanelView::UpNext& list) {
    GtkWidget* section = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    addClass(section, "panel-upnext");
    GtkWidget* count = label(list.count, "panel-count");
    gtk_label_set_xalign(GTK_LABEL(count), 0);
    gtk_widget_set_margin_start(count, 6);
    addClass(count, list.countInIndigo ? "panel-indigo" : "panel-secondary");
    gtk_box_pack_start(GTK_BOX(section), count, FALSE, FALSE, 0);
    GtkWidget* scroll = scrolling(list.rows);
    if (!list.rows.empty()) gtk_box_pack_start(GTK_BOX(section), scroll, FALSE, FALSE, 0);
    if (list.caughtUp) {
        GtkWidget* done = label("You\u2019re all caught up.", "panel-secondary");
        gtk_widget_set_margin_top(done, 6);
        gtk_widget_set_margin_bottom(done, 6);
        gtk_box_pack_start(GTK_BOX(section), done, FALSE, FALSE, 0);
    }
    if (list.undoText) {
        GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
        addClass(bar, "panel-undo");
        GtkWidget* text = label(*list.undoText);
        gtk_label_set_xalign(GTK_LABEL(text), 0);
        gtk_box_pack_start(GTK_BOX(bar), text, TRUE, TRUE, 0);
        GtkWidget* undo = gtk_button_new_with_label("Undo");
        addClass(undo, "panel-picker");
        addClass(undo, "panel-indigo");
        onClicked(undo, alive_, [this] {
            if (actions_.undo) actions_.undo();
        });
        gtk_box_pack_end(GTK_BOX(bar), undo, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(section), bar, FALSE, FALSE, 0);
    }
    return section;
}

GtkWidget* GtkMenuBarWindow::upNextRow(const MenuBarPanelView::Row& row) {
    GtkWidget* whole = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    if (row.separator)
        gtk_box_pack_start(GTK_BOX(whole), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL), FALSE, FALSE, 0);
    GtkWidget* line = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_box_pack_start(GTK_BOX(whole), line, FALSE, FALSE, 0);
    GtkWidget* tick =
        gtk_button_new_from_icon_name(row.ticked ? "object-select-symbolic" : "radio-symbolic", GTK_ICON_SIZE_MENU);
    addClass(tick, "panel-tick");
    if (row.ticked) addClass(tick, "panel-indigo");
    gtk_widget_set_tooltip_text(tick, "Mark done");
    onClicked(tick, alive_, [this, id = row.id] {
        if (actions_.tick) actions_.tick(id);
    });
    gtk_box_pack_start(GTK_BOX(line), tick, FALSE, FALSE, 0);
    GtkWidget* open = gtk_button_new();
    addClass(open, "panel-row");
    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    std::string bar = row.bar ? markupColour(*row.bar) : "#999999";
    GtkWidget* mark = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(mark), ("<span foreground=\"" + bar + "\">\u258E</span>").c_str());
    gtk_box_pack_start(GTK_BOX(content), mark, FALSE, FALSE, 0);
    GtkWidget* texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* title = label(row.title);
    gtk_label_set_xalign(GTK_LABEL(title), 0);
    gtk_box_pack_start(GTK_BOX(texts), title, FALSE, FALSE, 0);
    if (row.className) {
        GtkWidget* name = label(*row.className, "panel-caption");
        gtk_label_set_xalign(GTK_LABEL(name), 0);
        gtk_box_pack_start(GTK_BOX(texts), name, FALSE, FALSE, 0);
    }
    gtk_box_pack_start(GTK_BOX(content), texts, TRUE, TRUE, 0);
    if (!row.due.empty()) gtk_box_pack_end(GTK_BOX(content), label(row.due, "panel-caption"), FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(open), content);
    onClicked(open, alive_, [this, id = row.id] {
        if (actions_.open) actions_.open(id);
    });
    gtk_box_pack_start(GTK_BOX(line), open, TRUE, TRUE, 0);
    return whole;
}

}  // namespace talvor
