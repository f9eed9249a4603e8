/*
 * Owns the panel's GTK window from its making at the first showing to its destruction, and redraws
 * its contents from the view it is given. setContent stores a view and rebuilds at once if the
 * panel is on screen and no menu holds drawing back; otherwise the drawing waits for show or for
 * the menu to close. setDial and setFades are lighter paths that change parts of the drawing in
 * place. The minutes field and the scrolled list survive rebuilds by references held here, while
 * other widgets are destroyed and made again. Window events such as mapping, focus and painting
 * are passed on through events_, and the user's choices through actions_.
 */
#include "Platform/Linux/GtkMenuBarWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

#include "Platform/Linux/CappedBox.h"
#include "Platform/Linux/GtkMenuBarParts.h"
#include "Platform/Linux/IconSearchPath.h"
#include "Platform/Linux/PanelLook.h"
#include "Platform/Linux/StyleSheet.h"
#include "Platform/Linux/WindowFocus.h"
#include "Platform/Linux/WorkArea.h"
#include "Platform/StyleSheetColor.h"

namespace talvor {
namespace {

using namespace menuBarParts;
using panelLook::iconName;

constexpr double kFadeSeconds = 0.2;

// What the panel says in place of its timer and list.
GtkWidget* message(const std::string& said) {
    GtkWidget* message = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    addClass(message, "panel-message");
    GtkWidget* cap = gtk_image_new_from_icon_name(iconName("graduationcap.fill"), GTK_ICON_SIZE_DND);
    gtk_image_set_pixel_size(GTK_IMAGE(cap), 26);
    addClass(cap, "panel-indigo");
    gtk_box_pack_start(GTK_BOX(message), cap, FALSE, FALSE, 0);
    GtkWidget* text = gtk_label_new(said.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
    gtk_label_set_justify(GTK_LABEL(text), GTK_JUSTIFY_CENTER);
    gtk_label_set_max_width_chars(GTK_LABEL(text), 30);
    gtk_box_pack_start(GTK_BOX(message), text, FALSE, FALSE, 0);
    return message;
}

}  // namespace

// No window is made here, only the settings watched. A theme or animation change is merely
// reported; new colours come with the next setContent.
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

// Callbacks that hold this object go first, then the window, then the references kept apart from
// it. Destroying the window still runs its destroy handler, which calls windowChanged, so whatever
// events_ reaches has to be alive until then.
GtkMenuBarWindow::~GtkMenuBarWindow() {
    settings_.clear();
    catchUp_.reset();
    fadeTick_.reset();
    if (window_) {
        // Removed before the window goes: if something else still held a reference, GTK would
        // later write null into a member that no longer exists.
        g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
        gtk_widget_destroy(window_);
    }
    if (minutes_) g_object_unref(minutes_);
    // The destroy handler has usually released the list and set this to null, so it is not
    // released twice.
    if (upNextScroll_) g_object_unref(upNextScroll_);
}

void GtkMenuBarWindow::setHandlers(MenuBarPanelActions actions, Events events) {
    actions_ = std::move(actions);
    events_ = std::move(events);
}

// The window's address serves as its id, for comparing and not for reaching the window. With no
// window it is 0.
MenuBarWindow::WindowId GtkMenuBarWindow::id() const {
    return reinterpret_cast<WindowId>(window_);
}

MenuBarWindow::Appearance GtkMenuBarWindow::appearance() const {
    Appearance appearance;
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return appearance;
    // Starts as TRUE, so motion counts as allowed if the setting cannot be read.
    gboolean animations = TRUE;
    g_object_get(settings, "gtk-enable-animations", &animations, nullptr);
    appearance.dark = panelLook::isDark();
    appearance.reduceMotion = !animations;
    return appearance;
}

// Makes the window and its empty box; the content comes from rebuild. The caller runs restyle
// next, which needs the colour provider made here. Parts that outlast a window, the provider and
// the minutes field, are made just the first time.
void GtkMenuBarWindow::make() {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // GTK sets window_ to null when the window is finalized by other means, so the null tests
    // elsewhere hold.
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
    // Added to the screen once, since the provider outlives any one window. Its priority is one
    // above the application's, so its colours win over definitions at that level.
    if (!colours_) {
        colours_ = GObjectHandle(gtk_css_provider_new());
        gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window_), GTK_STYLE_PROVIDER(colours_.get()),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    }
    addIconFolder(iconFolder_);
    // The window is this object's own, destroyed with it at the latest: its handlers live as
    // long as it does.
    SignalConnection::forObjectLifetime<gboolean(GtkWidget*, GdkEvent*)>(
        window_, "delete-event", [](GtkWidget* window, GdkEvent*) { return gtk_widget_hide_on_delete(window); });
    // Runs at every showing, not just the first, so the id is reported and the fade played each
    // time the panel appears.
    SignalConnection::forObjectLifetime<void(GtkWidget*)>(window_, "map", [this](GtkWidget*) {
        if (events_.windowChanged) events_.windowChanged(id());
        // The appear animation: a fade over 0.2 s.
        if (box_) gtk_widget_set_opacity(box_, 0);
        // A tick still running from an earlier showing is kept and simply counts from the new
        // start.
        fadeStart_ = g_get_monotonic_time();
        if (!fadeTick_) fadeTick_ = GSourceHandle(g_timeout_add(16, &fadeIn, this));
        if (events_.appeared) events_.appeared();
    });
    // A widget has a frame clock only once it is realized, so the painting is watched from here.
    SignalConnection::forObjectLifetime<void(GtkWidget*)>(window_, "realize", [this](GtkWidget* window) {
        // A frame drawn while a menu holds the panel's drawing back shows older content.
        SignalConnection::forObjectLifetime<void(GdkFrameClock*)>(
            gtk_widget_get_frame_clock(window), "after-paint", [this](GdkFrameClock*) {
                // Reported just for frames that show the current view: not while content is
                // waiting for a showing, nor while a menu holds drawing back.
                if (!hiddenView_ && state_.drawsNow() && events_.painted) events_.painted();
            });
    });
    SignalConnection::forObjectLifetime<void(GtkWidget*)>(window_, "destroy", [this](GtkWidget*) {
        // These point at children destroyed with the window; callbacks such as fadeIn and setDial
        // test them for null.
        box_ = nullptr;
        dial_ = nullptr;
        undoBar_ = nullptr;
        // A window made again starts its list anew.
        drawnRows_.clear();
        if (upNextScroll_) g_object_unref(std::exchange(upNextScroll_, nullptr));
        fadeTick_.reset();
        if (events_.windowChanged) events_.windowChanged(std::nullopt);
    });
    SignalConnection::forObjectLifetime<gboolean(GtkWidget*, GdkEvent*)>(window_, "focus-in-event",
                                                                         [this](GtkWidget*, GdkEvent*) -> gboolean {
                                                                             if (events_.becameKey)
                                                                                 events_.becameKey(id());
                                                                             // FALSE lets GTK's own focus handling go on, here
                                                                             // and in the handler below.
                                                                             return FALSE;
                                                                         });
    SignalConnection::forObjectLifetime<gboolean(GtkWidget*, GdkEvent*)>(window_, "focus-out-event",
                                                                         [this](GtkWidget*, GdkEvent*) -> gboolean {
                                                                             // Read before closing, so the report names this
                                                                             // window whatever the hiding sets off.
                                                                             const WindowId window = id();
                                                                             // Like a menu-bar window: gone once the student works elsewhere, but not while one
                                                                             // of its own menus has the keyboard.
                                                                             if (!state_.menuOpen()) close();
                                                                             // Reported even when an open menu has kept the panel
                                                                             // on screen.
                                                                             if (events_.resignedKey)
                                                                                 events_.resignedKey(window);
                                                                             return FALSE;
                                                                         });
    SignalConnection::forObjectLifetime<gboolean(GtkWidget*, GdkEventKey*)>(
        window_, "key-press-event", [this](GtkWidget*, GdkEventKey* key) -> gboolean { return keyPressed(key); });
    // A long title ellipsizes instead of widening the panel.
    box_ = cappedBox(GTK_ORIENTATION_VERTICAL, 0, kWidth);
    gtk_container_add(GTK_CONTAINER(window_), box_);
    if (!minutes_) makeMinutes();
}

void GtkMenuBarWindow::makeMinutes() {
    minutes_ = gtk_entry_new();
    gtk_entry_set_placeholder_text(GTK_ENTRY(minutes_), "Minutes (1\u2013180)");
    gtk_entry_set_width_chars(GTK_ENTRY(minutes_), 10);
    SignalConnection::forObjectLifetime<void(GtkEditable*)>(minutes_, "changed", [this](GtkEditable* editable) {
        if (setting_) return;
        // The text is copied at the change, as the report comes later, when the field may hold
        // something else.
        SignalConnection::later(alive_, [this, text = std::string(gtk_entry_get_text(GTK_ENTRY(editable)))] {
            if (actions_.customMinutesChanged) actions_.customMinutesChanged(text);
        });
    });
    onActivated(minutes_, alive_, [this] {
        if (actions_.setCustom) actions_.setCustom();
    });
    g_object_ref_sink(minutes_);  // kept across drawings, so typing keeps its place
}

// Sets the opacity from the time passed, not from a count of ticks, so late ticks do not lengthen
// the fade. Halfway, at 0.1 s, done is 0.5 and the opacity 1 - 0.25 = 0.75: quick at first, then
// slower.
gboolean GtkMenuBarWindow::fadeIn(gpointer self) {
    auto* me = static_cast<GtkMenuBarWindow*>(self);
    const double done =
        std::min(1.0, static_cast<double>(g_get_monotonic_time() - me->fadeStart_) / (kFadeSeconds * 1e6));
    // Ease out.
    if (me->box_) gtk_widget_set_opacity(me->box_, 1 - (1 - done) * (1 - done));
    if (done < 1) return G_SOURCE_CONTINUE;
    // The source ends by its return value, so the handle must let go of it without removing it;
    // once empty, it lets the next map start a new tick.
    me->fadeTick_.release();
    return G_SOURCE_REMOVE;
}

// Returns true when the key is used up, which stops GTK from passing it to the focused widget.
// Enter with no matching button returns false and so still reaches the minutes field or a focused
// button.
bool GtkMenuBarWindow::keyPressed(const GdkEventKey* key) {
    using Key = MenuBarWindowState::Key;
    const Key pressed = key->keyval == GDK_KEY_Return || key->keyval == GDK_KEY_KP_Enter ? Key::enter
                        : key->keyval == GDK_KEY_Escape                                  ? Key::escape
                                                                                         : Key::other;
    // Whether the minutes field has the focus is part of the question, so a key typed there can be
    // answered differently from the same key elsewhere in the panel.
    const std::optional<std::size_t> button =
        MenuBarWindowState::buttonFor(pressed, view_, minutes_ && gtk_widget_has_focus(minutes_));
    if (!button) {
        // Escape that no timer button takes closes the panel, as it closes a menu.
        if (pressed != Key::escape) return false;
        close();
        return true;
    }
    if (actions_.press) actions_.press(*button);
    return true;
}

// The view is stored in every case; what follows decides how much of it is drawn now. Whatever is
// not drawn is picked up by show or by the menu's hide handler.
void GtkMenuBarWindow::setContent(const MenuBarPanelView& view) {
    view_ = view;
    // Off screen the panel is not drawn: a running timer changes its view every second. Its
    // window is made at its first showing, not at the program's start.
    hiddenView_ = !window_ || !gtk_widget_get_visible(window_);
    if (!window_) return;
    // Done for a hidden window too, because show restyles just a newly made one.
    restyle();
    if (hiddenView_) return;
    // A menu of the panel stays as it is while it shows; the panel catches up once it closes.
    if (state_.drawsNow()) rebuild();
}

void GtkMenuBarWindow::setFades(const MenuBarPanelView::Fades& fades) {
    // Stored even when not applied, since the next rebuild reads the fades from view_.
    view_.fades = fades;
    if (window_ && !hiddenView_ && state_.drawsNow()) applyFades();
}

// Changes the dial without rebuilding the widgets. An equal dial costs nothing, and with no dial
// drawn the new value waits in view_.
void GtkMenuBarWindow::setDial(const MenuBarPanelView::Dial& dial) {
    if (!view_.timer || view_.timer->dial == dial) return;
    view_.timer->dial = dial;
    if (dial_) gtk_widget_queue_draw(dial_);
}

std::size_t GtkMenuBarWindow::upNextRoom() const {
    // Every row: past what the screen leaves them, the rows scroll within the panel.
    return std::numeric_limits<std::size_t>::max();
}

// Writes the view's colours as named colours for the style sheet to use. Needs the provider that
// make creates, so it must not run before the first window exists.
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
    // Loading a provider makes GTK restyle the widgets on its screen, so text that has not changed
    // is not loaded again. A running timer brings a new view each second, mostly with the same
    // colours.
    if (text == coloursText_) return;
    coloursText_ = text;
    gtk_css_provider_load_from_data(colours_.get(), text.c_str(), -1, nullptr);
}

// Replaces everything in the box, keeping the minutes field and the scrolled list. box_ must
// exist: show and the menu's catch-up test it before calling.
void GtkMenuBarWindow::rebuild() {
    // Read first, as taking the field out of its parent loses the focus.
    const bool minutesFocused = minutes_ && gtk_widget_has_focus(minutes_);
    // Destroying a container destroys its children even if others hold references, so the kept
    // widgets are taken out before the box is emptied.
    for (GtkWidget* kept : {minutes_, upNextScroll_})
        if (GtkWidget* parent = kept ? gtk_widget_get_parent(kept) : nullptr)
            gtk_container_remove(GTK_CONTAINER(parent), kept);
    // The list is a copy made for the caller, so destroying children does not disturb the walk;
    // the list itself has to be freed.
    GList* children = gtk_container_get_children(GTK_CONTAINER(box_));
    for (GList* child = children; child; child = child->next) gtk_widget_destroy(GTK_WIDGET(child->data));
    g_list_free(children);
    dial_ = nullptr;
    undoBar_ = nullptr;

    // A message takes the place of the timer, the divider and the list; the footer is drawn either
    // way.
    if (view_.message) {
        gtk_box_pack_start(GTK_BOX(box_), message(*view_.message), FALSE, FALSE, 0);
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
    // Needed after each drawing: new rows start opaque with both tick symbols showing, and the
    // undo bar is a new widget.
    applyFades();
    if (view_.timer && view_.timer->custom && (minutesFocused || view_.timer->custom->focused)) {
        gtk_widget_grab_focus(minutes_);
        // Taking the focus selects the field's text by default, and the next key would replace it;
        // setting the position to the end drops the selection.
        gtk_editable_set_position(GTK_EDITABLE(minutes_), -1);  // typing goes on where it was
    }
    // The window fits what it now holds, shrinking too. A request for the size it already has
    // would hold its drawing until a configure event that never comes.
    if (window_) {
        int minimum = 0, natural = 0, width = 0, height = 0;
        gtk_widget_get_preferred_height_for_width(window_, kWidth, &minimum, &natural);
        gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
        // If the content now needs 420 where the window is 480 high, it shrinks to 420; equal
        // heights make no request.
        if (natural > 0 && natural != height) gtk_window_resize(GTK_WINDOW(window_), kWidth, natural);
    }
}

// Makes a button that opens the given menu, and ties the menu's showing and hiding to state_,
// which the focus and drawing decisions consult.
GtkWidget* GtkMenuBarWindow::popupButton(GtkWidget* content, GtkWidget* menu) {
    GtkWidget* button = gtk_menu_button_new();
    gtk_container_add(GTK_CONTAINER(button), content);
    // For a menu this shows the items, not the menu itself, so nothing pops up here.
    gtk_widget_show_all(menu);
    gtk_menu_button_set_popup(GTK_MENU_BUTTON(button), menu);
    // While a menu of the panel shows, losing the keyboard to it does not close the panel.
    SignalConnection::forObjectLifetime<void(GtkWidget*)>(menu, "show", [this](GtkWidget*) { state_.menuShown(); });
    SignalConnection::forObjectLifetime<void(GtkWidget*)>(menu, "hide", [this](GtkWidget*) {
        if (!state_.menuHidden() || catchUp_) return;
        // Put off to idle because a rebuild destroys the button and its menu, which is still in
        // the middle of hiding. An already queued catch-up serves for a second hiding.
        catchUp_ = GSourceHandle(g_idle_add(
            +[](gpointer self) -> gboolean {
                auto* me = static_cast<GtkMenuBarWindow*>(self);
                me->catchUp_.release();
                // The window may have gone since this was queued, which leaves box_ null.
                if (me->box_ && me->state_.takeWaitingDrawing()) me->rebuild();
                return G_SOURCE_REMOVE;
            },
            this));
    });
    return button;
}

// The order matters: make and style the window, draw content that was held back, show it, then
// place it. Drawing before showing keeps the old content from appearing first.
void GtkMenuBarWindow::show() {
    if (!window_) {
        make();
        restyle();
    }
    if (!box_) return;
    // A new showing starts at the top of the list; only its changes keep the place.
    if (upNextScroll_ && !gtk_widget_get_visible(window_))
        gtk_adjustment_set_value(gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(upNextScroll_)), 0);
    // Rebuilds if content arrived while the panel was hidden; reopened without any, it shows the
    // widgets it already has. The flag is cleared either way.
    if (std::exchange(hiddenView_, false) && state_.drawsNow()) rebuild();
    gtk_widget_show_all(window_);
    // Top right of the work area, under the top bar.
    if (const std::optional<GdkRectangle> area = primaryWorkArea()) {
        int width = 0, height = 0;
        gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
        // Placed by the window's actual width, with a gap of 8 at the right: on an area from 0 to
        // 1920, a window 300 wide goes to x 1612.
        gtk_window_move(GTK_WINDOW(window_), area->x + area->width - width - 8, area->y);
    }
    presentWithFocus(window_);
}

// Hides the window and keeps its widgets, so the next showing need not make them again.
// hiddenView_ is left to setContent, which sets it when a new view arrives.
void GtkMenuBarWindow::close() {
    if (window_) gtk_widget_hide(window_);
}

// An id from a window since destroyed does not match, and the test of window_ keeps an id of 0
// from matching when there is none.
bool GtkMenuBarWindow::isVisible(WindowId window) const {
    return window_ && window == id() && gtk_widget_get_visible(window_);
}

void GtkMenuBarWindow::resignFocus() {
    if (window_) gtk_window_set_focus(GTK_WINDOW(window_), nullptr);
}

void GtkMenuBarWindow::focusCustomMinutes() {
    // The field outlives the drawings that show it, so it can exist without being in the panel;
    // with no parent it cannot take the focus.
    if (minutes_ && gtk_widget_get_parent(minutes_)) gtk_widget_grab_focus(minutes_);
}

}  // namespace talvor
