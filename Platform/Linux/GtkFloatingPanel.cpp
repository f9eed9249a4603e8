/*
 * Brings an already built set of widgets in line with the latest card, and moves, shows and hides
 * their window. setContent stores the card, loads its colours as CSS and changes labels, icons and
 * visibility in place; the drawing areas are only queued, since they read the stored card when
 * they draw. The content and the origin may be set before the window exists: both are kept and
 * applied later.
 */
#include "Platform/Linux/GtkFloatingPanel.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "Morvane/JSON/DecimalText.h"
#include "Platform/Linux/PanelLook.h"
#include "Platform/Linux/WorkArea.h"
#include "Platform/Palette.h"
#include "Platform/StyleSheetColor.h"

namespace talvor {

namespace {

using namespace panelLook;

// Compares the widget's own flag, so the answer is right even while a parent is hidden.
void setShown(GtkWidget* widget, bool shown) {
    if (gtk_widget_get_visible(widget) != gboolean(shown)) gtk_widget_set_visible(widget, shown);
}

// Setting a label's text queues a new layout, so a redraw with the same text leaves the label
// alone.
void setText(GtkWidget* widget, const std::string& text) {
    if (text != gtk_label_get_text(GTK_LABEL(widget))) gtk_label_set_text(GTK_LABEL(widget), text.c_str());
}

}  // namespace

void GtkFloatingPanel::setIcon(GtkWidget* image, const std::string& symbol, int size) {
    gtk_image_set_from_icon_name(GTK_IMAGE(image), iconName(symbol), GTK_ICON_SIZE_BUTTON);
    // The pixel size overrides the icon size given above.
    gtk_image_set_pixel_size(GTK_IMAGE(image), size);
}

GtkFloatingPanel::~GtkFloatingPanel() {
    // The handlers capture this, so they go before the window: destroying it emits signals they
    // could still answer.
    signals_.clear();
    if (window_) gtk_widget_destroy(window_);
    // The screen holds its own reference to the provider, so letting go of css_ alone would leave
    // its rules in force.
    if (css_) gtk_style_context_remove_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css_.get()));
}

void GtkFloatingPanel::onClick(GtkWidget* button, std::function<void()> action) {
    signals_.push_back(SignalConnection::connect<void(GtkButton*)>(button, "clicked", [action](GtkButton*) {
        if (action) action();
    }));
}

// Builds a new menu for each click. Titles and actions are copied into it, so a card that arrives
// while it is open does not change it.
void GtkFloatingPanel::popUp(GtkWidget* button, const std::vector<FloatingTimerCard::Item>& items) {
    GtkWidget* menu = gtk_menu_new();
    for (const FloatingTimerCard::Item& item : items) {
        GtkWidget* entry =
            item.separator ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(item.title.c_str());
        gtk_widget_set_sensitive(entry, item.enabled);
        // The menu goes with its items; each item's copy of the action goes with the item.
        if (item.action)
            SignalConnection::forObjectLifetime<void(GtkMenuItem*)>(entry, "activate",
                                                                    [action = item.action](GtkMenuItem*) { action(); });
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
    }
    gtk_widget_show_all(menu);
    // GTK emits deactivate before the chosen item's activate: destroying the menu right here would
    // take the item away before its action ran, hence the idle callback.
    SignalConnection::forObjectLifetime<void(GtkMenuShell*)>(menu, "deactivate", [](GtkMenuShell* shell) {
        // Destroyed once the chosen item has run.
        g_idle_add_full(
            G_PRIORITY_DEFAULT_IDLE,
            +[](gpointer data) -> gboolean {
                gtk_widget_destroy(GTK_WIDGET(data));
                return G_SOURCE_REMOVE;
            },
            shell, nullptr);
    });
    // The menu's top left corner meets the button's bottom left one.
    gtk_menu_popup_at_widget(GTK_MENU(menu), button, GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
}

void GtkFloatingPanel::applyStyle() {
    const Color& material = card_.dark ? kDarkMaterial : kLightMaterial;
    const Color text = palette::textFor(card_.dark);
    char values[1024];
    // Each string from rgba is a temporary that lasts until the end of this whole call, so its
    // c_str stays valid. With a compositor the window is transparent, the card 0.92 opaque and its
    // corners rounded; without one both are opaque and the radius is 0, as nothing could show
    // through the corners.
    std::snprintf(values, sizeof values,
                  "@define-color talvor_floating_window %s;\n@define-color talvor_floating_card %s;\n"
                  "@define-color talvor_floating_border %s;\n@define-color talvor_floating_text %s;\n"
                  "@define-color talvor_floating_secondary %s;\n@define-color talvor_floating_accent %s;\n"
                  "@define-color talvor_floating_art %s;\n.talvor-card { border-radius: %spx; }\n",
                  composited_ ? "transparent" : rgba(material, 1).c_str(),
                  rgba(material, composited_ ? 0.92 : 1).c_str(), rgba(text, 0.1).c_str(), rgba(text, 1).c_str(),
                  rgba(text, 0.6).c_str(), rgba(card_.accent, 1).c_str(), rgba(text, 0.08).c_str(),
                  morvane::decimal::fixed(composited_ ? card_.cornerRadius : 0.0, 0).c_str());
    // Loading CSS makes GTK restyle widgets, so a text equal to the last one is not loaded again.
    if (loadedCSS_ == values) return;
    loadedCSS_ = values;
    gtk_css_provider_load_from_data(css_.get(), values, -1, nullptr);
}

void GtkFloatingPanel::setContent(const FloatingTimerCard& card) {
    // Stored before the check: the click and draw handlers read card_, and make shows a card that
    // was given before it ran.
    card_ = card;
    if (!window_) return;
    applyStyle();
    // The window is not resizable, so its size follows the frame's request. Fractions are cut:
    // 320.8 asks for 320.
    gtk_widget_set_size_request(w_.frame, int(card.width), int(card.height));
    gtk_window_resize(GTK_WINDOW(window_), int(card.width), int(card.height));
    setShown(w_.signIn, card.signInText.has_value());
    setShown(w_.content, !card.signInText);
    if (card.signInText) {
        setText(w_.signIn, *card.signInText);
        // The hidden content keeps its old values; the next card without a sign-in text overwrites
        // them.
        return;
    }
    setText(w_.header, card.header);
    setShown(w_.song, card.headerSong.has_value());
    if (card.headerSong) {
        setIcon(w_.songIcon, card.headerSong->symbol, 10);
        setText(w_.songLabel, card.headerSong->text);
        setHelp(w_.song, card.headerSong->help);
    }
    gtk_widget_queue_draw(w_.bar);
    setText(w_.title, card.title);
    setHelp(w_.title, card.title);
    setText(w_.className, card.className);
    setHelp(w_.classButton, card.classHelp);
    gtk_widget_queue_draw(w_.classDot);
    setShown(w_.assignment, !card.assignmentMenu.empty());
    setHelp(w_.assignment, card.assignmentHelp);
    setText(w_.time, card.time);
    setIcon(w_.mainIcon, card.main.symbol, 18);
    setHelp(w_.main, card.main.help);
    setHelp(w_.open, card.open.help);
    setShown(w_.rowDivider, card.musicRow.has_value());
    setShown(w_.row, card.musicRow.has_value());
    if (card.musicRow) {
        // With an address, the faint square alone until the picture covers it.
        const bool symbol = !card.musicRow->art;
        // artSymbol_ remembers what the image holds, so the image changes only when an artwork
        // address comes or goes.
        if (symbol != artSymbol_) {
            if (symbol)
                setIcon(w_.art, "music.note", 13);
            else
                gtk_image_clear(GTK_IMAGE(w_.art));
            artSymbol_ = symbol;
        }
        // Queued even when the address is the same, as the picture itself can arrive later.
        gtk_widget_queue_draw(w_.artPicture);
        setText(w_.rowName, card.musicRow->name);
        setText(w_.rowArtist, card.musicRow->artist);
        // The widget arrays hold three, and the card may list fewer.
        for (std::size_t i = 0; i < 3 && i < card.musicRow->buttons.size(); ++i) {
            setIcon(w_.rowIcons[i], card.musicRow->buttons[i].symbol, 14);
            setHelp(w_.rowButtons[i], card.musicRow->buttons[i].help);
        }
    }
}

bool GtkFloatingPanel::isVisible() const {
    return window_ && gtk_widget_get_visible(window_);
}

void GtkFloatingPanel::orderFront() {
    if (!window_) return;
    // An origin set before make has not reached the window, which makeWindow puts at 0, 0.
    // Coordinates go to the nearest whole pixel: 100.6 becomes 101.
    gtk_window_move(GTK_WINDOW(window_), int(std::lround(origin_.x)), int(std::lround(origin_.y)));
    gtk_widget_show(window_);
    // The GdkWindow exists only once the window is realized, which showing it does.
    if (GdkWindow* shown = gtk_widget_get_window(window_)) gdk_window_raise(shown);
}

void GtkFloatingPanel::orderOut() {
    if (window_) gtk_widget_hide(window_);
}

void GtkFloatingPanel::setOrigin(Point origin) {
    origin_ = origin;
    if (window_) gtk_window_move(GTK_WINDOW(window_), int(std::lround(origin.x)), int(std::lround(origin.y)));
}

std::optional<FloatingPanel::Rect> GtkFloatingPanel::workArea() const {
    return primaryWorkAreaAs<Rect>();
}

FloatingPanel::Point GtkFloatingPanel::pointer() const {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* device = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!device) return {};
    int x = 0, y = 0;
    gdk_device_get_position(device, nullptr, &x, &y);
    return {double(x), double(y)};
}

bool GtkFloatingPanel::isDark() const {
    return panelLook::isDark();
}

}  // namespace talvor
