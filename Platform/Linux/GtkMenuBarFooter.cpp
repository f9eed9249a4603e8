/*
 * Builds the bottom row of the panel: two icon buttons at the left and an options menu at the
 * right. The widgets are made anew from view_.footer on each call, while the handlers look up
 * their callback in actions_ when they run, so an unset callback simply does nothing. Handlers are
 * tied to alive_ and run deferred, after the widget's signal has returned.
 */
#include "Platform/Linux/GtkMenuBarWindow.h"

#include <functional>
#include <string>

#include "Platform/Linux/GtkMenuBarParts.h"

// The menu-bar panel's footer: the planner, the floating timer and the options menu.
namespace talvor {
namespace {

using namespace menuBarParts;
using panelLook::iconName;

GtkWidget* iconButton(const std::string& symbol, const std::string& tooltip) {
    GtkWidget* button = gtk_button_new_from_icon_name(iconName(symbol), GTK_ICON_SIZE_MENU);
    panelLook::setHelp(button, tooltip);
    addClass(button, "panel-footer-icon");
    return button;
}

}  // namespace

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
    // The action is a pointer to a member of MenuBarPanelActions, so one lambda serves both
    // switches. The handler copies that pointer, because this function's locals are gone by the
    // time the student uses the menu.
    auto check = [&](const char* title, bool on, std::function<void(bool)> MenuBarPanelActions::*action) {
        GtkWidget* item = gtk_check_menu_item_new_with_label(title);
        // The state is set before "toggled" is connected: setting it emits that signal, and
        // building the menu would otherwise ask for a change nobody made.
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
    // The button shows only a gear image, so a screen reader needs a name in words.
    if (AtkObject* accessible = gtk_widget_get_accessible(options)) atk_object_set_name(accessible, "Options");
    gtk_widget_set_margin_end(options, 4);
    // Packed from the end, it sits at the right edge, apart from the two buttons at the left.
    gtk_box_pack_end(GTK_BOX(row), options, FALSE, FALSE, 0);
    return row;
}

}  // namespace talvor
