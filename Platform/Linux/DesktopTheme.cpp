#include "Platform/Linux/DesktopTheme.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "Platform/DarkLook.h"

namespace talvor::desktopTheme {

namespace {

struct State {
    std::optional<bool> portalDark, forced;
    // The dark-variant setting as the desktop has it (settings.ini), told apart from what the
    // program wrote there itself.
    bool desktopPrefersDark = false;
    std::optional<bool> written;
};

State& state() {
    static State state;
    return state;
}

bool settingPrefersDark(GtkSettings* settings) {
    gboolean preferDark = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &preferDark, nullptr);
    State& s = state();
    // Changed since the program last wrote it, or never written: the desktop's own.
    if (!s.written || *s.written != bool(preferDark)) {
        s.desktopPrefersDark = preferDark;
        s.written.reset();
    }
    return s.desktopPrefersDark;
}

Color color(const GdkRGBA& rgba) {
    return {rgba.red, rgba.green, rgba.blue, rgba.alpha};
}

struct ThemeColours {
    std::optional<Color> background, text;
};

// A window's colours in the screen's style: the theme GTK has loaded under the program's own
// style sheets, or `theme` over that theme, still below the sheets.
ThemeColours windowColours(GtkCssProvider* theme) {
    ThemeColours colours;
    GtkStyleContext* context = gtk_style_context_new();
    GtkWidgetPath* path = gtk_widget_path_new();
    gtk_widget_path_append_type(path, GTK_TYPE_WINDOW);
    gtk_style_context_set_path(context, path);
    gtk_widget_path_unref(path);
    if (theme)
        gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(theme), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION - 1);
    GdkRGBA rgba{};
    if (gtk_style_context_lookup_color(context, "theme_bg_color", &rgba)) colours.background = color(rgba);
    if (gtk_style_context_lookup_color(context, "theme_fg_color", &rgba)) colours.text = color(rgba);
    g_object_unref(context);
    return colours;
}

// GTK_THEME, which GTK reads before its settings: "name" or "name:variant", split as GTK splits
// it, at the last colon.
std::optional<std::pair<std::string, std::string>> environmentTheme() {
    const char* chosen = std::getenv("GTK_THEME");
    if (!chosen || !*chosen) return std::nullopt;
    std::string name = chosen, variant;
    if (const auto colon = name.rfind(':'); colon != std::string::npos) {
        variant = name.substr(colon + 1);
        name.resize(colon);
    }
    return std::pair{name, variant};
}

std::pair<std::string, std::string> settingTheme(GtkSettings* settings, bool dark) {
    gchar* setting = nullptr;
    g_object_get(settings, "gtk-theme-name", &setting, nullptr);
    std::string name = setting && *setting ? setting : "Adwaita";
    g_free(setting);
    return {name, dark ? "dark" : ""};
}

// The theme GTK has loaded for the screen, the program's own dark-variant setting included.
std::pair<std::string, std::string> loadedTheme(GtkSettings* settings) {
    if (auto chosen = environmentTheme()) return *chosen;
    gboolean preferDark = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &preferDark, nullptr);
    return settingTheme(settings, preferDark);
}

// The colours of a theme as GTK loads it by name, falling back as GTK does to the theme without
// the variant and then to its default; looked up once per theme, since panels ask on every drawing.
// The theme GTK has loaded already is read as it stands: no style between it and the program's
// sheets names a colour, so the answer is the one a second parse of it would give, without the
// tens of milliseconds that parse costs at start.
const ThemeColours& coloursOf(GtkSettings* settings, const std::string& name, const std::string& variant) {
    static std::map<std::pair<std::string, std::string>, ThemeColours> known;
    auto key = std::pair{name, variant};
    if (const auto found = known.find(key); found != known.end()) return found->second;
    ThemeColours colours;
    if (loadedTheme(settings) == key)
        colours = windowColours(nullptr);
    else if (GtkCssProvider* theme =
                 gtk_css_provider_get_named(name.c_str(), variant.empty() ? nullptr : variant.c_str()))
        colours = windowColours(theme);
    return known.emplace(std::move(key), colours).first->second;
}

}  // namespace

void setPortalDark(std::optional<bool> dark) {
    state().portalDark = dark;
}

void setForced(std::optional<bool> dark) {
    state().forced = dark;
}

bool desktopDark() {
    GtkSettings* settings = gtk_settings_get_default();
    DarkLook look;
    look.portalDark = state().portalDark;
    if (!settings) return look.isDark();
    // GTK's theme as the desktop chose it: GTK_THEME, else its setting with the dark variant the
    // desktop asks for.
    std::optional<std::pair<std::string, std::string>> chosen = environmentTheme();
    if (!chosen) chosen = settingTheme(settings, settingPrefersDark(settings));
    const auto& [name, variant] = *chosen;
    const std::string named = variant.empty() ? name : name + ":" + variant;
    look.themeName = named;
    if (!look.portalDark) {
        const ThemeColours& colours = coloursOf(settings, name, variant);
        look.themeBackground = colours.background;
        look.themeText = colours.text;
    }
    return look.isDark();
}

bool isDark() {
    return state().forced.value_or(desktopDark());
}

void apply() {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return;
    const bool dark = isDark();
    gboolean now = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &now, nullptr);
    state().written = dark;
    if (bool(now) != dark) g_object_set(settings, "gtk-application-prefer-dark-theme", gboolean(dark), nullptr);
}

}  // namespace talvor::desktopTheme
