/*
 * Builds a small note window from a NoteView: an icon beside a title and a detail line, with a row
 * of buttons below. Showing a note destroys the previous window and builds a new one, while
 * closing merely hides it. The detail label and its text size are remembered between calls, so a
 * countdown can rewrite that one line without rebuilding the window.
 */
#include "Platform/Linux/GtkNotePanel.h"

#include <functional>
#include <string>
#include <string_view>

#include "Platform/Linux/PanelLook.h"
#include "Platform/Linux/SignalConnection.h"

namespace talvor {

namespace {

// The planner's symbols by their nearest freedesktop icon.
const char* iconName(std::string_view symbol) {
    if (symbol == "pause.circle.fill") return "media-playback-pause-symbolic";
    if (symbol == "hand.raised.fill") return "action-unavailable-symbolic";
    return "dialog-information-symbolic";
}

// Secondary text, its digits of one width so that a countdown does not jitter.
constexpr const char* kDetailStyle = "alpha=\"60%\" font_features=\"tnum\"";

// Pango takes a numeric size in 1024ths of a point, so 12 points become 12288. The text is
// escaped, but the extra attributes go in as they are and must already be well-formed markup.
std::string markup(const std::string& text, double points, const char* extra) {
    char* escaped = g_markup_escape_text(text.c_str(), -1);
    std::string result =
        "<span size=\"" + std::to_string(static_cast<int>(points * 1024)) + "\" " + extra + ">" + escaped + "</span>";
    g_free(escaped);
    return result;
}

GtkWidget* label(const std::string& text, double points, const char* extra) {
    GtkWidget* widget = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(widget), markup(text, points, extra).c_str());
    gtk_label_set_xalign(GTK_LABEL(widget), 0);
    gtk_label_set_line_wrap(GTK_LABEL(widget), TRUE);
    return widget;
}

}  // namespace

GtkNotePanel::~GtkNotePanel() {
    if (window_) gtk_widget_destroy(window_);
}

void GtkNotePanel::show(NoteView view) {
    // Destroying the old window takes its labels and buttons with it; detail_ is pointed at the
    // new label further down.
    if (window_) gtk_widget_destroy(window_);
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(window_);
    // Never drawn without a frame, but it names the note to the window manager and to tools.
    gtk_window_set_title(window, view.title.c_str());
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_keep_above(window, TRUE);
    gtk_window_stick(window);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_focus_on_map(window, FALSE);
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
    gtk_window_set_resizable(window, FALSE);
    panelLook::addEdge(window_);

    const int spacing = static_cast<int>(view.spacing);
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, spacing);
    gtk_container_set_border_width(GTK_CONTAINER(column), static_cast<guint>(view.padding));
    // The width is requested and the height is left at -1, so the note grows downwards with its
    // wrapped text.
    gtk_widget_set_size_request(column, static_cast<int>(view.width), -1);

    GtkWidget* top = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, spacing);
    GtkWidget* icon = gtk_image_new_from_icon_name(iconName(view.symbol), GTK_ICON_SIZE_DND);
    gtk_image_set_pixel_size(GTK_IMAGE(icon), static_cast<int>(view.symbolPoints));
    gtk_widget_set_valign(icon, GTK_ALIGN_CENTER);
    gtk_box_pack_start(GTK_BOX(top), icon, FALSE, FALSE, 0);
    GtkWidget* texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
    gtk_box_pack_start(GTK_BOX(texts), label(view.title, view.titlePoints, "weight=\"semibold\""), FALSE, FALSE, 0);
    detail_ = label(view.detail, view.detailPoints, kDetailStyle);
    // Kept so that setDetail writes later texts at the same size as the first.
    detailPoints_ = view.detailPoints;
    gtk_box_pack_start(GTK_BOX(texts), detail_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(top), texts, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(column), top, FALSE, FALSE, 0);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    GtkWidget* defaultButton = nullptr;
    for (NoteView::Button& button : view.buttons) {
        GtkWidget* widget = gtk_button_new_with_label(button.title.c_str());
        // The button goes with the panel's content, and its action with it.
        SignalConnection::forObjectLifetime<void(GtkButton*)>(
            widget, "clicked", [action = std::move(button.action)](GtkButton*) { action(); });
        gtk_box_pack_start(GTK_BOX(row), widget, FALSE, FALSE, 0);
        // Keeps Return with the default button even while another button has the focus.
        gtk_widget_set_receives_default(widget, FALSE);
        if (button.isDefault) {
            gtk_widget_set_can_default(widget, TRUE);
            gtk_style_context_add_class(gtk_widget_get_style_context(widget), "suggested-action");
            defaultButton = widget;
        }
    }
    gtk_widget_set_halign(row, GTK_ALIGN_END);
    gtk_box_pack_start(GTK_BOX(column), row, FALSE, FALSE, 0);

    gtk_container_add(GTK_CONTAINER(window_), column);
    // A default button must be inside its window before it can answer Return.
    if (defaultButton) {
        gtk_window_set_default(window, defaultButton);
        // This picks the focused widget within the window; it does not take the keyboard from the
        // program in use, as the window is mapped without focus.
        gtk_widget_grab_focus(defaultButton);
    }
    gtk_widget_show_all(window_);
}

void GtkNotePanel::setDetail(const std::string& detail) {
    // Does nothing before the first show. After a close the label still exists, so the text
    // changes in the hidden window.
    if (detail_) gtk_label_set_markup(GTK_LABEL(detail_), markup(detail, detailPoints_, kDetailStyle).c_str());
}

void GtkNotePanel::close() {
    if (window_) gtk_widget_hide(window_);
}

}  // namespace talvor
