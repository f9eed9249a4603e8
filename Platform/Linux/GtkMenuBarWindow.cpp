#include "Platform/Linux/GtkMenuBarWindow.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "Platform/Linux/IconSearchPath.h"
#include "Platform/Linux/PanelLook.h"
#include "Platform/Linux/StyleSheet.h"
#include "Platform/Linux/WorkArea.h"

namespace talvor {
namespace {

constexpr int kWidth = 300;
constexpr double kFadeSeconds = 0.2;
constexpr double kDialLineWidth = 7.56;

using panelLook::iconName;

// The panel's column: never asks for more than the panel's width (unless its parts cannot
// be narrower), so that a long title ellipsizes instead of widening the panel.
struct PanelColumn {
    GtkBox parent;
};
struct PanelColumnClass {
    GtkBoxClass parent;
};
G_DEFINE_TYPE(PanelColumn, panel_column, GTK_TYPE_BOX)

void panelColumnPreferredWidth(GtkWidget* widget, gint* minimum, gint* natural) {
    GTK_WIDGET_CLASS(panel_column_parent_class)->get_preferred_width(widget, minimum, natural);
    *natural = std::max(*minimum, std::min(*natural, kWidth));
}

void panel_column_class_init(PanelColumnClass* type) {
    GTK_WIDGET_CLASS(type)->get_preferred_width = panelColumnPreferredWidth;
}

void panel_column_init(PanelColumn*) {}

void addClass(GtkWidget* widget, const char* name) {
    gtk_style_context_add_class(gtk_widget_get_style_context(widget), name);
}

GtkWidget* label(const std::string& text, const char* style = nullptr) {
    GtkWidget* made = gtk_label_new(text.c_str());
    gtk_label_set_ellipsize(GTK_LABEL(made), PANGO_ELLIPSIZE_END);
    if (style) addClass(made, style);
    return made;
}

std::string rgba(const Color& colour, double opacity = 1) {
    char text[64];
    std::snprintf(text, sizeof text, "rgba(%d,%d,%d,%.3f)", static_cast<int>(std::lround(colour.red * 255)),
                  static_cast<int>(std::lround(colour.green * 255)), static_cast<int>(std::lround(colour.blue * 255)),
                  colour.opacity * opacity);
    return text;
}

std::string markupColour(const Color& colour) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>(std::lround(colour.red * 255)),
                  static_cast<int>(std::lround(colour.green * 255)), static_cast<int>(std::lround(colour.blue * 255)));
    return text;
}

std::string escaped(const std::string& text) {
    gchar* made = g_markup_escape_text(text.c_str(), -1);
    std::string out = made;
    g_free(made);
    return out;
}

// What the student does may redraw the panel, which must not destroy a widget inside its own
// signal: the panel's buttons and items act a turn later.
void onClicked(GtkWidget* button, const std::weak_ptr<int>& alive, std::function<void()> action) {
    SignalConnection::deferredForObjectLifetime(button, "clicked", alive, std::move(action));
}

void onActivated(GtkWidget* item, const std::weak_ptr<int>& alive, std::function<void()> action) {
    SignalConnection::deferredForObjectLifetime(item, "activate", alive, std::move(action));
}

GtkWidget* iconButton(const std::string& symbol, const std::string& tooltip) {
    GtkWidget* button = gtk_button_new_from_icon_name(iconName(symbol), GTK_ICON_SIZE_MENU);
    gtk_widget_set_tooltip_text(button, tooltip.c_str());
    addClass(button, "panel-footer-icon");
    return button;
}

}  // namespace

GtkMenuBarWindow::GtkMenuBarWindow(std::filesystem::path iconFolder, std::filesystem::path styleSheet)
    : iconFolder_(std::move(iconFolder)), styleSheet_(std::move(styleSheet)) {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return;
    for (const char* property :
         {"notify::gtk-application-prefer-dark-theme", "notify::gtk-theme-name", "notify::gtk-enable-animations"})
        settings_.push_back(
            SignalConnection::connect<void(GObject*, GParamSpec*)>(settings, property, [this](GObject*, GParamSpec*) {
                if (events_.appearanceChanged) events_.appearanceChanged();
            }));
}

GtkMenuBarWindow::~GtkMenuBarWindow() {
    settings_.clear();
    catchUp_.reset();
    fadeTick_.reset();
    if (window_) {
        g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
        gtk_widget_destroy(window_);
    }
    if (minutes_) g_object_unref(minutes_);
    if (colours_) g_object_unref(colours_);
}

void GtkMenuBarWindow::setHandlers(MenuBarPanelActions actions, Events events) {
    actions_ = std::move(actions);
    events_ = std::move(events);
}

MenuBarWindow::WindowId GtkMenuBarWindow::id() const {
    return reinterpret_cast<WindowId>(window_);
}

MenuBarWindow::Appearance GtkMenuBarWindow::appearance() const {
    Appearance appearance;
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return appearance;
    gboolean animations = TRUE;
    g_object_get(settings, "gtk-enable-animations", &animations, nullptr);
    appearance.dark = panelLook::isDark();
    appearance.reduceMotion = !animations;
    return appearance;
}

void GtkMenuBarWindow::make() {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    gtk_window_set_title(GTK_WINDOW(window_), "Talvor Planner Panel");
    gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
    gtk_window_set_keep_above(GTK_WINDOW(window_), TRUE);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), TRUE);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(window_), TRUE);
    gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_UTILITY);
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    gtk_widget_set_size_request(window_, kWidth, -1);
    addClass(window_, "menubar-panel");
    panelLook::addEdge(window_);
    addStyleSheet(styleSheet_);
    if (!colours_) {
        colours_ = gtk_css_provider_new();
        gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window_), GTK_STYLE_PROVIDER(colours_),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    }
    addIconFolder(iconFolder_);
    // The window is this object's own, destroyed with it at the latest: its handlers live as
    // long as it does.
    SignalConnection::forObjectLifetime<gboolean(GtkWidget*, GdkEvent*)>(
        window_, "delete-event", [](GtkWidget* window, GdkEvent*) { return gtk_widget_hide_on_delete(window); });
    SignalConnection::forObjectLifetime<void(GtkWidget*)>(window_, "map", [this](GtkWidget*) {
        if (events_.windowChanged) events_.windowChanged(id());
        // The appear animation: a fade over 0.2 s.
        if (box_) gtk_widget_set_opacity(box_, 0);
        fadeStart_ = g_get_monotonic_time();
        if (!fadeTick_) fadeTick_ = GSourceHandle(g_timeout_add(16, &fadeIn, this));
        if (events_.appeared) events_.appeared();
    });
    SignalConnection::forObjectLifetime<void(GtkWidget*)>(window_, "destroy", [this](GtkWidget*) {
        box_ = nullptr;
        dial_ = nullptr;
        fadeTick_.reset();
        if (events_.windowChanged) events_.windowChanged(std::nullopt);
    });
    SignalConnection::forObjectLifetime<gboolean(GtkWidget*, GdkEvent*)>(window_, "focus-in-event",
                                                                         [this](GtkWidget*, GdkEvent*) -> gboolean {
                                                                             if (events_.becameKey)
                                                                                 events_.becameKey(id());
                                                                             return FALSE;
                                                                         });
    SignalConnection::forObjectLifetime<gboolean(GtkWidget*, GdkEvent*)>(window_, "focus-out-event",
                                                                         [this](GtkWidget*, GdkEvent*) -> gboolean {
                                                                             const WindowId window = id();
                                                                             // Like a menu-bar window: gone once the student works elsewhere, but not while one
                                                                             // of its own menus has the keyboard.
                                                                             if (!state_.menuOpen()) close();
                                                                             if (events_.resignedKey)
                                                                                 events_.resignedKey(window);
                                                                             return FALSE;
                                                                         });
    SignalConnection::forObjectLifetime<gboolean(GtkWidget*, GdkEventKey*)>(
        window_, "key-press-event", [this](GtkWidget*, GdkEventKey* key) -> gboolean { return keyPressed(key); });
    box_ = GTK_WIDGET(g_object_new(panel_column_get_type(), "orientation", GTK_ORIENTATION_VERTICAL, nullptr));
    gtk_container_add(GTK_CONTAINER(window_), box_);
    if (!minutes_) {
        minutes_ = gtk_entry_new();
        gtk_entry_set_placeholder_text(GTK_ENTRY(minutes_), "Minutes (1\u2013180)");
        gtk_entry_set_width_chars(GTK_ENTRY(minutes_), 10);
        SignalConnection::forObjectLifetime<void(GtkEditable*)>(minutes_, "changed", [this](GtkEditable* editable) {
            if (setting_) return;
            SignalConnection::later(alive_, [this, text = std::string(gtk_entry_get_text(GTK_ENTRY(editable)))] {
                if (actions_.customMinutesChanged) actions_.customMinutesChanged(text);
            });
        });
        onActivated(minutes_, alive_, [this] {
            if (actions_.setCustom) actions_.setCustom();
        });
        g_object_ref_sink(minutes_);  // kept across drawings, so typing keeps its place
    }
}

gboolean GtkMenuBarWindow::fadeIn(gpointer self) {
    auto* me = static_cast<GtkMenuBarWindow*>(self);
    const double done =
        std::min(1.0, static_cast<double>(g_get_monotonic_time() - me->fadeStart_) / (kFadeSeconds * 1e6));
    // Ease out.
    if (me->box_) gtk_widget_set_opacity(me->box_, 1 - (1 - done) * (1 - done));
    if (done < 1) return G_SOURCE_CONTINUE;
    me->fadeTick_.release();
    return G_SOURCE_REMOVE;
}

bool GtkMenuBarWindow::keyPressed(const GdkEventKey* key) {
    using Key = MenuBarWindowState::Key;
    const Key pressed = key->keyval == GDK_KEY_Return || key->keyval == GDK_KEY_KP_Enter ? Key::enter
                        : key->keyval == GDK_KEY_Escape                                  ? Key::escape
                                                                                         : Key::other;
    const std::optional<std::size_t> button =
        MenuBarWindowState::buttonFor(pressed, view_, minutes_ && gtk_widget_has_focus(minutes_));
    if (!button) return false;
    if (actions_.press) actions_.press(*button);
    return true;
}

void GtkMenuBarWindow::setContent(const MenuBarPanelView& view) {
    view_ = view;
    // Off screen the panel is not drawn: a running timer changes its view every second. Its
    // window is made at its first showing, not at the program's start.
    hiddenView_ = !window_ || !gtk_widget_get_visible(window_);
    if (!window_) return;
    restyle();
    if (hiddenView_) return;
    // A menu of the panel stays as it is while it shows; the panel catches up once it closes.
    if (state_.drawsNow()) rebuild();
}

void GtkMenuBarWindow::setDial(const MenuBarPanelView::Dial& dial) {
    if (!view_.timer || view_.timer->dial == dial) return;
    view_.timer->dial = dial;
    if (dial_) gtk_widget_queue_draw(dial_);
}

std::size_t GtkMenuBarWindow::upNextRoom() const {
    // Measured in the default theme: a row with its class line, and the panel above and below
    // the rows with every part of the timer showing.
    constexpr int kRowHeight = 40;
    constexpr int kRest = 470;
    // A closed panel's list is made each second too: the work area, a round trip to the X
    // server, is read again only for a panel on screen.
    if (room_ && !(window_ && gtk_widget_get_visible(window_))) return *room_;
    const std::optional<GdkRectangle> area = primaryWorkArea();
    const int height = area ? area->height : 768;
    room_ = static_cast<std::size_t>(std::max(1, (height - kRest) / kRowHeight));
    return *room_;
}

void GtkMenuBarWindow::restyle() {
    // No button wears the tint without a timer; it is defined all the same.
    const Color& tint = view_.timer ? view_.timer->tint : view_.indigo;
    std::string text = "@define-color panel_tint " + rgba(tint) + ";\n";
    text += "@define-color panel_tint_pressed " + rgba(tint, 0.85) + ";\n";
    text += "@define-color panel_indigo " + rgba(view_.indigo) + ";\n";
    text += "@define-color panel_undo " + rgba(view_.indigo, 0.12) + ";\n";
    // The chosen length stands out in white on a light panel, lighter without a shadow on a dark one.
    text += appearance().dark ? "@define-color panel_selected_segment alpha(white, 0.16);\n"
                                "@define-color panel_selected_shadow transparent;\n"
                              : "@define-color panel_selected_segment white;\n"
                                "@define-color panel_selected_shadow alpha(black, 0.12);\n";
    if (text == coloursText_) return;
    coloursText_ = text;
    gtk_css_provider_load_from_data(colours_, text.c_str(), -1, nullptr);
}

void GtkMenuBarWindow::rebuild() {
    const bool minutesFocused = minutes_ && gtk_widget_has_focus(minutes_);
    if (GtkWidget* parent = gtk_widget_get_parent(minutes_)) gtk_container_remove(GTK_CONTAINER(parent), minutes_);
    GList* children = gtk_container_get_children(GTK_CONTAINER(box_));
    for (GList* child = children; child; child = child->next) gtk_widget_destroy(GTK_WIDGET(child->data));
    g_list_free(children);
    dial_ = nullptr;

    if (view_.message) {
        GtkWidget* message = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
        addClass(message, "panel-message");
        GtkWidget* cap = gtk_image_new_from_icon_name(iconName("graduationcap.fill"), GTK_ICON_SIZE_DND);
        gtk_image_set_pixel_size(GTK_IMAGE(cap), 26);
        addClass(cap, "panel-indigo");
        gtk_box_pack_start(GTK_BOX(message), cap, FALSE, FALSE, 0);
        GtkWidget* text = gtk_label_new(view_.message->c_str());
        gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
        gtk_label_set_justify(GTK_LABEL(text), GTK_JUSTIFY_CENTER);
        gtk_label_set_max_width_chars(GTK_LABEL(text), 30);
        gtk_box_pack_start(GTK_BOX(message), text, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box_), message, FALSE, FALSE, 0);
    } else {
        if (view_.timer) gtk_box_pack_start(GTK_BOX(box_), timerSection(*view_.timer), FALSE, FALSE, 0);
        GtkWidget* divider = gtk_separator_new(GTK_ORIENTATION_HORIZONTAL);
        gtk_widget_set_margin_start(divider, 16);
        gtk_widget_set_margin_end(divider, 16);
        gtk_box_pack_start(GTK_BOX(box_), divider, FALSE, FALSE, 0);
        if (view_.upNext) gtk_box_pack_start(GTK_BOX(box_), upNext(*view_.upNext), FALSE, FALSE, 0);
    }
    gtk_box_pack_start(GTK_BOX(box_), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box_), footer(), FALSE, FALSE, 0);
    gtk_widget_show_all(box_);
    if (view_.timer && view_.timer->custom && (minutesFocused || view_.timer->custom->focused)) {
        gtk_widget_grab_focus(minutes_);
        gtk_editable_set_position(GTK_EDITABLE(minutes_), -1);  // typing goes on where it was
    }
    // The window fits what it now holds, shrinking too. A request for the size it already has
    // would hold its drawing until a configure event that never comes.
    if (window_) {
        int minimum = 0, natural = 0, width = 0, height = 0;
        gtk_widget_get_preferred_height_for_width(window_, kWidth, &minimum, &natural);
        gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
        if (natural > 0 && natural != height) gtk_window_resize(GTK_WINDOW(window_), kWidth, natural);
    }
}

GtkWidget* GtkMenuBarWindow::timerSection(const MenuBarPanelView::Timer& timer) {
    GtkWidget* section = gtk_box_new(GTK_ORIENTATION_VERTICAL, 14);
    addClass(section, "panel-timer");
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
    if (!timer.lengths.empty()) {
        GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        gtk_box_set_homogeneous(GTK_BOX(row), TRUE);
        addClass(row, "panel-lengths");
        for (const MenuBarPanelView::Segment& segment : timer.lengths) {
            GtkWidget* button = gtk_button_new_with_label(segment.title.c_str());
            addClass(button, "panel-segment");
            if (segment.selected) addClass(button, "selected");
            gtk_widget_set_tooltip_text(button, segment.help.c_str());
            onClicked(button, alive_, [this, key = segment.key] {
                if (actions_.pickLength) actions_.pickLength(key);
            });
            gtk_box_pack_start(GTK_BOX(row), button, TRUE, TRUE, 0);
        }
        gtk_box_pack_start(GTK_BOX(pickers), row, FALSE, FALSE, 0);
    }
    if (timer.custom) gtk_box_pack_start(GTK_BOX(pickers), customBlock(*timer.custom), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(section), pickers, FALSE, FALSE, 0);

    GtkWidget* controls = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    for (std::size_t i = 0; i < timer.buttons.size(); ++i) {
        const MenuBarPanelView::Button& value = timer.buttons[i];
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
        if (value.title.empty()) {
            gtk_widget_set_size_request(button, 30, 30);
            AtkObject* accessible = gtk_widget_get_accessible(button);
            if (accessible) atk_object_set_name(accessible, "Discard");
        }
        if (!value.help.empty()) gtk_widget_set_tooltip_text(button, value.help.c_str());
        onClicked(button, alive_, [this, i] {
            if (actions_.press) actions_.press(i);
        });
        gtk_box_pack_start(GTK_BOX(controls), button, value.filled, value.filled, 0);
    }
    gtk_box_pack_start(GTK_BOX(section), controls, FALSE, FALSE, 0);
    return section;
}

GtkWidget* GtkMenuBarWindow::popupButton(GtkWidget* content, GtkWidget* menu) {
    GtkWidget* button = gtk_menu_button_new();
    gtk_container_add(GTK_CONTAINER(button), content);
    gtk_widget_show_all(menu);
    gtk_menu_button_set_popup(GTK_MENU_BUTTON(button), menu);
    // While a menu of the panel shows, losing the keyboard to it does not close the panel.
    SignalConnection::forObjectLifetime<void(GtkWidget*)>(menu, "show", [this](GtkWidget*) { state_.menuShown(); });
    SignalConnection::forObjectLifetime<void(GtkWidget*)>(menu, "hide", [this](GtkWidget*) {
        if (!state_.menuHidden() || catchUp_) return;
        catchUp_ = GSourceHandle(g_idle_add(
            +[](gpointer self) -> gboolean {
                auto* me = static_cast<GtkMenuBarWindow*>(self);
                me->catchUp_.release();
                if (me->box_ && me->state_.takeWaitingDrawing()) me->rebuild();
                return G_SOURCE_REMOVE;
            },
            this));
    });
    return button;
}

GtkWidget* GtkMenuBarWindow::pickerButton(const MenuBarPanelView::Picker& picker) {
    std::string markup;
    if (picker.classPicker) {
        const std::string dot = picker.dot ? markupColour(*picker.dot) : "#999999";
        markup = "<span foreground=\"" + dot + "\">\u25CF</span>  ";
    }
    markup += picker.secondary ? "<span alpha=\"60%\">" + escaped(picker.label) + "</span>" : escaped(picker.label);
    GtkWidget* text = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(text), (markup + "  \u25BE").c_str());
    gtk_label_set_ellipsize(GTK_LABEL(text), PANGO_ELLIPSIZE_END);
    gtk_label_set_max_width_chars(GTK_LABEL(text), 32);
    GtkWidget* menu = gtk_menu_new();
    auto add = [&](const MenuBarPanelView::Entry& entry) {
        GtkWidget* item = gtk_menu_item_new_with_label(entry.title.c_str());
        onActivated(item, alive_, [this, id = entry.id, isClass = picker.classPicker] {
            if (isClass && actions_.pickClass) actions_.pickClass(id);
            if (!isClass && actions_.pickAssignment) actions_.pickAssignment(id);
        });
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    };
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
    if (custom.minutes != gtk_entry_get_text(GTK_ENTRY(minutes_))) {
        setting_ = true;
        gtk_entry_set_text(GTK_ENTRY(minutes_), custom.minutes.c_str());
        setting_ = false;
    }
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

GtkWidget* GtkMenuBarWindow::upNext(const MenuBarPanelView::UpNext& list) {
    GtkWidget* section = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    addClass(section, "panel-upnext");
    GtkWidget* count = label(list.count, "panel-count");
    gtk_label_set_xalign(GTK_LABEL(count), 0);
    gtk_widget_set_margin_start(count, 6);
    addClass(count, list.countInIndigo ? "panel-indigo" : "panel-secondary");
    gtk_box_pack_start(GTK_BOX(section), count, FALSE, FALSE, 0);
    for (const MenuBarPanelView::Row& row : list.rows) {
        if (row.separator)
            gtk_box_pack_start(GTK_BOX(section), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL), FALSE, FALSE, 0);
        GtkWidget* line = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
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
        gtk_box_pack_start(GTK_BOX(section), line, FALSE, FALSE, 0);
    }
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

GtkWidget* GtkMenuBarWindow::footer() {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
    addClass(row, "panel-footer");
    GtkWidget* planner = iconButton("macwindow", "Open Planner");
    onClicked(planner, alive_, [this] {
        if (actions_.openPlanner) actions_.openPlanner();
    });
    gtk_box_pack_start(GTK_BOX(row), planner, FALSE, FALSE, 0);
    GtkWidget* floating = iconButton("pip", "Show or hide the floating timer (Ctrl+Alt+T)");
    onClicked(floating, alive_, [this] {
        if (actions_.toggleFloatingTimer) actions_.toggleFloatingTimer();
    });
    gtk_box_pack_start(GTK_BOX(row), floating, FALSE, FALSE, 0);

    GtkWidget* menu = gtk_menu_new();
    auto check = [&](const char* title, bool on, std::function<void(bool)> MenuBarPanelActions::*action) {
        GtkWidget* item = gtk_check_menu_item_new_with_label(title);
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), on);
        // The switch asks for the opposite of what it showed; the next drawing shows what holds.
        SignalConnection::deferredForObjectLifetime(item, "toggled", alive_, [this, action, on] {
            if (actions_.*action) (actions_.*action)(!on);
        });
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    };
    auto plain = [&](const char* title, std::function<void()> MenuBarPanelActions::*action) {
        GtkWidget* item = gtk_menu_item_new_with_label(title);
        onActivated(item, alive_, [this, action] {
            if (actions_.*action) (actions_.*action)();
        });
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    };
    check("Show in Dock", view_.footer.showInDock, &MenuBarPanelActions::showInDock);
    check("Open at Login", view_.footer.launchAtLogin, &MenuBarPanelActions::openAtLogin);
    plain("Desktop Settings\u2026", &MenuBarPanelActions::settings);
    if (view_.footer.updateItem) plain("Check for Updates\u2026", &MenuBarPanelActions::checkForUpdates);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
    plain("Quit Talvor Planner", &MenuBarPanelActions::quit);
    GtkWidget* gear = gtk_image_new_from_icon_name(iconName("gearshape"), GTK_ICON_SIZE_MENU);
    GtkWidget* options = popupButton(gear, menu);
    addClass(options, "panel-footer-icon");
    gtk_widget_set_tooltip_text(options, "Options");
    if (AtkObject* accessible = gtk_widget_get_accessible(options)) atk_object_set_name(accessible, "Options");
    gtk_widget_set_margin_end(options, 4);
    gtk_box_pack_end(GTK_BOX(row), options, FALSE, FALSE, 0);
    return row;
}

gboolean GtkMenuBarWindow::drawDial(GtkWidget* area, cairo_t* cr) const {
    if (!view_.timer) return FALSE;
    const MenuBarPanelView::Timer& timer = view_.timer.value();
    const MenuBarPanelView::Dial& dial = timer.dial;
    const double size = std::min(gtk_widget_get_allocated_width(area), gtk_widget_get_allocated_height(area));
    const double centre = size / 2, radius = (size - kDialLineWidth) / 2;
    GdkRGBA fg{};
    gtk_style_context_get_color(gtk_widget_get_style_context(area), GTK_STATE_FLAG_NORMAL, &fg);
    // The ring brightens while it flashes.
    const double raise = dial.flash ? (appearance().dark ? 0.18 : 0.12) : 0;
    const Color& tint = timer.tint;
    const auto useTint = [&](double alpha) {
        cairo_set_source_rgba(cr, std::min(1.0, tint.red + raise), std::min(1.0, tint.green + raise),
                              std::min(1.0, tint.blue + raise), alpha);
    };
    cairo_set_line_width(cr, kDialLineWidth);
    useTint(dial.trackOpacity);
    cairo_arc(cr, centre, centre, radius, 0, 2 * M_PI);
    cairo_stroke(cr);
    if (dial.arc && dial.progress > 0) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        useTint(tint.opacity);
        cairo_arc(cr, centre, centre, radius, -M_PI / 2, -M_PI / 2 + 2 * M_PI * std::min(1.0, dial.progress));
        cairo_stroke(cr);
    }
    // The centre, sized from the dial: caption, time and end line, or the check and "Session
    // complete" while the alarm rings.
    PangoLayout* layout = gtk_widget_create_pango_layout(area, nullptr);
    // Inside the ring, with three line widths of room on either side: a longer line wraps,
    // centred, and the time, which keeps to one line, shrinks to as little as 0.6 of its size.
    const double room = std::max(1.0, size - 6 * kDialLineWidth);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    const auto measure = [&](const std::string& value, const char* family, double points, PangoWeight weight,
                             bool shrinks) {
        PangoFontDescription* font = pango_font_description_from_string(family);
        pango_font_description_set_weight(font, weight);
        pango_layout_set_width(layout, shrinks ? -1 : int(room * PANGO_SCALE));
        pango_layout_set_text(layout, value.c_str(), -1);
        int width = 0, height = 0;
        for (const double scale : {1.0, 0.9, 0.8, 0.7, 0.6}) {
            pango_font_description_set_absolute_size(font, points * scale * PANGO_SCALE);
            pango_layout_set_font_description(layout, font);
            pango_layout_get_pixel_size(layout, &width, &height);
            if (!shrinks || width <= room) break;
        }
        pango_font_description_free(font);
        return std::pair<double, double>(width, height);
    };
    struct Line {
        std::string text;
        const char* family;
        double points;
        PangoWeight weight;
        double alpha;
        bool tinted, shrinks;
    };
    std::vector<Line> lines;
    double spacing = 2;
    if (dial.complete) {
        spacing = 6;
        lines = {{"\u2714", "Sans", size * 0.15, PANGO_WEIGHT_BOLD, 1, true, false},
                 {"Session complete", "Sans", std::max(12.0, size * 0.088), PANGO_WEIGHT_SEMIBOLD, 1, false, false}};
    } else {
        lines = {{dial.caption, "Sans", std::max(10.0, size * 0.074), PANGO_WEIGHT_MEDIUM, 0.6, false, false},
                 {dial.time, "Monospace", size * 0.25, PANGO_WEIGHT_MEDIUM, 1, false, true},
                 {dial.ends.value_or(" "), "Sans", std::max(10.0, size * 0.07), PANGO_WEIGHT_NORMAL,
                  dial.ends ? 0.6 : 0, false, false}};
    }
    double total = spacing * (lines.size() - 1);
    for (const Line& line : lines)
        total += measure(line.text, line.family, line.points, line.weight, line.shrinks).second;
    double y = centre - total / 2;
    for (const Line& line : lines) {
        const auto [width, height] = measure(line.text, line.family, line.points, line.weight, line.shrinks);
        if (line.tinted)
            useTint(1);
        else
            cairo_set_source_rgba(cr, fg.red, fg.green, fg.blue, line.alpha);
        // A wrapping layout is `room` wide and centres its lines in it.
        cairo_move_to(cr, line.shrinks ? centre - width / 2 : centre - room / 2, y);
        pango_cairo_show_layout(cr, layout);
        y += height + spacing;
    }
    g_object_unref(layout);
    return FALSE;
}

void GtkMenuBarWindow::show() {
    if (!window_) {
        make();
        restyle();
    }
    if (!box_) return;
    if (std::exchange(hiddenView_, false) && state_.drawsNow()) rebuild();
    gtk_widget_show_all(window_);
    // Top right of the work area, under the top bar.
    if (const std::optional<GdkRectangle> area = primaryWorkArea()) {
        int width = 0, height = 0;
        gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
        gtk_window_move(GTK_WINDOW(window_), area->x + area->width - width - 8, area->y);
    }
    // The menu's click reaches us without its event: the server's time now is at least as
    // late, which the desktop accepts for taking the focus.
    guint32 time = gtk_get_current_event_time();
    GdkWindow* gdk = gtk_widget_get_window(window_);
    if (!time && gdk && GDK_IS_X11_WINDOW(gdk)) time = gdk_x11_get_server_time(gdk);
    gtk_window_present_with_time(GTK_WINDOW(window_), time);
}

void GtkMenuBarWindow::close() {
    if (window_) gtk_widget_hide(window_);
}

bool GtkMenuBarWindow::isVisible(WindowId window) const {
    return window_ && window == id() && gtk_widget_get_visible(window_);
}

void GtkMenuBarWindow::resignFocus() {
    if (window_) gtk_window_set_focus(GTK_WINDOW(window_), nullptr);
}

void GtkMenuBarWindow::focusCustomMinutes() {
    if (minutes_ && gtk_widget_get_parent(minutes_)) gtk_widget_grab_focus(minutes_);
}

}  // namespace talvor
