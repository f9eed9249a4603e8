// The display benchmark's floor for the idle measure: a status item whose label counts down
// once a second, as the program's menu-bar label does while the study timer runs, and nothing
// else. The bare view shows no countdown, so the bare view plus this is the least that a program
// showing one can cost.
//
//     talvor-label-floor

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <cstdio>

namespace {

AppIndicator* indicator;
int secondsLeft = 25 * 60;

gboolean tick(gpointer) {
    if (secondsLeft > 0) --secondsLeft;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", secondsLeft / 60, secondsLeft % 60);
    // The program's guide, so that both send the same message.
    app_indicator_set_label(indicator, text, "Organic Chemis… 000:00");
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    indicator = app_indicator_new("talvor-label-floor", "alarm-symbolic", APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_menu_item_new_with_label("Open Panel"));
    gtk_widget_show_all(menu);
    app_indicator_set_menu(indicator, GTK_MENU(menu));
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
    tick(nullptr);
    g_timeout_add(1000, tick, nullptr);
    gtk_main();
    return 0;
}
