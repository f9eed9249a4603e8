#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "Platform/Linux/DesktopTheme.h"

namespace talvor {
namespace {

// A theme of the user's own, light with a dark variant, under a name no other test asks for;
// gone with the value.
class TwoToneTheme {
public:
    TwoToneTheme() {
        const std::filesystem::path folder = root_ / "gtk-3.0";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "gtk.css") << "@define-color theme_bg_color #f6f5f4;\n"
                                             "@define-color theme_fg_color #2e3436;\n";
        std::ofstream(folder / "gtk-dark.css") << "@define-color theme_bg_color #353535;\n"
                                                  "@define-color theme_fg_color #eeeeec;\n";
    }
    ~TwoToneTheme() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TwoToneTheme(const TwoToneTheme&) = delete;
    TwoToneTheme& operator=(const TwoToneTheme&) = delete;

    static constexpr const char* kName = "TalvorTwoToneTest";

private:
    std::filesystem::path root_ = std::filesystem::path(g_get_user_data_dir()) / "themes" / kName;
};

// The desktop asks for its theme's dark variant while the page forces the light look, so GTK
// loads the theme without it: the desktop's look is still read from the variant it asked for,
// not from what GTK has loaded, and the windows wear the page's light.
TEST(DesktopTheme, TheDesktopsDarkVariantHoldsWhileThePagesLightIsLoaded) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    TwoToneTheme theme;
    GtkSettings* settings = gtk_settings_get_default();
    gchar* was = nullptr;
    gboolean preferred = FALSE;
    g_object_get(settings, "gtk-theme-name", &was, "gtk-application-prefer-dark-theme", &preferred, nullptr);
    g_object_set(settings, "gtk-theme-name", "Adwaita", "gtk-application-prefer-dark-theme", TRUE, nullptr);
    desktopTheme::setForced(false);
    desktopTheme::apply();
    gboolean loadedDark = TRUE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &loadedDark, nullptr);
    EXPECT_FALSE(loadedDark);
    // The desktop changes its theme while the page's light holds.
    g_object_set(settings, "gtk-theme-name", TwoToneTheme::kName, nullptr);
    EXPECT_TRUE(desktopTheme::desktopDark());
    EXPECT_FALSE(desktopTheme::isDark());
    // Followed again, the desktop's dark variant is what GTK loads.
    desktopTheme::setForced(std::nullopt);
    desktopTheme::apply();
    g_object_get(settings, "gtk-application-prefer-dark-theme", &loadedDark, nullptr);
    EXPECT_TRUE(loadedDark);
    EXPECT_TRUE(desktopTheme::isDark());
    g_object_set(settings, "gtk-theme-name", was, "gtk-application-prefer-dark-theme", preferred, nullptr);
    g_free(was);
}

}  // namespace
}  // namespace talvor
