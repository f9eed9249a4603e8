#include "Platform/Linux/GtkQuickAddWindow.h"

#include <gdk/gdkx.h>
#undef Status  // Xlib's, which would rename QuickAddView::Status

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Linux/PanelLook.h"
#include "Platform/Linux/WorkArea.h"
#include "Platform/QuickAddFlow.h"

namespace talvor {
namespace {

using panelLook::iconName;

// An assignment row's identifier and title.
using Pick = std::pair<std::string, std::string>;

const char* kStyle =
    "window.quick-add { background: @theme_bg_color; border-radius: 10px; }"
    "window.quick-add.square { border-radius: 0; }"
    ".quick-add-field { font-size: 18pt; border: none; box-shadow: none; background: transparent; }"
    ".quick-add-chip { background: alpha(@theme_fg_color, 0.06); border-radius: 6px; padding: 3px 8px; }"
    ".quick-add-title { font-weight: 600; }"
    ".quick-add-failure { color: #d92d20; } .quick-add-done { color: #2e9e44; }"
    ".quick-add-secondary { opacity: 0.6; }";

void addClass(GtkWidget* widget, const char* name) {
    gtk_style_context_add_class(gtk_widget_get_style_context(widget), name);
}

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
    GtkWidget* made = iconRow(value.symbol, text, 4);
    addClass(made, "quick-add-chip");
    return made;
}

// Children placed by QuickAddFlow in the given width.
GtkWidget* flow(const std::vector<GtkWidget*>& children, double width, double spacing) {
    GtkWidget* fixed = gtk_fixed_new();
    std::vector<QuickAddFlow::Size> sizes;
    for (GtkWidget* child : children) {
        gtk_widget_show_all(child);
        GtkRequisition natural{};
        gtk_widget_get_preferred_size(child, nullptr, &natural);
        sizes.push_back({static_cast<double>(natural.width), static_cast<double>(natural.height)});
    }
    const QuickAddFlow layout{spacing};
    const auto placed = layout.place(sizes, 0, 0, width);
    for (std::size_t i = 0; i < children.size(); ++i) {
        gtk_widget_set_size_request(children[i], static_cast<int>(placed[i].size.width),
                                    static_cast<int>(placed[i].size.height));
        gtk_fixed_put(GTK_FIXED(fixed), children[i], static_cast<int>(placed[i].x), static_cast<int>(placed[i].y));
    }
    const auto size = layout.sizeThatFits(sizes, width);
    gtk_widget_set_size_request(fixed, static_cast<int>(size.width), static_cast<int>(size.height));
    return fixed;
}

}  // namespace

GtkQuickAddWindow::~GtkQuickAddWindow() {
    if (window_) gtk_widget_destroy(window_);
}

void GtkQuickAddWindow::setHandlers(QuickAddActions actions, std::function<void()> resigned) {
    actions_ = std::move(actions);
    resigned_ = std::move(resigned);
}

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
        gtk_widget_set_visual(window_, visual);
        gtk_widget_set_app_paintable(window_, FALSE);
    } else {
        addClass(window_, "square");
    }
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, kStyle, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window_), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    g_signal_connect(window_, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
    g_signal_connect(window_, "focus-out-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                         auto* me = static_cast<GtkQuickAddWindow*>(self);
                         if (me->resigned_) me->resigned_();
                         return FALSE;
                     }),
                     this);
    g_signal_connect(window_, "key-press-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventKey* key, gpointer self) -> gboolean {
                         auto* me = static_cast<GtkQuickAddWindow*>(self);
                         if (key->keyval != GDK_KEY_Escape) return FALSE;
                         if (me->actions_.cancel) me->actions_.cancel();
                         return TRUE;
                     }),
                     this);
    box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 10);
    gtk_container_set_border_width(GTK_CONTAINER(box_), 18);
    gtk_container_add(GTK_CONTAINER(window_), box_);
    entry_ = gtk_entry_new();
    gtk_entry_set_has_frame(GTK_ENTRY(entry_), FALSE);
    addClass(entry_, "quick-add-field");
    g_signal_connect(entry_, "changed", G_CALLBACK(+[](GtkEditable* editable, gpointer self) {
                         auto* me = static_cast<GtkQuickAddWindow*>(self);
                         if (!me->setting_ && me->actions_.textChanged)
                             me->actions_.textChanged(gtk_entry_get_text(GTK_ENTRY(editable)));
                     }),
                     this);
    g_signal_connect(entry_, "activate", G_CALLBACK(+[](GtkEntry*, gpointer self) {
                         auto* me = static_cast<GtkQuickAddWindow*>(self);
                         if (me->actions_.submit) me->actions_.submit();
                     }),
                     this);
    g_object_ref_sink(entry_);  // kept across drawings, so typing keeps its place
}

double GtkQuickAddWindow::setContent(const QuickAddView& view) {
    if (!window_) make();
    rebuild(view);
    gtk_widget_set_size_request(window_, static_cast<int>(view.width), -1);
    return view.width;
}

void GtkQuickAddWindow::rebuild(const QuickAddView& view) {
    const bool entryFocused = gtk_widget_has_focus(entry_);
    if (GtkWidget* parent = gtk_widget_get_parent(entry_)) gtk_container_remove(GTK_CONTAINER(parent), entry_);
    GList* children = gtk_container_get_children(GTK_CONTAINER(box_));
    for (GList* child = children; child; child = child->next) gtk_widget_destroy(GTK_WIDGET(child->data));
    g_list_free(children);
    search_ = nullptr;
    const double inner = view.width - 2 * view.inset;

    if (view.header) {
        GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
        gtk_box_pack_start(GTK_BOX(row), gtk_image_new_from_icon_name(iconName(view.header->icon), GTK_ICON_SIZE_MENU),
                           FALSE, FALSE, 0);
        GtkWidget* name = label(view.header->name);
        std::string tooltip;
        for (const auto& line : view.header->tooltip) tooltip += (tooltip.empty() ? "" : "\n") + line;
        gtk_widget_set_tooltip_text(name, tooltip.c_str());
        gtk_box_pack_start(GTK_BOX(row), name, TRUE, TRUE, 0);
        GtkWidget* mode = gtk_combo_box_text_new();
        gtk_combo_box_text_append(GTK_COMBO_BOX_TEXT(mode), "new", "New assignment");
        gtk_combo_box_text_append(GTK_COMBO_BOX_TEXT(mode), "existing", "Add to existing");
        gtk_combo_box_set_active(GTK_COMBO_BOX(mode), view.existing ? 1 : 0);
        gtk_widget_set_sensitive(mode, view.header->modePickerEnabled);
        g_signal_connect(mode, "changed", G_CALLBACK(+[](GtkComboBox* box, gpointer self) {
                             auto* me = static_cast<GtkQuickAddWindow*>(self);
                             if (me->actions_.modeChanged) me->actions_.modeChanged(gtk_combo_box_get_active(box) == 1);
                         }),
                         this);
        gtk_box_pack_end(GTK_BOX(row), mode, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box_), row, FALSE, FALSE, 0);
        if (view.header->problem) {
            GtkWidget* problem = iconRow("exclamationmark.triangle.fill", label(*view.header->problem, 2), 6);
            addClass(problem, "quick-add-failure");
            gtk_box_pack_start(GTK_BOX(box_), problem, FALSE, FALSE, 0);
        }
    }

    auto statusWidget = [&](const QuickAddView::Status& status) {
        GtkWidget* text = label(status.text, 2);
        GtkWidget* made = status.symbol ? iconRow(*status.symbol, text, 6) : text;
        using Kind = QuickAddView::Status::Kind;
        if (status.kind == Kind::done) addClass(made, "quick-add-done");
        if (status.kind == Kind::failure || status.kind == Kind::parseError) addClass(made, "quick-add-failure");
        if (status.kind == Kind::signIn || status.kind == Kind::hint) addClass(made, "quick-add-secondary");
        if (status.openSettings) {
            GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
            gtk_box_pack_start(GTK_BOX(row), made, TRUE, TRUE, 0);
            GtkWidget* button = gtk_link_button_new_with_label("", "Open Settings");
            g_signal_connect(button, "activate-link", G_CALLBACK(+[](GtkLinkButton*, gpointer self) -> gboolean {
                                 auto* me = static_cast<GtkQuickAddWindow*>(self);
                                 if (me->actions_.openSettings) me->actions_.openSettings();
                                 return TRUE;
                             }),
                             this);
            gtk_box_pack_start(GTK_BOX(row), button, FALSE, FALSE, 0);
            return row;
        }
        return made;
    };

    if (view.existing) {
        search_ = gtk_search_entry_new();
        gtk_entry_set_placeholder_text(GTK_ENTRY(search_), "Search your assignments");
        gtk_entry_set_text(GTK_ENTRY(search_), view.search.c_str());
        g_signal_connect(search_, "search-changed", G_CALLBACK(+[](GtkSearchEntry* entry, gpointer self) {
                             auto* me = static_cast<GtkQuickAddWindow*>(self);
                             if (me->actions_.searchChanged)
                                 me->actions_.searchChanged(gtk_entry_get_text(GTK_ENTRY(entry)));
                         }),
                         this);
        gtk_box_pack_start(GTK_BOX(box_), search_, FALSE, FALSE, 0);
        GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_widget_set_size_request(scroll, -1, 220);
        GtkWidget* list = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
        for (const auto& row : view.rows) {
            GtkWidget* line = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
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
            auto* pick = new Pick(row.id, row.title);
            g_object_set_data_full(G_OBJECT(button), "pick", pick,
                                   [](gpointer data) { delete static_cast<Pick*>(data); });
            g_signal_connect(button, "clicked", G_CALLBACK(+[](GtkButton* pressed, gpointer self) {
                                 auto* me = static_cast<GtkQuickAddWindow*>(self);
                                 auto* chosen = static_cast<Pick*>(g_object_get_data(G_OBJECT(pressed), "pick"));
                                 if (me->actions_.pickAssignment)
                                     me->actions_.pickAssignment(chosen->first, chosen->second);
                             }),
                             this);
            gtk_box_pack_start(GTK_BOX(list), button, FALSE, FALSE, 0);
        }
        if (view.nothingMatches) {
            GtkWidget* nothing = label("Nothing matches.");
            addClass(nothing, "quick-add-secondary");
            gtk_box_pack_start(GTK_BOX(list), nothing, FALSE, FALSE, 6);
        }
        gtk_container_add(GTK_CONTAINER(scroll), list);
        gtk_box_pack_start(GTK_BOX(box_), scroll, FALSE, FALSE, 0);
        if (view.status) gtk_box_pack_start(GTK_BOX(box_), statusWidget(*view.status), FALSE, FALSE, 0);
    } else {
        setting_ = true;
        if (view.text != gtk_entry_get_text(GTK_ENTRY(entry_)))
            gtk_entry_set_text(GTK_ENTRY(entry_), view.text.c_str());
        setting_ = false;
        // GTK 3 hides an entry's placeholder while it has the focus, which this one always
        // has: the example is a label laid over the empty field instead.
        GtkWidget* overlay = gtk_overlay_new();
        gtk_container_add(GTK_CONTAINER(overlay), entry_);
        if (view.text.empty()) {
            GtkWidget* example = label(view.placeholder);
            addClass(example, "quick-add-field");
            addClass(example, "quick-add-secondary");
            gtk_widget_set_margin_start(example, 8);
            gtk_overlay_add_overlay(GTK_OVERLAY(overlay), example);
            gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), example, TRUE);
        }
        GtkWidget* row = iconRow("bolt", overlay, 10);
        gtk_box_pack_start(GTK_BOX(box_), row, FALSE, FALSE, 0);
        if (view.readback) {
            std::vector<GtkWidget*> items;
            GtkWidget* title = label(view.readback->title);
            addClass(title, "quick-add-title");
            items.push_back(title);
            if (const auto& menu = view.readback->classMenu) {
                GtkWidget* popup = gtk_menu_new();
                for (const auto& [id, name] : menu->items) {
                    GtkWidget* item = gtk_menu_item_new_with_label(name.c_str());
                    g_object_set_data_full(G_OBJECT(item), "class", g_strdup(id.c_str()), g_free);
                    g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* chosen, gpointer self) {
                                         auto* me = static_cast<GtkQuickAddWindow*>(self);
                                         if (me->actions_.pickClass)
                                             me->actions_.pickClass(static_cast<const char*>(
                                                 g_object_get_data(G_OBJECT(chosen), "class")));
                                     }),
                                     this);
                    gtk_menu_shell_append(GTK_MENU_SHELL(popup), item);
                }
                gtk_widget_show_all(popup);
                GtkWidget* button = gtk_menu_button_new();
                gtk_menu_button_set_popup(GTK_MENU_BUTTON(button), popup);
                gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
                gtk_widget_set_tooltip_text(button, menu->tooltip.c_str());
                gtk_container_add(GTK_CONTAINER(button), chip({"book.closed", menu->label, menu->note}));
                items.push_back(button);
            }
            for (const auto& value : view.readback->chips) items.push_back(chip(value));
            gtk_box_pack_start(GTK_BOX(box_), flow(items, inner, view.chipSpacing), FALSE, FALSE, 0);
        } else if (view.status) {
            gtk_box_pack_start(GTK_BOX(box_), statusWidget(*view.status), FALSE, FALSE, 0);
        }
    }
    gtk_widget_show_all(box_);
    if (entryFocused || (!view.existing && !gtk_widget_has_focus(entry_))) gtk_widget_grab_focus(entry_);
    if (view.existing && search_) gtk_widget_grab_focus(search_);
    gtk_editable_set_position(GTK_EDITABLE(entry_), -1);
}

std::optional<QuickAddWindow::Rect> GtkQuickAddWindow::workArea() const {
    return primaryWorkAreaAs<Rect>();
}

void GtkQuickAddWindow::moveTo(double x, double y) {
    if (window_) gtk_window_move(GTK_WINDOW(window_), static_cast<int>(x), static_cast<int>(y));
}

void GtkQuickAddWindow::present() {
    if (!window_) return;
    gtk_widget_show_all(window_);
    // The hot key reaches us after its release has been seen, without its event: the server's
    // time now is at least as late, which the desktop accepts for taking the focus.
    guint32 time = gtk_get_current_event_time();
    GdkWindow* gdk = gtk_widget_get_window(window_);
    if (!time && gdk && GDK_IS_X11_WINDOW(gdk)) time = gdk_x11_get_server_time(gdk);
    gtk_window_present_with_time(GTK_WINDOW(window_), time);
}

void GtkQuickAddWindow::orderOut() {
    if (window_) gtk_widget_hide(window_);
}

bool GtkQuickAddWindow::isVisible() const {
    return window_ && gtk_widget_get_visible(window_);
}

}  // namespace talvor
