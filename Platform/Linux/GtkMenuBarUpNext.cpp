/*
 * Builds the panel's list of coming work as GTK widgets and keeps it in step with the view it is
 * handed. upNext makes the section afresh at each drawing, but the scrolled list inside it is one
 * long-lived widget whose rows updateRows compares with the last ones drawn, making widgets just
 * for the rows that differ. drawnRows_ is the state they share: updateRows writes it, and
 * applyFades and refreshHover walk it to change opacities and hover looks without a rebuild. Each
 * row widget carries pointers to its inner parts as object data, which is how those two passes
 * find them. Clicks leave through actions_, carrying the row's id.
 */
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
    // On a work area 1080 high the rows get 610; one of 500 would leave 30, so the floor of 80
    // applies. With no work area known, 768 stands in and leaves 298.
    gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroll),
                                               std::max(kLeast, (area ? area->height : 768) - kRest));
}

}  // namespace

// Returns the same widget at every call, so the scroll position outlives a rebuild of what
// surrounds it. The caller packs it again each time, which works because rebuild has taken it out
// of its old parent first.
GtkWidget* GtkMenuBarWindow::scrolling(const std::vector<MenuBarPanelView::Row>& rows) {
    if (!upNextScroll_) {
        upNextScroll_ = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(upNextScroll_), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
        // Makes the list ask for its rows' full height up to the maximum set in fitToWorkArea;
        // without it a scrolled window asks for little more than its minimum.
        gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(upNextScroll_), TRUE);
        GtkWidget* viewport = gtk_viewport_new(nullptr, nullptr);
        gtk_viewport_set_shadow_type(GTK_VIEWPORT(viewport), GTK_SHADOW_NONE);
        gtk_container_add(GTK_CONTAINER(viewport), gtk_box_new(GTK_ORIENTATION_VERTICAL, 4));
        gtk_container_add(GTK_CONTAINER(upNextScroll_), viewport);
        // This object's own reference. It keeps the list alive while rebuild has it outside any
        // container, and is given back when the window is destroyed.
        g_object_ref_sink(upNextScroll_);
    }
    fitToWorkArea(upNextScroll_);
    // Two steps down: the scrolled window's child is the viewport, and the viewport's child is the
    // box that holds the rows.
    updateRows(GTK_BOX(gtk_bin_get_child(GTK_BIN(gtk_bin_get_child(GTK_BIN(upNextScroll_))))), rows);
    return upNextScroll_;
}

// Matches rows by id and keeps a widget only if its whole row compares equal; a row with the same
// id but another title or due text is made anew. Going from A, B, C to A, C, D keeps A and C,
// appends D, destroys B and then puts the three in order.
void GtkMenuBarWindow::updateRows(GtkBox* box, const std::vector<MenuBarPanelView::Row>& rows) {
    // The scrolled window and the rows that did not change stay as they are, so a tick, a row's
    // hiding or a new snapshot leaves the list where the student scrolled it, and a tick redraws
    // one row, not the whole list.
    std::unordered_map<std::string, std::size_t> drawnAt;
    // For a repeated id emplace keeps the first index. The second row of that id then finds the
    // widget already taken and gets a new one, so no widget stands in two places.
    for (std::size_t i = 0; i < drawnRows_.size(); ++i) drawnAt.emplace(drawnRows_[i].row.id, i);
    std::vector<DrawnRow> next;
    next.reserve(rows.size());
    for (const MenuBarPanelView::Row& row : rows) {
        const auto found = drawnAt.find(row.id);
        if (found != drawnAt.end() && drawnRows_[found->second].widget && drawnRows_[found->second].row == row) {
            // Taking the widget leaves null behind, which marks the old entry as kept: the loop
            // that destroys leftovers passes over it.
            next.push_back({row, std::exchange(drawnRows_[found->second].widget, nullptr)});
            continue;
        }
        next.push_back({row, upNextRow(row)});
        // Appended at the end for now; the final order is set once the leftovers are gone.
        gtk_box_pack_start(box, next.back().widget, FALSE, FALSE, 0);
    }
    for (const DrawnRow& gone : drawnRows_)
        if (gone.widget) gtk_widget_destroy(gone.widget);
    // Comes after the destroying, so that a row's index in next is also its position among the
    // box's children.
    for (std::size_t i = 0; i < next.size(); ++i) gtk_box_reorder_child(box, next[i].widget, static_cast<gint>(i));
    drawnRows_ = std::move(next);
    // Once the rows have their places: the one under the pointer now, and no other, is hovered.
    if (!hoverLook_)
        hoverLook_ = GSourceHandle(g_idle_add_full(
            GTK_PRIORITY_RESIZE + 1,
            [](gpointer self) -> gboolean {
                // Runs at idle, one step below the resize priority, because new and moved rows
                // have no final allocation until layout has run. Several updates before then share
                // one look, as a pending handle stops another from being queued.
                auto* window = static_cast<GtkMenuBarWindow*>(self);
                // Returning G_SOURCE_REMOVE ends the source, so the handle lets go of it here
                // instead of removing it a second time. It is empty before the refresh, so a later
                // update can queue a new look.
                window->hoverLook_.release();
                window->refreshHover();
                return G_SOURCE_REMOVE;
            },
            this, nullptr));
}

// Everything here is new at each call except the scrolled list, which scrolling hands back with
// its rows brought up to date.
GtkWidget* GtkMenuBarWindow::upNext(const MenuBarPanelView::UpNext& list) {
    GtkWidget* section = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    addClass(section, "panel-upnext");
    GtkWidget* header = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_widget_set_margin_start(header, 6);
    gtk_widget_set_margin_end(header, 6);
    GtkWidget* title = label(list.title, "panel-count");
    addClass(title, "panel-secondary");
    gtk_box_pack_start(GTK_BOX(header), title, FALSE, FALSE, 0);
    GtkWidget* count = label(list.count, "panel-count");
    addClass(count, "panel-count-number");
    addClass(count, list.countInIndigo ? "panel-indigo" : "panel-secondary");
    gtk_box_pack_end(GTK_BOX(header), count, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(section), header, FALSE, FALSE, 0);
    // Called for an empty list too, so that updateRows destroys the rows of the last drawing. The
    // list is then left unpacked and lives on by this object's own reference.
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
        GtkWidget* check =
            gtk_image_new_from_icon_name(panelLook::iconName("checkmark.circle.fill"), GTK_ICON_SIZE_MENU);
        addClass(check, "panel-indigo");
        gtk_box_pack_start(GTK_BOX(bar), check, FALSE, FALSE, 0);
        GtkWidget* text = label(*list.undoText, "panel-caption");
        gtk_label_set_xalign(GTK_LABEL(text), 0);
        gtk_box_pack_start(GTK_BOX(bar), text, TRUE, TRUE, 0);
        GtkWidget* undo = gtk_button_new_with_label("Undo");
        addClass(undo, "panel-picker");
        addClass(undo, "panel-indigo");
        // The handler is looked up at the click, not when the button is made, so one set later is
        // the one that runs, and an unset one is passed over.
        onClicked(undo, alive_, [this] {
            if (actions_.undo) actions_.undo();
        });
        gtk_box_pack_end(GTK_BOX(bar), undo, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(section), bar, FALSE, FALSE, 0);
        // Remembered so that applyFades can fade the bar; rebuild sets it to null when it destroys
        // the widgets, before this section is made again.
        undoBar_ = bar;
    }
    return section;
}

namespace {

// Keys for the data set on a row's outer widget. The pointers stored under them hold no reference;
// they stay good because the widgets they name are inside that row. A reader must expect null, as
// a row without a separator has nothing under its key.
constexpr const char* kSeparatorKey = "talvor-separator";
constexpr const char* kDueKey = "talvor-due";
constexpr const char* kCircleKey = "talvor-circle";
constexpr const char* kCheckKey = "talvor-check";

// The tick: the open circle, in the secondary colour or the primary one under the pointer (the
// style sheet's), and over it the filled check in the indigo; the fill fades one into the other.
GtkWidget* tickButton(GtkWidget* row) {
    GtkWidget* tick = gtk_button_new();
    addClass(tick, "panel-tick");
    GtkWidget* symbols = gtk_overlay_new();
    GtkWidget* circle = gtk_image_new_from_icon_name("radio-symbolic", GTK_ICON_SIZE_MENU);
    addClass(circle, "panel-tick-circle");
    gtk_container_add(GTK_CONTAINER(symbols), circle);
    GtkWidget* check = gtk_image_new_from_icon_name("object-select-symbolic", GTK_ICON_SIZE_MENU);
    addClass(check, "panel-indigo");
    gtk_overlay_add_overlay(GTK_OVERLAY(symbols), check);
    // Pointer events pass through the check to what lies under it, so the overlay does not come
    // between the pointer and the button.
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(symbols), check, TRUE);
    gtk_container_add(GTK_CONTAINER(tick), symbols);
    g_object_set_data(G_OBJECT(row), kCircleKey, circle);
    g_object_set_data(G_OBJECT(row), kCheckKey, check);
    return tick;
}

// The due text, and the arrow that takes its place while the pointer is over the row.
GtkWidget* dueOrArrow(const std::string& due) {
    GtkWidget* stack = gtk_stack_new();
    gtk_stack_set_transition_type(GTK_STACK(stack), GTK_STACK_TRANSITION_TYPE_CROSSFADE);
    gtk_stack_set_transition_duration(GTK_STACK(stack), 150);
    gtk_widget_set_halign(stack, GTK_ALIGN_END);
    gtk_widget_set_valign(stack, GTK_ALIGN_CENTER);
    GtkWidget* text = label(due, "panel-caption");
    gtk_label_set_xalign(GTK_LABEL(text), 1);
    gtk_stack_add_named(GTK_STACK(stack), text, "due");
    GtkWidget* arrow = gtk_image_new_from_icon_name("talvor-arrow-up-right-symbolic", GTK_ICON_SIZE_MENU);
    gtk_widget_set_halign(arrow, GTK_ALIGN_END);
    addClass(arrow, "panel-secondary");
    gtk_stack_add_named(GTK_STACK(stack), arrow, "arrow");
    // A stack makes a child its visible one only if that child is itself shown, so the showing has
    // to come before the choice.
    gtk_widget_show_all(stack);
    gtk_stack_set_visible_child_name(GTK_STACK(stack), "due");
    return stack;
}

// Where the pointer is in `top`'s window, read from the pointer itself: a row that an update
// moved or made under a still pointer gets no crossing event to say so. Asked once for all the
// rows: each ask waits for the X server.
std::optional<std::pair<int, int>> pointerIn(GtkWidget* top) {
    GdkWindow* window = gtk_widget_get_window(top);
    if (!window || !gtk_widget_get_mapped(top)) return std::nullopt;
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(top)));
    GdkWindow* under = gdk_device_get_window_at_position(pointer, nullptr, nullptr);
    // The window under the pointer may be a child, such as a button's, so its toplevel is what is
    // compared. A menu or another program's window over the panel fails the test even where it
    // covers a row.
    if (!under || gdk_window_get_toplevel(under) != window) return std::nullopt;
    gint x = 0, y = 0;
    gdk_window_get_device_position(window, pointer, &x, &y, nullptr);
    return std::pair{x, y};
}

// Takes a point in the coordinates of top and tests it in the widget's own. The far edges are
// outside: a widget 300 wide holds x from 0 to 299.
bool within(GtkWidget* widget, GtkWidget* top, std::pair<int, int> point) {
    gint x = 0, y = 0;
    if (!gtk_widget_get_mapped(widget) ||
        !gtk_widget_translate_coordinates(top, widget, point.first, point.second, &x, &y))
        return false;
    return x >= 0 && x < gtk_widget_get_allocated_width(widget) && y >= 0 &&
           y < gtk_widget_get_allocated_height(widget);
}

}  // namespace

// Sets opacities on widgets that exist already, so a fade step costs no rebuild. The fades are
// matched to the drawn rows by position, and the id is checked as well.
void GtkMenuBarWindow::applyFades() {
    const MenuBarPanelView::Fades& fades = view_.fades;
    for (std::size_t i = 0; i < drawnRows_.size() && i < fades.rows.size(); ++i) {
        GtkWidget* row = drawnRows_[i].widget;
        // The fades may belong to a newer list than the one drawn, as while a menu holds drawing
        // back. A row whose id differs keeps its present look instead of taking another row's
        // fade.
        if (!row || fades.rows[i].id != drawnRows_[i].row.id) continue;
        gtk_widget_set_opacity(row, fades.rows[i].opacity);
        // The circle and the check share one value: a fill of 0.25 shows the circle at 0.75 and
        // the check at 0.25. The clamp keeps both between 0 and 1.
        const double fill = std::clamp(fades.rows[i].fill, 0.0, 1.0);
        if (auto* circle = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(row), kCircleKey)))
            gtk_widget_set_opacity(circle, 1 - fill);
        if (auto* check = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(row), kCheckKey)))
            gtk_widget_set_opacity(check, fill);
    }
    if (undoBar_) gtk_widget_set_opacity(undoBar_, fades.undo);
}

void GtkMenuBarWindow::watchCrossings(GtkWidget* widget) {
    // The row's buttons lie over its own input window, beside it: the pointer reaches them
    // without crossing the row's.
    for (const char* crossing : {"enter-notify-event", "leave-notify-event"})
        SignalConnection::forObjectLifetime<gboolean(GtkWidget*, GdkEvent*)>(widget, crossing,
                                                                             [this](GtkWidget*, GdkEvent*) -> gboolean {
                                                                                 // The event itself is not consulted: a leave from
                                                                                 // the row may be an enter into its own button, so
                                                                                 // the pointer's real place is looked up again.
                                                                                 refreshHover();
                                                                                 // FALSE passes the event on, so the buttons still
                                                                                 // get their own hover handling.
                                                                                 return FALSE;
                                                                             });
}

// Works out the hover of every drawn row from one reading of the pointer. Called for each crossing
// and once after each update of the rows.
void GtkMenuBarWindow::refreshHover() {
    const auto first =
        std::find_if(drawnRows_.begin(), drawnRows_.end(), [](const DrawnRow& row) { return row.widget; });
    if (first == drawnRows_.end()) return;
    GtkWidget* top = gtk_widget_get_toplevel(first->widget);
    const std::optional<std::pair<int, int>> pointer = pointerIn(top);
    for (const DrawnRow& drawn : drawnRows_) {
        if (!drawn.widget) continue;
        const bool hover = pointer && within(drawn.widget, top, *pointer);
        GtkStyleContext* style = gtk_widget_get_style_context(drawn.widget);
        // A row already in the right state is left alone, so its style is not recomputed at each
        // crossing.
        if (hover == static_cast<bool>(gtk_style_context_has_class(style, "hovered"))) continue;
        (hover ? gtk_style_context_add_class : gtk_style_context_remove_class)(style, "hovered");
        // Faded out rather than hidden, so the row keeps its height and the ones below do not move
        // under the pointer.
        if (auto* separator = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(drawn.widget), kSeparatorKey)))
            gtk_widget_set_opacity(separator, hover ? 0 : 1);
        if (auto* due = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(drawn.widget), kDueKey)))
            gtk_stack_set_visible_child_name(GTK_STACK(due), hover ? "arrow" : "due");
    }
}

// An event box around a column: the optional separator, then a line with the tick button and the
// open button. The returned widget is what drawnRows_ holds, and the row's hover class and object
// data are set on it.
GtkWidget* GtkMenuBarWindow::upNextRow(const MenuBarPanelView::Row& row) {
    GtkWidget* whole = gtk_event_box_new();
    // Leaves the box with an input-only window, which catches crossings without painting a
    // background of its own.
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(whole), FALSE);
    gtk_widget_add_events(whole, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
    addClass(whole, "panel-due-row");
    watchCrossings(whole);
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(whole), column);
    if (row.separator) {
        GtkWidget* separator = gtk_separator_new(GTK_ORIENTATION_HORIZONTAL);
        addClass(separator, "panel-row-separator");
        gtk_widget_set_margin_start(separator, 40);
        gtk_widget_set_margin_end(separator, 8);
        gtk_box_pack_start(GTK_BOX(column), separator, FALSE, FALSE, 0);
        g_object_set_data(G_OBJECT(whole), kSeparatorKey, separator);
    }
    GtkWidget* line = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    addClass(line, "panel-due-line");
    gtk_box_pack_start(GTK_BOX(column), line, FALSE, FALSE, 0);
    GtkWidget* tick = tickButton(whole);
    gtk_widget_set_tooltip_text(tick, "Mark done");
    watchCrossings(tick);
    // The button holds nothing but images, so a screen reader needs a name given to it.
    if (AtkObject* accessible = gtk_widget_get_accessible(tick)) atk_object_set_name(accessible, row.tickName.c_str());
    // The id is copied into the handler, as the row it comes from belongs to a view that the next
    // content replaces while the button may live on.
    onClicked(tick, alive_, [this, id = row.id] {
        if (actions_.tick) actions_.tick(id);
    });
    gtk_box_pack_start(GTK_BOX(line), tick, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(line), openButton(row, whole), TRUE, TRUE, 0);
    return whole;
}

// The wide part of a row, everything but the tick. It takes the outer widget to store the due
// stack there, where refreshHover looks for it.
GtkWidget* GtkMenuBarWindow::openButton(const MenuBarPanelView::Row& row, GtkWidget* whole) {
    GtkWidget* open = gtk_button_new();
    addClass(open, "panel-row");
    gtk_widget_set_tooltip_text(open, "Open in Planner");
    // Read by its title, as it shows it, not by the class bar's glyph before it.
    if (AtkObject* accessible = gtk_widget_get_accessible(open)) atk_object_set_name(accessible, row.title.c_str());
    watchCrossings(open);
    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    // A row without a colour gets a grey bar, so the titles of all rows start at the same place.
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
    GtkWidget* due = dueOrArrow(row.due);
    g_object_set_data(G_OBJECT(whole), kDueKey, due);
    gtk_box_pack_end(GTK_BOX(content), due, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(open), content);
    onClicked(open, alive_, [this, id = row.id] {
        if (actions_.open) actions_.open(id);
    });
    return open;
}

}  // namespace talvor
