/*
 * Draws the Quick Add panel from a QuickAddView and reports what the user does through
 * QuickAddActions. The window is made by the first setContent, and later calls empty its box and
 * build the contents again, either as a text entry with its readback or as a search over existing
 * assignments. The text entry alone outlives these drawings, held by a reference of its own and
 * moved into each new layout that needs it. Handlers look up the stored actions when they run, so
 * setHandlers may replace them at any time. Placing and presenting have no effect until content
 * has been set.
 */
#include "Platform/Linux/GtkQuickAddWindow.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Linux/CappedBox.h"
#include "Platform/Linux/PanelLook.h"
#include "Platform/Linux/SignalConnection.h"
#include "Platform/Linux/StyleSheet.h"
#include "Platform/Linux/WidgetFade.h"
#include "Platform/Linux/WindowFocus.h"
#include "Platform/Linux/WorkArea.h"
#include "Platform/QuickAddFlow.h"

namespace talvor {
namespace {

using panelLook::iconName;

void addClass(GtkWidget* widget, const char* name) {
    gtk_style_context_add_class(gtk_widget_get_style_context(widget), name);
}

// A single line is cut with an ellipsis. With more lines the text wraps first and is cut after the
// last permitted one, and the limit of 60 characters keeps a long text from asking for a very wide
// label.
GtkWidget* label(const std::string& text, int lines = 1) {
    GtkWidget* made = gtk_label_new(text.c_str());
    gtk_label_set_xalign(GTK_LABEL(made), 0);
    if (lines > 1) {
        gtk_label_set_line_wrap(GTK_LABEL(made), TRUE);
        gtk_label_set_lines(GTK_LABEL(made), lines);
        gtk_label_set_max_width_chars(GTK_LABEL(made), 60);
    }
    gtk_label_set_ellipsize(GTK_LABEL(made), PANGO_ELLIPSIZE_END);
    return made;
}

GtkWidget* iconRow(const std::string& symbol, GtkWidget* content, int spacing) {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, spacing);
    gtk_box_pack_start(GTK_BOX(row), gtk_image_new_from_icon_name(iconName(symbol), GTK_ICON_SIZE_MENU), FALSE, FALSE,
                       0);
    gtk_box_pack_start(GTK_BOX(row), content, TRUE, TRUE, 0);
    return row;
}

GtkWidget* chip(const QuickAddView::Chip& value) {
    // Both texts are escaped separately because they are joined into one markup string, where a
    // "&" or "<" of their own would break the parsing.
    gchar* escaped = g_markup_escape_text(value.text.c_str(), -1);
    std::string markup = escaped;
    g_free(escaped);
    if (value.note) {
        gchar* note = g_markup_escape_text(value.note->c_str(), -1);
        markup += "  <span alpha=\"60%\">" + std::string(note) + "</span>";
        g_free(note);
    }
    GtkWidget* text = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(text), markup.c_str());
    gtk_label_set_ellipsize(GTK_LABEL(text), PANGO_ELLIPSIZE_END);
    GtkWidget* made = iconRow(value.symbol, text, 4);
    addClass(made, "quick-add-chip");
    return made;
}

// GTK 3 hides an entry's placeholder while it has the focus, which the panel's fields always
// have: the placeholder is a label laid over the empty field instead, in the field's font.
GtkWidget* withPlaceholder(GtkWidget* field, const std::string& text, bool empty, const char* font) {
    GtkWidget* overlay = gtk_overlay_new();
    // The field sits in an overlay even when no placeholder is needed, so its parent is the same
    // kind of widget in either case.
    gtk_container_add(GTK_CONTAINER(overlay), field);
    // Whether the placeholder shows is settled at drawing time from the view's text, not while
    // typing; it changes with the next setContent.
    if (!empty) return overlay;
    GtkWidget* shown = label(text);
    if (font) addClass(shown, font);
    addClass(shown, "quick-add-secondary");
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), shown);
    // Clicks on the placeholder go through to the field beneath.
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), shown, TRUE);
    // Where the field's own text goes, past a search field's symbol too.
    SignalConnection::forObjectLifetime<gboolean(GtkOverlay*, GtkWidget*, GdkRectangle*)>(
        overlay, "get-child-position", [field](GtkOverlay*, GtkWidget* child, GdkRectangle* place) -> gboolean {
            // Asked on each layout, so the label follows the field's size. A placeholder 300 wide
            // over a text area of 200 gets 200 and ends in an ellipsis.
            GdkRectangle text{};
            gtk_entry_get_text_area(GTK_ENTRY(field), &text);
            int natural = 0;
            gtk_widget_get_preferred_width(child, nullptr, &natural);
            *place = {text.x, text.y, std::min(natural, text.width), text.height};
            return TRUE;
        });
    return overlay;
}

// A picker row's class bar: 3 × 26 points with corners of 1.5, in the class's colour, or the
// secondary colour without one.
GtkWidget* classBar(const std::optional<Color>& colour) {
    GtkWidget* bar = gtk_drawing_area_new();
    gtk_widget_set_size_request(bar, 3, 26);
    gtk_widget_set_valign(bar, GTK_ALIGN_CENTER);
    SignalConnection::forObjectLifetime<gboolean(GtkWidget*, cairo_t*)>(
        bar, "draw", [colour](GtkWidget* widget, cairo_t* cairo) -> gboolean {
            // Without a class colour the bar takes the widget's current text colour at 60% of its
            // opacity, and so follows the theme.
            if (colour) {
                cairo_set_source_rgba(cairo, colour->red, colour->green, colour->blue, colour->opacity);
            } else {
                GdkRGBA text{};
                GtkStyleContext* style = gtk_widget_get_style_context(widget);
                gtk_style_context_get_color(style, gtk_style_context_get_state(style), &text);
                cairo_set_source_rgba(cairo, text.red, text.green, text.blue, text.alpha * 0.6);
            }
            panelLook::roundedRectangle(cairo, gtk_widget_get_allocated_width(widget),
                                        gtk_widget_get_allocated_height(widget), 1.5);
            cairo_fill(cairo);
            return TRUE;
        });
    return bar;
}

// Children placed by QuickAddFlow in the given width.
GtkWidget* flow(const std::vector<GtkWidget*>& children, double width, double spacing) {
    GtkWidget* fixed = gtk_fixed_new();
    std::vector<QuickAddFlow::Size> sizes;
    for (GtkWidget* child : children) {
        // A hidden widget measures as zero, so the children are shown before their natural sizes
        // are read.
        gtk_widget_show_all(child);
        GtkRequisition natural{};
        gtk_widget_get_preferred_size(child, nullptr, &natural);
        sizes.push_back({static_cast<double>(natural.width), static_cast<double>(natural.height)});
    }
    const QuickAddFlow layout{spacing};
    const auto placed = layout.place(sizes, 0, 0, width);
    for (std::size_t i = 0; i < children.size(); ++i) {
        // GtkFixed gives a child its minimum size, which for an ellipsizing label is far less than
        // its text. Requesting the size the layout chose raises that minimum to match.
        gtk_widget_set_size_request(children[i], static_cast<int>(placed[i].size.width),
                                    static_cast<int>(placed[i].size.height));
        gtk_fixed_put(GTK_FIXED(fixed), children[i], static_cast<int>(placed[i].x), static_cast<int>(placed[i].y));
    }
    // Sizes the container for the same width the children were placed in, so that what is packed
    // below starts after the last row.
    const auto size = layout.sizeThatFits(sizes, width);
    gtk_widget_set_size_request(fixed, static_cast<int>(size.width), static_cast<int>(size.height));
    return fixed;
}

}  // namespace

GtkQuickAddWindow::~GtkQuickAddWindow() {
    // Takes down the widgets inside and, with them, the handlers that capture this object.
    if (window_) gtk_widget_destroy(window_);
}

void GtkQuickAddWindow::setHandlers(QuickAddActions actions, std::function<void()> resigned) {
    actions_ = std::move(actions);
    resigned_ = std::move(resigned);
}

// Runs once, from the first setContent, and creates what lasts: the window, the outer box and the
// text entry. The rest is left to rebuild.
void GtkQuickAddWindow::make() {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), "Quick Add");
    gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
    gtk_window_set_keep_above(GTK_WINDOW(window_), TRUE);
    gtk_window_stick(GTK_WINDOW(window_));
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), TRUE);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(window_), TRUE);
    gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_UTILITY);
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    addClass(window_, "quick-add");
    // Round corners need a see-through window, which only a compositor shows: without one
    // they would be black, so the window stays square.
    GdkScreen* screen = gtk_widget_get_screen(window_);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen); visual && gdk_screen_is_composited(screen)) {
        // The visual has to be chosen before the window is realized, which is why this happens
        // here and not when the panel is presented.
        gtk_widget_set_visual(window_, visual);
        gtk_widget_set_app_paintable(window_, FALSE);
    } else {
        addClass(window_, "square");
    }
    panelLook::addEdge(window_);
    addStyleSheet(styleSheet_);
    // The window and its widgets are this object's own, destroyed with it at the latest: their
    // handlers live as long as they do.
    SignalConnection::forObjectLifetime<gboolean(GtkWidget*, GdkEvent*)>(
        window_, "delete-event", [](GtkWidget* window, GdkEvent*) { return gtk_widget_hide_on_delete(window); });
    SignalConnection::forObjectLifetime<gboolean(GtkWidget*, GdkEvent*)>(window_, "focus-out-event",
                                                                         [this](GtkWidget*, GdkEvent*) -> gboolean {
                                                                             if (resigned_) resigned_();
                                                                             // FALSE lets GTK go on with its own handling of the
                                                                             // lost focus.
                                                                             return FALSE;
                                                                         });
    SignalConnection::forObjectLifetime<gboolean(GtkWidget*, GdkEventKey*)>(
        window_, "key-press-event", [this](GtkWidget*, GdkEventKey* key) -> gboolean {
            // Other keys return FALSE and go on to the focused field; Escape is consumed here even
            // when no cancel action is set.
            if (key->keyval != GDK_KEY_Escape) return FALSE;
            if (actions_.cancel) actions_.cancel();
            return TRUE;
        });
    // Starts without an effective limit; setContent sets the cap to the view's width before
    // anything is drawn into the box.
    box_ = cappedBox(GTK_ORIENTATION_VERTICAL, 10, G_MAXINT);
    gtk_container_set_border_width(GTK_CONTAINER(box_), 18);
    gtk_container_add(GTK_CONTAINER(window_), box_);
    entry_ = gtk_entry_new();
    gtk_entry_set_has_frame(GTK_ENTRY(entry_), FALSE);
    addClass(entry_, "quick-add-field");
    SignalConnection::forObjectLifetime<void(GtkEditable*)>(entry_, "changed", [this](GtkEditable* editable) {
        // The flag is set while addEntry writes the view's text, so that text is not reported back
        // as if it had been typed.
        if (!setting_ && actions_.textChanged) actions_.textChanged(gtk_entry_get_text(GTK_ENTRY(editable)));
    });
    SignalConnection::forObjectLifetime<void(GtkEntry*)>(entry_, "activate", [this](GtkEntry*) {
        if (actions_.submit) actions_.submit();
    });
    // Takes ownership of the floating reference. Without it, removing the entry from its parent in
    // rebuild would drop the last reference and destroy it.
    g_object_ref_sink(entry_);  // kept across drawings, so typing keeps its place
}

double GtkQuickAddWindow::setContent(const QuickAddView& view) {
    if (!window_) make();
    // The panel's width whatever it holds: a long path or text ellipsizes.
    setCap(box_, static_cast<int>(view.width));
    rebuild(view);
    // The request sets the least width and the cap on the box the greatest, which together hold
    // the panel at the view's width. The height stays free and follows the content.
    gtk_widget_set_size_request(window_, static_cast<int>(view.width), -1);
    return view.width;
}

void GtkQuickAddWindow::rebuild(const QuickAddView& view) {
    // Read before the entry leaves its parent, because a widget taken out of its window loses the
    // focus.
    const bool entryFocused = gtk_widget_has_focus(entry_);
    // The entry must come out before the loop below, which would otherwise destroy it along with
    // the overlay around it. On the first drawing it has no parent yet.
    if (GtkWidget* parent = gtk_widget_get_parent(entry_)) gtk_container_remove(GTK_CONTAINER(parent), entry_);
    GList* children = gtk_container_get_children(GTK_CONTAINER(box_));
    // The list is a copy of the container's children, so destroying them does not disturb the
    // walk.
    for (GList* child = children; child; child = child->next) gtk_widget_destroy(GTK_WIDGET(child->data));
    g_list_free(children);
    // The old search field has just been destroyed with the other children; addSearch sets the
    // pointer again if the view needs one.
    search_ = nullptr;
    if (view.header) addHeader(*view.header, view.existing);
    if (view.existing)
        addSearch(view);
    else
        addEntry(view);
    gtk_widget_show_all(box_);
    if (entryFocused || (!view.existing && !gtk_widget_has_focus(entry_))) gtk_widget_grab_focus(entry_);
    if (view.existing && search_) gtk_widget_grab_focus(search_);
    // Focusing an entry makes GTK select all its text, so this comes after the focus is settled.
    // Unless the view asks for a selection, the caret goes to the end and the next key adds to the
    // text in place of overwriting it.
    if (view.textSelected && !view.existing)
        gtk_editable_select_region(GTK_EDITABLE(entry_), 0, -1);
    else
        gtk_editable_set_position(GTK_EDITABLE(entry_), -1);
}

void GtkQuickAddWindow::addHeader(const QuickAddView::Header& header, bool existing) {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_box_pack_start(GTK_BOX(row), gtk_image_new_from_icon_name(iconName(header.icon), GTK_ICON_SIZE_MENU), FALSE,
                       FALSE, 0);
    GtkWidget* name = label(header.name);
    std::string tooltip;
    // Puts a line break between the lines but none before the first or after the last.
    for (const auto& line : header.tooltip) tooltip += (tooltip.empty() ? "" : "\n") + line;
    gtk_widget_set_tooltip_text(name, tooltip.c_str());
    gtk_box_pack_start(GTK_BOX(row), name, TRUE, TRUE, 0);
    GtkWidget* mode = gtk_combo_box_text_new();
    gtk_combo_box_text_append(GTK_COMBO_BOX_TEXT(mode), "new", "New assignment");
    gtk_combo_box_text_append(GTK_COMBO_BOX_TEXT(mode), "existing", "Add to existing");
    // Index 0 is the new assignment and 1 the existing one, matching the order of the two appends
    // and the comparison in the handler. It is set before the handler is connected, so drawing the
    // header does not report a change of mode.
    gtk_combo_box_set_active(GTK_COMBO_BOX(mode), existing ? 1 : 0);
    gtk_widget_set_sensitive(mode, header.modePickerEnabled);
    SignalConnection::forObjectLifetime<void(GtkComboBox*)>(mode, "changed", [this](GtkComboBox* box) {
        if (actions_.modeChanged) actions_.modeChanged(gtk_combo_box_get_active(box) == 1);
    });
    gtk_box_pack_end(GTK_BOX(row), mode, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box_), row, FALSE, FALSE, 0);
    if (header.problem) {
        GtkWidget* problem = iconRow("exclamationmark.triangle.fill", label(*header.problem, 2), 6);
        addClass(problem, "quick-add-failure");
        gtk_box_pack_start(GTK_BOX(box_), problem, FALSE, FALSE, 0);
    }
}

// Builds the status line for both modes. The text, with its symbol if there is one, is styled by
// kind and then wrapped in a further row when a settings link is wanted.
GtkWidget* GtkQuickAddWindow::statusRow(const QuickAddView::Status& status) {
    GtkWidget* text = label(status.text, 2);
    GtkWidget* made = status.symbol ? iconRow(*status.symbol, text, 6) : text;
    // A press refused again comes in afresh, so the student sees it was heard.
    if (status.told != toldShown_ && status.told > 0) fadeIn(made, {0.2, motion::kEaseOut});
    toldShown_ = status.told;
    using Kind = QuickAddView::Status::Kind;
    if (status.kind == Kind::done) addClass(made, "quick-add-done");
    if (status.kind == Kind::failure || status.kind == Kind::parseError) addClass(made, "quick-add-failure");
    if (status.kind == Kind::signIn || status.kind == Kind::unreachable || status.kind == Kind::hint)
        addClass(made, "quick-add-secondary");
    if (status.openSettings) {
        GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
        gtk_box_pack_start(GTK_BOX(row), made, TRUE, TRUE, 0);
        GtkWidget* button = gtk_link_button_new_with_label("", "Open Settings");
        SignalConnection::forObjectLifetime<gboolean(GtkLinkButton*)>(button, "activate-link",
                                                                      [this](GtkLinkButton*) -> gboolean {
                                                                          if (actions_.openSettings)
                                                                              actions_.openSettings();
                                                                          // TRUE tells GTK that the click has been dealt with,
                                                                          // so it does not try to open a link itself.
                                                                          return TRUE;
                                                                      });
        gtk_box_pack_start(GTK_BOX(row), button, FALSE, FALSE, 0);
        return row;
    }
    return made;
}

void GtkQuickAddWindow::addSearch(const QuickAddView& view) {
    // Unlike the text entry, the search field is made anew for each drawing and filled from the
    // view.
    search_ = gtk_search_entry_new();
    constexpr const char* kPlaceholder = "Search your assignments";
    gtk_entry_set_placeholder_text(GTK_ENTRY(search_), kPlaceholder);
    gtk_entry_set_text(GTK_ENTRY(search_), view.search.c_str());
    // GTK holds this signal back briefly while text is typed, so several quick keystrokes can
    // arrive as one call.
    SignalConnection::forObjectLifetime<void(GtkSearchEntry*)>(
        search_, "search-changed", [this](GtkSearchEntry* entry) {
            if (actions_.searchChanged) actions_.searchChanged(gtk_entry_get_text(GTK_ENTRY(entry)));
        });
    GtkWidget* field = withPlaceholder(search_, kPlaceholder, view.search.empty(), nullptr);
    gtk_box_pack_start(GTK_BOX(box_), field, FALSE, FALSE, 0);
    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    // A fixed height keeps the panel from growing and shrinking as the number of matches changes;
    // longer lists scroll.
    gtk_widget_set_size_request(scroll, -1, 220);
    gtk_container_add(GTK_CONTAINER(scroll), pickerList(view));
    gtk_box_pack_start(GTK_BOX(box_), scroll, FALSE, FALSE, 0);
    if (view.status) gtk_box_pack_start(GTK_BOX(box_), statusRow(*view.status), FALSE, FALSE, 0);
}

GtkWidget* GtkQuickAddWindow::pickerRow(const QuickAddView::PickerRow& row) {
    GtkWidget* line = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_box_pack_start(GTK_BOX(line), classBar(row.bar), FALSE, FALSE, 0);
    GtkWidget* texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(texts), label(row.title), FALSE, FALSE, 0);
    if (row.className) {
        GtkWidget* name = label(*row.className);
        addClass(name, "quick-add-secondary");
        gtk_box_pack_start(GTK_BOX(texts), name, FALSE, FALSE, 0);
    }
    gtk_box_pack_start(GTK_BOX(line), texts, TRUE, TRUE, 0);
    GtkWidget* due = label(row.due);
    addClass(due, "quick-add-secondary");
    gtk_box_pack_end(GTK_BOX(line), due, FALSE, FALSE, 0);
    GtkWidget* button = gtk_button_new();
    gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
    gtk_container_add(GTK_CONTAINER(button), line);
    // The id and title are copied into the handler, since the row belongs to a view that may be
    // gone by the time of the click.
    SignalConnection::forObjectLifetime<void(GtkButton*)>(button, "clicked",
                                                          [this, id = row.id, title = row.title](GtkButton*) {
                                                              if (actions_.pickAssignment)
                                                                  actions_.pickAssignment(id, title);
                                                          });
    return button;
}

GtkWidget* GtkQuickAddWindow::pickerList(const QuickAddView& view) {
    GtkWidget* list = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
    for (const auto& row : view.rows) gtk_box_pack_start(GTK_BOX(list), pickerRow(row), FALSE, FALSE, 0);
    // The message follows the view's own flag and not the absence of rows, so an empty list can
    // also be shown without it.
    if (view.nothingMatches) {
        GtkWidget* nothing = label("Nothing matches.");
        addClass(nothing, "quick-add-secondary");
        gtk_box_pack_start(GTK_BOX(list), nothing, FALSE, FALSE, 6);
    }
    return list;
}

void GtkQuickAddWindow::addEntry(const QuickAddView& view) {
    // Writing the text emits "changed"; the flag stays up just for that write, so later typing is
    // reported again.
    setting_ = true;
    // An entry that already holds the text is left alone, as setting it again would disturb the
    // caret.
    if (view.text != gtk_entry_get_text(GTK_ENTRY(entry_))) gtk_entry_set_text(GTK_ENTRY(entry_), view.text.c_str());
    setting_ = false;
    // The entry goes into a new overlay here, which works because rebuild has already taken it out
    // of the old one: a GTK widget can have one parent at a time.
    GtkWidget* row =
        iconRow("bolt", withPlaceholder(entry_, view.placeholder, view.text.empty(), "quick-add-field"), 10);
    gtk_box_pack_start(GTK_BOX(box_), row, FALSE, FALSE, 0);
    // A readback takes precedence, and the status is drawn only without one. The chips get the
    // width between the insets: a view 500 wide with an inset of 18 leaves 464.
    if (view.readback) {
        gtk_box_pack_start(GTK_BOX(box_), readbackChips(*view.readback, view.width - 2 * view.inset, view.chipSpacing),
                           FALSE, FALSE, 0);
    } else if (view.status) {
        gtk_box_pack_start(GTK_BOX(box_), statusRow(*view.status), FALSE, FALSE, 0);
    }
}

// Collects the title, the class menu if there is one and then the chips, in that order, and lets
// flow break them into rows.
GtkWidget* GtkQuickAddWindow::readbackChips(const QuickAddView::Readback& readback, double width, double spacing) {
    std::vector<GtkWidget*> items;
    GtkWidget* title = label(readback.title);
    addClass(title, "quick-add-title");
    items.push_back(title);
    if (const auto& menu = readback.classMenu) {
        GtkWidget* popup = gtk_menu_new();
        for (const auto& [id, name] : menu->items) {
            GtkWidget* item = gtk_menu_item_new_with_label(name.c_str());
            // The id is copied under its own name because the loop variable refers into the view,
            // which the menu item can outlive.
            SignalConnection::forObjectLifetime<void(GtkMenuItem*)>(item, "activate", [this, id = id](GtkMenuItem*) {
                if (actions_.pickClass) actions_.pickClass(id);
            });
            gtk_menu_shell_append(GTK_MENU_SHELL(popup), item);
        }
        // The popup is not a child of the panel's box, so the show_all in rebuild does not reach
        // its items.
        gtk_widget_show_all(popup);
        GtkWidget* button = gtk_menu_button_new();
        gtk_menu_button_set_popup(GTK_MENU_BUTTON(button), popup);
        gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
        gtk_widget_set_tooltip_text(button, menu->tooltip.c_str());
        gtk_container_add(GTK_CONTAINER(button), chip({"book.closed", menu->label, menu->note}));
        items.push_back(button);
    }
    for (const auto& value : readback.chips) items.push_back(chip(value));
    return flow(items, width, spacing);
}

std::optional<QuickAddWindow::Rect> GtkQuickAddWindow::workArea() const {
    return primaryWorkAreaAs<Rect>();
}

void GtkQuickAddWindow::moveTo(double x, double y) {
    // Fractions are cut off, so 100.9 becomes 100.
    if (window_) gtk_window_move(GTK_WINDOW(window_), static_cast<int>(x), static_cast<int>(y));
}

void GtkQuickAddWindow::present() {
    // Without a setContent before it there is no window to show, and the call does nothing.
    if (!window_) return;
    gtk_widget_show_all(window_);
    // The hot key reaches us after its release has been seen, without its event.
    presentWithFocus(window_);
}

void GtkQuickAddWindow::orderOut() {
    // Hiding keeps the widgets and the entry's text for the next showing.
    if (window_) gtk_widget_hide(window_);
}

bool GtkQuickAddWindow::isVisible() const {
    // Tells whether the window is set to be shown, not whether other windows cover it or it has
    // the focus.
    return window_ && gtk_widget_get_visible(window_);
}

}  // namespace talvor
