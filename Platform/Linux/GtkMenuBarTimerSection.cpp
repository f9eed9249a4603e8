/*
 * Turns a view of the timer into widgets, from the dial at the top down to the buttons.
 * timerSection assembles the column and leaves the pickers, lengths, custom block and buttons to
 * the other methods, adding the optional parts only where the view has them. Clicks and menu
 * choices change no widget here: they go out through actions_, and what is shown as selected comes
 * from the view alone. The rows are new on each call, but the minutes entry is a kept widget that
 * is put into the new row.
 */
#include "Platform/Linux/GtkMenuBarWindow.h"

#include <string>
#include <vector>

#include "Platform/Linux/GtkMenuBarParts.h"

// The menu-bar panel's timer section: the dial, the session's title, the pickers of class,
// assignment and length, and the timer's buttons.
namespace talvor {
namespace {

using namespace menuBarParts;
using panelLook::iconName;

// Text placed inside Pango markup has to be escaped, or a class called "R&D" would make the markup
// invalid and the label would not show it. GLib allocates the result, so it is copied into a
// string and freed.
std::string escaped(const std::string& text) {
    gchar* made = g_markup_escape_text(text.c_str(), -1);
    std::string out = made;
    g_free(made);
    return out;
}

}  // namespace

GtkWidget* GtkMenuBarWindow::timerSection(const MenuBarPanelView::Timer& timer) {
    GtkWidget* section = gtk_box_new(GTK_ORIENTATION_VERTICAL, 14);
    addClass(section, "panel-timer");
    // dial_ points to the newest drawing area. Its handler passes no timer along: drawDial reads
    // view_ whenever GTK paints, so view_ has to hold the timer by then.
    dial_ = gtk_drawing_area_new();
    gtk_widget_set_size_request(dial_, static_cast<int>(timer.dialSize), static_cast<int>(timer.dialSize));
    gtk_widget_set_halign(dial_, GTK_ALIGN_CENTER);
    SignalConnection::forObjectLifetime<gboolean(GtkWidget*, cairo_t*)>(
        dial_, "draw", [this](GtkWidget* area, cairo_t* cr) { return drawDial(area, cr); });
    gtk_box_pack_start(GTK_BOX(section), dial_, FALSE, FALSE, 0);
    if (timer.title) gtk_box_pack_start(GTK_BOX(section), label(*timer.title, "panel-session-title"), FALSE, FALSE, 0);

    GtkWidget* pickers = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    if (timer.classPicker) gtk_box_pack_start(GTK_BOX(pickers), pickerButton(*timer.classPicker), FALSE, FALSE, 0);
    if (timer.assignmentPicker)
        gtk_box_pack_start(GTK_BOX(pickers), pickerButton(*timer.assignmentPicker), FALSE, FALSE, 0);
    if (!timer.lengths.empty()) gtk_box_pack_start(GTK_BOX(pickers), lengths(timer.lengths), FALSE, FALSE, 0);
    if (timer.custom) gtk_box_pack_start(GTK_BOX(pickers), customBlock(*timer.custom), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(section), pickers, FALSE, FALSE, 0);

    gtk_box_pack_start(GTK_BOX(section), controls(timer.buttons), FALSE, FALSE, 0);
    return section;
}

GtkWidget* GtkMenuBarWindow::lengths(const std::vector<MenuBarPanelView::Segment>& segments) {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_box_set_homogeneous(GTK_BOX(row), TRUE);
    addClass(row, "panel-lengths");
    for (const MenuBarPanelView::Segment& segment : segments) {
        GtkWidget* button = gtk_button_new_with_label(segment.title.c_str());
        addClass(button, "panel-segment");
        if (segment.selected) addClass(button, "selected");
        gtk_widget_set_tooltip_text(button, segment.help.c_str());
        // The key is copied into the handler because the click acts later, when the segment it
        // came from may have been replaced.
        onClicked(button, alive_, [this, key = segment.key] {
            if (actions_.pickLength) actions_.pickLength(key);
        });
        gtk_box_pack_start(GTK_BOX(row), button, TRUE, TRUE, 0);
    }
    return row;
}

// A button is known to the receiver only by its place in the list: with two buttons, the second
// calls press(1). The order here must therefore match the one the receiver of press goes by.
GtkWidget* GtkMenuBarWindow::controls(const std::vector<MenuBarPanelView::Button>& buttons) {
    GtkWidget* controls = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const MenuBarPanelView::Button& value = buttons[i];
        GtkWidget* button = gtk_button_new();
        GtkWidget* content = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
        gtk_widget_set_halign(content, GTK_ALIGN_CENTER);
        if (!value.symbol.empty())
            gtk_box_pack_start(GTK_BOX(content),
                               gtk_image_new_from_icon_name(iconName(value.symbol), GTK_ICON_SIZE_MENU), FALSE, FALSE,
                               0);
        if (!value.title.empty())
            gtk_box_pack_start(GTK_BOX(content), gtk_label_new(value.title.c_str()), FALSE, FALSE, 0);
        gtk_container_add(GTK_CONTAINER(button), content);
        addClass(button, value.filled ? "panel-filled" : "panel-tonal");
        // Without a title the button becomes a 30 by 30 minimum square. Its icon says nothing to a
        // screen reader, so every untitled button is given the name "Discard".
        if (value.title.empty()) {
            gtk_widget_set_size_request(button, 30, 30);
            AtkObject* accessible = gtk_widget_get_accessible(button);
            if (accessible) atk_object_set_name(accessible, "Discard");
        }
        if (!value.help.empty()) gtk_widget_set_tooltip_text(button, value.help.c_str());
        onClicked(button, alive_, [this, i] {
            if (actions_.press) actions_.press(i);
        });
        // The filled flag serves as both expand and fill: filled buttons share the spare width of
        // the row, while tonal ones keep their natural width.
        gtk_box_pack_start(GTK_BOX(controls), button, value.filled, value.filled, 0);
    }
    return controls;
}

// One method serves both pickers. A class picker gets a coloured dot before its label, grey when
// the view gives no colour, and its flag also decides which callback an entry reaches.
GtkWidget* GtkMenuBarWindow::pickerButton(const MenuBarPanelView::Picker& picker) {
    std::string markup;
    if (picker.classPicker) {
        const std::string dot = picker.dot ? markupColour(*picker.dot) : "#999999";
        markup = "<span foreground=\"" + dot + "\">\u25CF</span>  ";
    }
    // Both branches escape the label, since it comes from the view and is joined to markup; a
    // secondary label is also drawn at 60% opacity.
    markup += picker.secondary ? "<span alpha=\"60%\">" + escaped(picker.label) + "</span>" : escaped(picker.label);
    GtkWidget* text = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(text), (markup + "  \u25BE").c_str());
    gtk_label_set_ellipsize(GTK_LABEL(text), PANGO_ELLIPSIZE_END);
    // Ellipsizing alone leaves the label's natural width at its full text, so this cap is what
    // keeps a long name from asking for more room.
    gtk_label_set_max_width_chars(GTK_LABEL(text), 32);
    GtkWidget* menu = gtk_menu_new();
    auto add = [&](const MenuBarPanelView::Entry& entry) {
        GtkWidget* item = gtk_menu_item_new_with_label(entry.title.c_str());
        // The id and the kind of picker are copied, as the picker is only a reference and the menu
        // is used after this call has returned.
        onActivated(item, alive_, [this, id = entry.id, isClass = picker.classPicker] {
            if (isClass && actions_.pickClass) actions_.pickClass(id);
            if (!isClass && actions_.pickAssignment) actions_.pickAssignment(id);
        });
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    };
    // The "none" choice comes first, set off by a separator, and reports its own id in the same
    // way as the others.
    add(picker.none);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
    for (const MenuBarPanelView::Entry& entry : picker.entries) add(entry);
    GtkWidget* button = popupButton(text, menu);
    addClass(button, "panel-picker");
    gtk_widget_set_halign(button, GTK_ALIGN_CENTER);
    gtk_widget_set_tooltip_text(button, picker.help.c_str());
    if (AtkObject* accessible = gtk_widget_get_accessible(button))
        atk_object_set_name(accessible, picker.accessibilityLabel.c_str());
    return button;
}

GtkWidget* GtkMenuBarWindow::customBlock(const MenuBarPanelView::Custom& custom) {
    GtkWidget* block = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    GtkWidget* kinds = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_box_set_homogeneous(GTK_BOX(kinds), TRUE);
    addClass(kinds, "panel-lengths");
    // False comes first, so "Focus" stands left of "Break", and exactly one of the two matches
    // custom.isBreak and is marked selected.
    for (const bool isBreak : {false, true}) {
        GtkWidget* button = gtk_button_new_with_label(isBreak ? "Break" : "Focus");
        addClass(button, "panel-segment");
        if (custom.isBreak == isBreak) addClass(button, "selected");
        onClicked(button, alive_, [this, isBreak] {
            if (actions_.customKindChanged) actions_.customKindChanged(isBreak);
        });
        gtk_box_pack_start(GTK_BOX(kinds), button, TRUE, TRUE, 0);
    }
    gtk_box_pack_start(GTK_BOX(block), kinds, FALSE, FALSE, 0);
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    // The entry is written only when its text differs: with "25" in both, nothing happens and the
    // student's caret stays put. Setting the text emits "changed" before the call returns, so
    // setting_ is true for just that time and marks the change as the view's rather than typing.
    if (custom.minutes != gtk_entry_get_text(GTK_ENTRY(minutes_))) {
        setting_ = true;
        gtk_entry_set_text(GTK_ENTRY(minutes_), custom.minutes.c_str());
        setting_ = false;
    }
    // A widget can have only one parent, so minutes_ must already be out of any earlier row when
    // it is packed here.
    gtk_box_pack_start(GTK_BOX(row), minutes_, TRUE, TRUE, 0);
    GtkWidget* set = gtk_button_new_with_label("Set");
    gtk_widget_set_sensitive(set, custom.setEnabled);
    onClicked(set, alive_, [this] {
        if (actions_.setCustom) actions_.setCustom();
    });
    gtk_box_pack_start(GTK_BOX(row), set, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(block), row, FALSE, FALSE, 0);
    return block;
}

}  // namespace talvor
