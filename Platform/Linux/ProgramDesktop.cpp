/*
 * Shows the About dialog through GTK, and finds a folder for downloads by asking GLib first and
 * testing the usual path on disk second.
 */
#include "Platform/Linux/ProgramDesktop.h"

#include <system_error>

namespace talvor {

void showAbout(GtkWindow* parent, const char* version) {
    gtk_show_about_dialog(parent, "program-name", "Talvor Planner", "version", version, "logo-icon-name",
                          "com.talvorplanner.TalvorPlanner", nullptr);
}

std::filesystem::path downloadsFolder() {
    if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return folder;
    const std::filesystem::path usual = std::filesystem::path(g_get_home_dir()) / "Downloads";
    // With an error code the test does not throw: a folder that cannot be examined counts as
    // absent.
    std::error_code ignored;
    return std::filesystem::is_directory(usual, ignored) ? usual : std::filesystem::path(g_get_home_dir());
}

}  // namespace talvor
